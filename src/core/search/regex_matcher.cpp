/*
 * Runs a compiled pattern over the text with its breaks as LF, with `lf_` turning offsets from CR
 * LF to LF and back, and makes each replacement: fixed text, or the template filled from the
 * groups, then given the matched text's case where `withCase_` is set. `emptyAt_` holds where an
 * empty match ended, so the next search from there cannot find that same empty match again.
 */
#include "core/search/regex_matcher.h"

#include <utility>

namespace skorvane {

RegexMatcher::RegexMatcher(std::shared_ptr<const CompiledPattern> pattern,
                           std::shared_ptr<const ReplacementTemplate> replacement,
                           ReplacementCase withCase)
    : pattern_(std::move(pattern)),
      replacement_(std::move(replacement)),
      search_(*pattern_),
      withCase_(std::move(withCase)) {}

void RegexMatcher::Reset() {
    // A new text drops the converted one and the mark of an empty match.
    lf_.Forget();
    emptyAt_ = std::string_view::npos;
}

std::size_t RegexMatcher::AfterCharacter(std::size_t at) const {
    const std::string_view text = lf_.Text();
    std::size_t next = at + 1;
    // Below 0xC0 a byte is ASCII or a stray continuation byte, one character alone; for "é" (C3
    // A9) the loop steps from the lead byte to two bytes on.
    if (!pattern_->Utf() || static_cast<unsigned char>(text[at]) < 0xC0) return next;
    // A lead byte and its continuation bytes; a stray byte is a character of its own.
    while (next < text.size() && next < at + 4 &&
           (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
        ++next;
    }
    return next;
}

bool RegexMatcher::FindFrom(std::size_t from) {
    const std::string_view text = lf_.Text();
    if (from > text.size()) return false;
    if (emptyAt_ != from) return search_.Find(text, from);
    // As Perl: at the end of an empty match, a match there that is not empty, or else the
    // next match from the next character on.
    if (search_.Find(text, from, true)) return true;
    // At the text's end there is no next character to step to.
    if (from == text.size()) return false;
    return search_.Find(text, AfterCharacter(from));
}

std::optional<Match> RegexMatcher::Next(std::string_view text, std::size_t from, StopPoller& stop) {
    if (stop.Stopped()) return std::nullopt;
    lf_.Take(text);
    // `from` counts in the CR LF text and is turned into an offset of the LF text before the
    // search.
    if (!FindFrom(lf_.ToLf(from))) return std::nullopt;
    const std::size_t begin = search_.Begin(), end = search_.End();
    // Only an empty match marks its end; any other clears the mark.
    emptyAt_ = begin == end ? end : std::string_view::npos;
    const std::size_t crLfBegin = lf_.ToCrLf(begin), crLfEnd = lf_.ToCrLf(end);
    const std::string* fixed = replacement_->Fixed();
    // The fixed text is handed out as a view into the template, and the search goes on at the
    // match's end.
    if (fixed && !withCase_) {
        return Match{crLfBegin, crLfEnd, *fixed, crLfEnd};
    }
    with_.clear();
    if (fixed) {
        with_ = withCase_(lf_.Source(begin, end), *fixed);
        return Match{crLfBegin, crLfEnd, with_, crLfEnd};
    }
    replacement_->Expand(
        [this](std::uint32_t n) -> std::optional<std::string_view> {
            const auto group = search_.Group(n);
            if (!group) return std::nullopt;
            return lf_.Source(group->first, group->second);
        },
        with_);
    // The case goes onto the whole replacement as filled, not onto each group.
    if (withCase_) with_ = withCase_(lf_.Source(begin, end), with_);
    return Match{crLfBegin, crLfEnd, with_, crLfEnd};
}

}  // namespace skorvane
