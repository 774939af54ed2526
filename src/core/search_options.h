#pragma once
// How a search reads its text: as a pattern or literally, caring for case or not, whole
// words alone, every occurrence of a line or its first. Kept with a run in the journal.

#include <string>

namespace skorvane {

struct SearchOptions {
    bool regex = false;         // the search text is a PCRE2 pattern, matched over the whole text
    bool ignoreCase = false;    // Unicode simple case folding
    bool word = false;          // a match starts and ends at a word's edge
    bool all = false;           // a literal one-line search: every occurrence in a line
    bool preserveCase = false;  // with ignoreCase: the replacement takes the match's case

    // The default search: the first occurrence of the text, as typed, in each line.
    bool Plain() const { return !regex && !ignoreCase && !word && !all && !preserveCase; }
    bool operator==(const SearchOptions&) const = default;
};

// "regex, ignore case": the options set, as --history shows them; empty for the default.
inline std::string DescribeSearchOptions(const SearchOptions& o) {
    std::string text;
    const auto add = [&text](bool set, const char* name) {
        if (!set) return;
        if (!text.empty()) text += ", ";
        text += name;
    };
    add(o.regex, "regex");
    add(o.ignoreCase, "ignore case");
    add(o.word, "whole word");
    add(o.all, "every occurrence");
    add(o.preserveCase, "preserve case");
    return text;
}

}  // namespace skorvane
