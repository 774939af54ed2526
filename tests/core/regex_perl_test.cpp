// The search by pattern against Perl: random patterns and replacements on random ASCII
// files with LF breaks, each file's bytes after a run (breaks kept) as
// perl -0777 -pe 's/(?m)PAT/REP/g' writes them.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/replace/replace_run.h"
#include "core/text/code_page.h"
#include "support/command_output.h"
#include "support/random_choice.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

using testing::Random;

// A text of a few lines, no break at its end (a file that ends with one keeps it).
std::string RandomText(Random& random) {
    // 'a' appears twice, so it comes up more often. The other letters bring in a space, LF, a
    // capital, a digit, an underscore and a dot for \w, \d, \s and '.' to tell apart.
    static const std::string letters = "aab c\nA1_.";
    std::string text;
    // From 1 to 30 characters, and fewer once the final breaks are trimmed.
    const std::size_t size = 1 + random.Below(30);
    for (std::size_t i = 0; i < size; ++i) text += letters[random.Below(letters.size())];
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The count of capturing groups lets the replacement name $1 only when the pattern has a group.
struct Pattern {
    std::string text;
    int groups = 0;
};

Pattern RandomPattern(Random& random) {
    static const std::vector<std::string> repeatable = {
        "a",   "b",   "c",    " ",    "\\n",    ".", "\\s",      "\\S", "\\w",
        "\\W", "\\d", "[ab]", "[^a]", "[a\\n]", "A", "(?:ab|c)", "\\.", "[^\\n]"};
    static const std::vector<std::string> anchors = {"^", "$", "\\b", "\\B"};
    static const std::vector<std::string> groups = {"(a|b)", "(\\w+)", "(a)", "(c?)"};
    static const std::vector<std::string> quantifiers = {"",  "",      "*",  "+",
                                                         "?", "{1,2}", "*?", "+?"};
    Pattern p;
    // One pattern in five starts with a case-insensitive (?i) or with (?s), which lets '.' match
    // LF.
    if (random.Below(5) == 0) p.text += random.Below(2) ? "(?i)" : "(?s)";
    const std::size_t atoms = 1 + random.Below(4);
    for (std::size_t i = 0; i < atoms; ++i) {
        const std::size_t kind = random.Below(10);
        // Kinds 0 and 1, two in ten, add an anchor with no quantifier. Kinds 2 and 3 add a counted
        // group, and the rest add a repeatable piece.
        if (kind < 2) {
            p.text += random.Of(anchors);
            continue;
        }
        if (kind < 4) {
            p.text += random.Of(groups);
            ++p.groups;
        } else {
            p.text += random.Of(repeatable);
        }
        p.text += random.Of(quantifiers);
        // A bar goes only between pieces, never after the last one.
        if (i + 1 < atoms && random.Below(8) == 0) p.text += "|";
    }
    return p;
}

std::string RandomReplacement(Random& random, int groups) {
    std::vector<std::string> parts = {"X", "", "$&", "\\n", "\\U$&\\E", "\\u$&", "-"};
    if (groups > 0) {
        // "${1}1" is group 1 followed by a literal 1.
        parts.insert(parts.end(), {"<$1>", "\\L$1", "${1}1"});
    }
    std::string replacement;
    // Zero to two parts, so the replacement is sometimes empty.
    const std::size_t count = random.Below(3);
    for (std::size_t i = 0; i < count; ++i) replacement += random.Of(parts);
    return replacement;
}

TEST(PatternAgainstPerl, RandomPatternsMakeWhatPerlMakes) {
    TempFolder folder;
    TMemoStrings work;
    Random random(20261217);
    const std::string path = folder / "f.txt";
    for (int round = 0; round < 400; ++round) {
        const std::string text = RandomText(random);
        const Pattern pattern = RandomPattern(random);
        const std::string replacement = RandomReplacement(random, pattern.groups);
        WriteFile(path, text);
        // The pattern from the environment, so that Perl takes no "$A" in it for a variable.
        ::setenv("PATTERN", pattern.text.c_str(), 1);
        // The replacement goes into Perl's command text as it stands, while the pattern comes from
        // the environment.
        const std::string perl = testing::CommandOutput("perl -0777 -pe 's/(?m)$ENV{PATTERN}/" +
                                                        replacement + "/g' " + path);
        TMemoStrings searchBox, replacementBox;
        searchBox.SetText(pattern.text);
        replacementBox.SetText(replacement);
        RunOptions options;
        // Breaks are kept so that the run writes LF where Perl does.
        options.breaks = BreakMode::kKeep;
        RunReplace(folder.Path(), {"f.txt"},
                   EncodedBlocks::For(ReplaceBlocks::Of(searchBox, replacementBox, {.regex = true}),
                                      kAutoCodePage),
                   work, nullptr, options);
        EXPECT_EQ(ReadFile(path), perl)
            << "s/(?m)" << pattern.text << "/" << replacement << "/g on \"" << text << "\"";
    }
}

}  // namespace
}  // namespace skorvane
