#pragma once
// How a one-line search finds what it looks for in a line: the bytes as typed, or a pattern
// made of them (any case, whole words).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace skorvane {

// Two words, so that a finder hands it back in registers; `begin` is npos where none was found.
struct Occurrence {
    std::size_t begin = std::string_view::npos, end = std::string_view::npos;
    explicit operator bool() const { return begin != std::string_view::npos; }
};

// What replaces the text `matched`, made of the replacement as typed (its case changed).
using ReplacementCase =
    std::function<std::string(std::string_view matched, std::string_view replacement)>;

class OccurrenceFinder {
  public:
    virtual ~OccurrenceFinder() = default;
    // The first occurrence at or after `from` that lies inside one line of the working text
    // (takes in no byte of a CR LF), or none.
    virtual Occurrence Find(std::string_view text, std::size_t from) const = 0;
    // The same inside one line on its own.
    virtual Occurrence FindInLine(std::string_view line) const = 0;
};

}  // namespace skorvane
