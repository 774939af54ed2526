/*
 * Finds a literal needle in the working text while passing over any occurrence that would take in
 * a byte of a CR LF, and gives the bounds of the line that holds an offset.
 */
#include "core/search/line_occurrences.h"

#include <utility>

#include "core/lines/break_conversion.h"

namespace skorvane {

LineOccurrences::LineOccurrences(std::string_view needle, OccurrenceTest counts)
    : pattern_(needle), counts_(std::move(counts)), mayTakeInBreak_(HasCrOrLf(needle)) {}

Occurrence LineOccurrences::Find(std::string_view text, std::size_t from) const {
    const std::size_t size = Size();
    if (size == 0) return {};
    for (std::size_t at = from;; ++at) {
        at = pattern_.FindIn(text, at, counts_);
        if (at == std::string_view::npos || !mayTakeInBreak_) return At(at);
        // Only a needle holding CR or LF can overlap a break; the look starts one byte back so
        // that a pair whose LF is the occurrence's first byte is caught. For needle "a\r" in
        // "a\r\nb", the pair at 1 lies before 0 + 2, so the loop looks again from 1.
        const std::size_t pair = FindCrLf(text, at > 0 ? at - 1 : 0);
        if (pair == std::string_view::npos || pair >= at + size) return At(at);
    }
}

Occurrence LineOccurrences::FindInLine(std::string_view line) const {
    if (Size() == 0) return {};
    return At(pattern_.FindIn(line, 0, counts_));
}

std::size_t LineEndAt(std::string_view text, std::size_t at) {
    const std::size_t end = FindCrLf(text, at);
    return end == std::string_view::npos ? text.size() : end;
}

std::size_t NextLineStart(std::string_view text, std::size_t at) {
    const std::size_t end = FindCrLf(text, at);
    // Steps over both bytes of the CR LF to the next line's first byte.
    return end == std::string_view::npos ? text.size() : end + 2;
}

}  // namespace skorvane
