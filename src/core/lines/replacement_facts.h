#pragma once
// What the caller of a rewrite may know of one replacement, which spares the rewrite a look
// at bytes.

#include <cstddef>
#include <string_view>

namespace skorvane {

struct ReplacementFacts {
    // The end of the line that holds the range's end (its CR LF, or the text's size).
    std::size_t lineEnd = std::string_view::npos;
    // The CR LF pairs in the range and in what takes its place, none cut at the edges (whole
    // lines for whole lines, say).
    std::size_t takenBreaks = std::string_view::npos, withBreaks = std::string_view::npos;
};

}  // namespace skorvane
