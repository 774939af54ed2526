#pragma once
// Running mulzo-batch, or another program, as a shell would, and what it said.

#include <sys/wait.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace skorvane {

struct Result {
    int exitCode;
    std::string stderrText;
};

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline Result RunCommand(const std::string& program, const std::vector<std::string>& args) {
    std::string command = program;
    for (const auto& a : args) command += " " + Quote(a);
    command += " 2>&1";
    Result result{};
    FILE* out = ::popen(command.c_str(), "r");
    std::array<char, 256> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), out)) {
        result.stderrText.append(buffer.data(), n);
    }
    const int status = ::pclose(out);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline Result RunBatch(const std::vector<std::string>& args) {
    return RunCommand(MULZO_BATCH, args);
}

// The system's text for an errno as mulzo-batch words it: in the language of the locale the
// environment names, which the program takes.
inline std::string SystemTextOfBatch(int error) {
    const std::string previous = std::setlocale(LC_MESSAGES, nullptr);
    std::setlocale(LC_MESSAGES, "");
    std::string text = std::strerror(error);
    std::setlocale(LC_MESSAGES, previous.c_str());
    return text;
}

// Lines of stdout and stderr together.
inline std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace skorvane
