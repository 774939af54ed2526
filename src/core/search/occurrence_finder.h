#pragma once
// How a one-line search finds what it looks for in a line: the bytes as typed, or a pattern
// made of them (any case, whole words).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skorvane {

struct Occurrence {
    std::size_t begin = 0, end = 0;
};

// What replaces the text `matched`, made of the replacement as typed (its case changed).
using ReplacementCase =
    std::function<std::string(std::string_view matched, std::string_view replacement)>;

class OccurrenceFinder {
  public:
    virtual ~OccurrenceFinder() = default;
    // The first occurrence at or after `from` that lies inside one line of the working text
    // (takes in no byte of a CR LF), or nothing.
    virtual std::optional<Occurrence> Find(std::string_view text, std::size_t from) const = 0;
    // The same inside one line on its own.
    virtual std::optional<Occurrence> FindInLine(std::string_view line) const = 0;
};

}  // namespace skorvane
