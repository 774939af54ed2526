#pragma once
// Fast byte-level scans of a loaded text.

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace skorvane {

// What one pass over a file's bytes tells: whether it holds a NUL byte, whether every CR
// and LF already stand in CR LF pairs, and how many LF bytes it holds.
struct TextFacts {
    bool hasNul = false;
    bool onlyCrLfBreaks = true;
    std::size_t lineFeeds = 0;
};
TextFacts ScanText(std::string_view text);
// The same, 16 bytes a step on any processor, where ScanText takes 32 on one that can.
TextFacts ScanTextBy16(std::string_view text);

// Whether an occurrence that starts at offset `at` of `text` counts.
using OccurrenceTest = std::function<bool(std::string_view text, std::size_t at)>;

// A needle to search for many times. Searches for its rarest-looking byte with memchr
// first, which is several times faster than a general search on ordinary text, and falls
// back to memmem where that byte is common.
class BytePattern {
  public:
    explicit BytePattern(std::string_view needle);
    std::string_view Bytes() const { return needle_; }
    // The offset of the first occurrence at or after `from` in `haystack`, or npos.
    std::size_t FindIn(std::string_view haystack, std::size_t from = 0) const;
    // The same for the first occurrence that `counts` takes (every one, where it is empty).
    // As quick as the search above up to the first occurrence passed over; from there on
    // byte by byte (Knuth-Morris-Pratt), each byte once: linear in the bytes searched,
    // however many occurrences are passed over and however long the needle.
    std::size_t FindIn(std::string_view haystack, std::size_t from,
                       const OccurrenceTest& counts) const;

  private:
    // borders_[k]: the longest proper border of the needle's first k + 1 bytes.
    const std::vector<std::size_t>& Borders() const;

    std::string_view needle_;
    std::size_t key_ = 0;                       // the offset of the byte looked for first
    mutable std::vector<std::size_t> borders_;  // built when first needed
};

// The offset of the first occurrence of `needle` in `haystack`, or npos.
std::size_t FindBytes(std::string_view haystack, std::string_view needle);

}  // namespace skorvane
