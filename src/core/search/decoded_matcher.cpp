/*
 * Lets a matcher that works on UTF-8 search text in a single-byte code page. Decode turns the
 * whole text into UTF-8 and records, in starts_, where each source byte begins. Next runs the
 * inner matcher on the decoded text, maps its offsets back to bytes through ByteAt, and encodes
 * the replacement into page bytes with Encode.
 */
#include "core/search/decoded_matcher.h"

#include <algorithm>
#include <utility>

namespace skorvane {

SingleBytePage::SingleBytePage(const std::array<std::string, 256>& characters)
    : characters_(characters) {
    for (std::size_t b = 0; b < characters.size(); ++b) {
        // Where two bytes decode to the same character, emplace keeps the lower byte, so Encode
        // yields that one.
        if (!characters[b].empty()) bytes_.emplace(characters[b], static_cast<char>(b));
    }
}

std::optional<std::string> SingleBytePage::Encode(std::string_view utf8) const {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The character's length is read from its lead byte; that many bytes are then looked up
        // whole.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const auto at = bytes_.find(utf8.substr(i, length));
        // A character the page has no byte for makes the whole replacement unencodable.
        if (at == bytes_.end()) return std::nullopt;
        bytes += at->second;
        i += length;
    }
    return bytes;
}

DecodedMatcher::DecodedMatcher(std::unique_ptr<Matcher> inner,
                               std::shared_ptr<const SingleBytePage> page)
    : inner_(std::move(inner)), page_(std::move(page)) {}

void DecodedMatcher::Reset() {
    inner_->Reset();
    // Clearing source_ and starts_ forces the next call to decode again.
    source_ = {};
    decoded_.clear();
    starts_.clear();
    cannotHold_ = false;
}

// A byte the page leaves out reads as a byte that is no UTF-8, which no pattern matches.
void DecodedMatcher::Decode(std::string_view text) {
    source_ = text;
    decoded_.clear();
    decoded_.reserve(text.size() * 2);
    // One start per byte, plus the end, so offset text.size() maps as well.
    starts_.resize(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        starts_[i] = decoded_.size();
        const std::string& character = page_->Character(static_cast<unsigned char>(text[i]));
        if (character.empty()) {
            decoded_ += '\xFF';
        } else {
            decoded_ += character;
        }
    }
    starts_[text.size()] = decoded_.size();
}

std::size_t DecodedMatcher::ByteAt(std::size_t decoded) const {
    // The first byte whose start is at or after the decoded offset. If byte 1 decodes to two
    // bytes, starts_ is 0,1,3 and decoded offset 3 maps back to byte 2.
    return static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end(), decoded) -
                                    starts_.begin());
}

std::optional<Match> DecodedMatcher::Next(std::string_view text, std::size_t from,
                                          StopPoller& stop) {
    if (cannotHold_) return std::nullopt;
    // The same text seen again is not decoded again; a different one is.
    if (text.data() != source_.data() || text.size() != source_.size() || starts_.empty()) {
        Decode(text);
    }
    // from is a byte offset and is turned into its decoded offset.
    const std::optional<Match> found = inner_->Next(decoded_, starts_[from], stop);
    if (!found) return std::nullopt;
    std::optional<std::string> with = page_->Encode(found->with);
    if (!with) {
        // Once a replacement cannot be encoded, no further match is returned until Reset, so the
        // rest of the text stays unchanged.
        cannotHold_ = true;
        return std::nullopt;
    }
    // The encoded bytes live in with_, which the returned match is built from; the next call
    // replaces them.
    with_ = std::move(*with);
    Match match{ByteAt(found->begin), ByteAt(found->end), with_, ByteAt(found->next)};
    // npos means no line end was recorded, so only a set one is mapped back.
    if (found->facts.lineEnd != std::string_view::npos) {
        match.facts.lineEnd = ByteAt(found->facts.lineEnd);
    }
    match.occurrences = found->occurrences;
    return match;
}

}  // namespace skorvane
