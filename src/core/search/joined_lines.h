#pragma once
// Lines as one text.

#include <string>
#include <vector>

namespace skorvane {

// The lines joined by CR LF, as the working text holds them.
inline std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t c = 0; c < lines.size(); ++c) {
        if (c > 0) joined += "\r\n";
        joined += lines[c];
    }
    return joined;
}

}  // namespace skorvane
