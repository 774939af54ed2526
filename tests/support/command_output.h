#pragma once
// What a shell command writes on its standard output, for references made by other programs.

#include <array>
#include <cstdio>
#include <string>

namespace skorvane::testing {

inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        out.append(buffer.data(), n);
    }
    ::pclose(pipe);
    return out;
}

}  // namespace skorvane::testing
