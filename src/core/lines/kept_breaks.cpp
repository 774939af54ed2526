/*
 * A file's breaks are kept as one kind where its bytes hold only one, else as a list in order,
 * split at a gap into `front_` and a reversed `back_`. Insert and Erase first move the gap to
 * their place, so that edits going forward through the file copy little, while At reads across the
 * gap without moving it.
 */
#include "core/lines/kept_breaks.h"

#include <algorithm>
#include <cstring>

namespace skorvane {

std::string_view KeptBreaks::Bytes(Kind kind) {
    switch (kind) {
        case Kind::kCrLf:
            return "\r\n";
        case Kind::kCr:
            return "\r";
        case Kind::kLf:
            break;
    }
    return "\n";
}

KeptBreaks KeptBreaks::Of(std::string_view bytes, bool onlyCrLfBreaks) {
    KeptBreaks kept;
    kept.endedWithBreak_ = bytes.ends_with('\n') || bytes.ends_with('\r');
    const bool hasLf = bytes.find('\n') != std::string_view::npos;
    if (onlyCrLfBreaks) {
        // Where every LF stands in a CR LF pair, any LF means CR LF breaks; a text without any
        // takes LF.
        kept.uniform_ = hasLf ? Kind::kCrLf : Kind::kLf;
        return kept;
    }
    const bool hasCr = bytes.find('\r') != std::string_view::npos;
    if (!hasCr || !hasLf) {
        kept.uniform_ = hasCr ? Kind::kCr : Kind::kLf;
        return kept;
    }
    kept.mixed_ = true;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] == '\n') {
            kept.front_.push_back(Kind::kLf);
        } else if (bytes[i] == '\r') {
            // A CR followed by LF counts as one CR LF break, and the LF is skipped so it is not
            // counted again as a lone LF.
            const bool pair = i + 1 < n && bytes[i + 1] == '\n';
            kept.front_.push_back(pair ? Kind::kCrLf : Kind::kCr);
            i += pair;
        }
    }
    return kept;
}

void KeptBreaks::MoveGapTo(std::size_t at) const {
    // An index past the last break moves the gap to the end rather than beyond it.
    at = std::min(at, front_.size() + back_.size());
    while (front_.size() > at) {
        back_.push_back(front_.back());
        front_.pop_back();
    }
    while (front_.size() < at) {
        front_.push_back(back_.back());
        back_.pop_back();
    }
}

KeptBreaks::Kind KeptBreaks::At(std::size_t i) const {
    if (!mixed_) return uniform_;
    if (i < front_.size()) return front_[i];
    const std::size_t fromGap = i - front_.size();
    if (fromGap < back_.size()) return back_[back_.size() - 1 - fromGap];
    // Past the last break, the text's last break kind is given (`back_.front()` is the last one),
    // or the uniform kind where the list is empty.
    return back_.empty() ? (front_.empty() ? uniform_ : front_.back()) : back_.front();
}

void KeptBreaks::Insert(std::size_t at, std::size_t count, Kind kind) {
    if (!mixed_ || count == 0) return;  // a uniform text only ever gets its own kind
    MoveGapTo(at);
    front_.insert(front_.end(), count, kind);
}

void KeptBreaks::Erase(std::size_t at) {
    if (!mixed_) return;
    MoveGapTo(at);
    // After the move, the break at `at` is the top of `back_`; an index past the end erases
    // nothing.
    if (!back_.empty()) back_.pop_back();
}

std::size_t KeptBreaks::BytesOfFirst(std::size_t count) const {
    if (!mixed_) return count * Bytes(uniform_).size();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) bytes += Bytes(At(i)).size();
    return bytes;
}

}  // namespace skorvane
