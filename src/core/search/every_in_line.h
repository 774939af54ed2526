#pragma once
// The search of one line of text for every occurrence inside each line, left to right.

#include <memory>
#include <string>
#include <vector>

#include "core/search/line_occurrences.h"
#include "core/search/matcher.h"

namespace skorvane {

// Every occurrence inside a line, none overlapping another; what a replacement brings in is
// not searched again.
class EveryInLineMatcher : public Matcher {
  public:
    // `needle` is held by the caller.
    EveryInLineMatcher(const std::string& needle, const std::vector<std::string>& replacement,
                       OccurrenceTest counts = {});
    // The occurrences that `finder` finds.
    EveryInLineMatcher(std::unique_ptr<OccurrenceFinder> finder,
                       const std::vector<std::string>& replacement, ReplacementCase withCase = {});
    void Reset() override { lineText_ = nullptr; }
    std::optional<Match> Next(std::string_view text, std::size_t from, StopPoller&) override;

  private:
    std::size_t LineEndOf(std::string_view text, std::size_t at);

    std::unique_ptr<OccurrenceFinder> occurrences_;
    std::string joined_;
    ReplacementCase withCase_;
    std::string cased_;
    // The end of the line of the match before, and where it was looked for from: one look
    // for all the matches of a line, not one for each (a line of megabytes may hold a
    // hundred thousand).
    const char* lineText_ = nullptr;
    std::size_t lineSize_ = 0, lineFrom_ = 0, lineEnd_ = 0;
};

}  // namespace skorvane
