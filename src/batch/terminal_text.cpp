#include "batch/terminal_text.h"

#include <unistd.h>

#include <cstdio>

#include "core/text/code_page.h"

namespace skorvane::batch {
namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string ByteEscape(unsigned char byte) {
    switch (byte) {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        default:
            return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    }
}

// The length of the valid UTF-8 sequence of two to four bytes at the text's start; 0 for
// none.
std::size_t SequenceAt(std::string_view text) {
    // Shortest length first, so the first valid prefix wins; near the end of the text only lengths
    // that fit are tried.
    for (std::size_t n = 2; n <= 4 && n <= text.size(); ++n) {
        if (IsValidUtf8(text.substr(0, n))) return n;
    }
    return 0;
}

char32_t CodePointOf(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    // The lead byte's mask depends on the length: E2 80 AE gives 0x2, then 0x80, then 0x202E.
    char32_t point = lead & (sequence.size() == 2 ? 0x1F : sequence.size() == 3 ? 0x0F : 0x07);
    for (const char c : sequence.substr(1))
        point = point << 6 | (static_cast<unsigned char>(c) & 0x3F);
    return point;
}

// C1 controls, and the bidi controls that can make a line read other than it is.
bool Hidden(char32_t point) {
    return (point >= 0x80 && point <= 0x9F) || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string ForTerminal(const std::string& text) {
    if (::isatty(2) != 1) return text;
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and up pass unchanged, so UTF-8 names stay readable; the backslash is
        // escaped so that an escape in the output cannot be taken for one in the name.
        if (byte >= 0x20 && byte != 0x7F && c != '\\') {
            shown += c;
            continue;
        }
        switch (c) {
            case '\t':
                shown += "\\t";
                break;
            case '\\':
                shown += "\\\\";
                break;
            default:
                shown += ByteEscape(byte);
        }
    }
    return shown;
}

std::string VisibleText(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte >= 0x20 && byte < 0x7F) || byte == '\t') {
            shown += text[i++];
            continue;
        }
        // An ASCII control never starts a sequence; a high byte that starts none is escaped alone,
        // and the next byte is tried afresh.
        const std::size_t sequence = byte >= 0x80 ? SequenceAt(text.substr(i)) : 0;
        if (sequence == 0) {
            shown += ByteEscape(byte);
            ++i;
            continue;
        }
        const std::string_view bytes = text.substr(i, sequence);
        const char32_t point = CodePointOf(bytes);
        if (Hidden(point)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(point));
            shown += escaped;
        } else {
            shown += bytes;
        }
        i += sequence;
    }
    return shown;
}

}  // namespace skorvane::batch
