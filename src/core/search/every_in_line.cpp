#include "core/search/every_in_line.h"

#include <utility>

#include "core/search/joined_lines.h"

namespace skorvane {

EveryInLineMatcher::EveryInLineMatcher(const std::string& needle,
                                       const std::vector<std::string>& replacement,
                                       OccurrenceTest counts)
    : occurrences_(needle, std::move(counts)), joined_(JoinedLines(replacement)) {}

std::optional<Match> EveryInLineMatcher::Next(std::string_view text, std::size_t from,
                                              StopPoller&) {
    const std::size_t at = occurrences_.Find(text, from);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t end = at + occurrences_.Size();
    return Match{at, end, joined_, end};
}

}  // namespace skorvane
