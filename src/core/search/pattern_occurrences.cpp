/*
 * Finds a pattern's occurrences one after another, refusing empty ones and those `counts_` turns
 * down, each time searching again from the byte after a refused occurrence's start.
 */
#include "core/search/pattern_occurrences.h"

#include <utility>

namespace skorvane {

PatternOccurrences::PatternOccurrences(std::shared_ptr<const CompiledPattern> pattern,
                                       SpanTest counts)
    : pattern_(std::move(pattern)), counts_(std::move(counts)), search_(*pattern_) {}

Occurrence PatternOccurrences::Find(std::string_view text, std::size_t from) const {
    // An occurrence that starts at the text's end could only be empty, so the loop stops short of
    // it.
    for (std::size_t at = from; at < text.size() && search_.Find(text, at);) {
        const Occurrence found{search_.Begin(), search_.End()};
        if (found.end > found.begin && (!counts_ || counts_(text, found.begin, found.end))) {
            return found;
        }
        at = found.begin + 1;
    }
    return {};
}

}  // namespace skorvane
