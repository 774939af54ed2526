#pragma once
// The search of one line of text: the first occurrence inside each of the text's lines.

#include <memory>
#include <string>
#include <vector>

#include "core/search/line_occurrences.h"
#include "core/search/matcher.h"

namespace skorvane {

// Each line gets its first occurrence replaced, and the search goes on with the next line
// as it then stands. Where the replacement has several lines, those after its first are read
// like any others, with one rule that keeps the search from going on forever: an occurrence
// that lies wholly in bytes a replacement brought in does not count, and its line is passed
// over. Such lines stay inside the line they came from, so the match then reaches to that
// line's end, with what its lines became.
class FirstInLineMatcher : public Matcher {
  public:
    // `needle` and `replacement` (its lines) are held by the caller.
    FirstInLineMatcher(const std::string& needle, const std::vector<std::string>& replacement,
                       OccurrenceTest counts = {});
    // The occurrences that `finder` finds; `withCase`, where given, makes the replacement of
    // each one.
    FirstInLineMatcher(std::unique_ptr<OccurrenceFinder> finder,
                       const std::vector<std::string>& replacement, ReplacementCase withCase = {});
    std::optional<Match> Next(std::string_view text, std::size_t from, StopPoller&) override;

  private:
    // Whether the replacement of [at, end) makes the line more lines: it holds a CR LF, or
    // one forms where it meets the line's bytes.
    bool MakesLines(std::string_view text, std::size_t at, std::size_t end) const;
    // What `line` becomes with the occurrence `first` replaced, and the lines that makes
    // read on with their own replacements; into `made_`. The occurrences replaced.
    std::size_t ReplaceInMadeLines(std::string_view line, Occurrence first);
    // What replaces `matched` (valid until the next call).
    std::string_view With(std::string_view matched);

    std::unique_ptr<OccurrenceFinder> occurrences_;
    std::string joined_;  // the replacement's lines joined by CR LF
    bool joinedHasBreak_;
    ReplacementCase withCase_;
    std::string cased_;
    std::string made_;
};

}  // namespace skorvane
