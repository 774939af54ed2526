#pragma once
// Line breaks of the working text: the two bytes CR LF, and the conversion that load applies.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "core/byte_buffer.h"

namespace skorvane {

inline constexpr std::string_view kCrLf = "\r\n";

// Every CR LF stays, every other CR and every other LF becomes CR LF.
// So CR CR LF gives two breaks and LF CR gives two breaks.
std::string ToCrLfBreaks(std::string_view text);
ByteBuffer ToCrLfBuffer(std::string_view text);

// Number of CR LF pairs in the text, and the offset of the first one at or after `from`
// (npos when there is none).
std::size_t CountCrLf(std::string_view text);
std::size_t FindCrLf(std::string_view text, std::size_t from = 0);
// The offset just past the last CR LF that ends before `end` and starts at or after `from`;
// `from` where there is none.
std::size_t LineStartBefore(std::string_view text, std::size_t end, std::size_t from = 0);

// The LF bytes of a short run of bytes (a gap between two edits, say): how many, and the
// offset just past the last one (0 where there is none).
struct LineFeeds {
    std::size_t count = 0, afterLast = 0;
};
LineFeeds LineFeedsIn(std::string_view bytes);

// Whether the text holds a CR or an LF anywhere.
inline bool HasCrOrLf(std::string_view text) {
    // Byte by byte where the text is short (the texts of one replacement, as a rule): a
    // library search costs more to call than that.
    if (text.size() <= 64) {
        for (const char c : text) {
            if (c == '\r' || c == '\n') return true;
        }
        return false;
    }
    return std::memchr(text.data(), '\n', text.size()) ||
           std::memchr(text.data(), '\r', text.size());
}

}  // namespace skorvane
