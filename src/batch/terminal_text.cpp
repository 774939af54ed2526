#include "batch/terminal_text.h"

#include <unistd.h>

namespace skorvane::batch {

std::string ForTerminal(const std::string& text) {
    if (::isatty(2) != 1) return text;
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F && c != '\\') {
            shown += c;
            continue;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        switch (c) {
            case '\n':
                shown += "\\n";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\\':
                shown += "\\\\";
                break;
            default:
                shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
        }
    }
    return shown;
}

}  // namespace skorvane::batch
