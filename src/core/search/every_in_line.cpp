/*
 * Finds each occurrence through the finder and returns it as a match whose replacement is the
 * replacement lines joined by CR LF, or the text that the case function makes of them for the
 * matched bytes. The search goes on from the occurrence's end, so nothing a replacement brings in
 * is searched again. Each match carries its line's end, cached across consecutive matches.
 */
#include "core/search/every_in_line.h"

#include <utility>

#include "core/search/joined_lines.h"

namespace skorvane {

EveryInLineMatcher::EveryInLineMatcher(const std::string& needle,
                                       const std::vector<std::string>& replacement,
                                       OccurrenceTest counts)
    : EveryInLineMatcher(std::make_unique<LineOccurrences>(needle, std::move(counts)),
                         replacement) {}

EveryInLineMatcher::EveryInLineMatcher(std::unique_ptr<OccurrenceFinder> finder,
                                       const std::vector<std::string>& replacement,
                                       ReplacementCase withCase)
    : occurrences_(std::move(finder)),
      joined_(JoinedLines(replacement)),
      withCase_(std::move(withCase)) {}

// No CR LF begins between `lineFrom_` and `lineEnd_`: any offset between has that line end.
std::size_t EveryInLineMatcher::LineEndOf(std::string_view text, std::size_t at) {
    // The cached end is looked for again when the text differs by data pointer or size, or `at`
    // lies outside the span it was found from. Reset clears `lineText_` to force this.
    if (text.data() != lineText_ || text.size() != lineSize_ || at < lineFrom_ || at > lineEnd_) {
        lineText_ = text.data();
        lineSize_ = text.size();
        lineFrom_ = at;
        lineEnd_ = LineEndAt(text, at);
    }
    return lineEnd_;
}

std::optional<Match> EveryInLineMatcher::Next(std::string_view text, std::size_t from,
                                              StopPoller&) {
    const Occurrence found = occurrences_->Find(text, from);
    if (!found) return std::nullopt;
    const std::size_t lineEnd = LineEndOf(text, found.end);
    if (!withCase_) return Match{found.begin, found.end, joined_, found.end, {lineEnd}};
    cased_ = withCase_(text.substr(found.begin, found.end - found.begin), joined_);
    return Match{found.begin, found.end, cased_, found.end, {lineEnd}};
}

}  // namespace skorvane
