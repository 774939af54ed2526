#pragma once
// Fast byte-level scans of a loaded text.

#include <cstddef>
#include <string_view>

namespace skorvane {

// What one pass over a file's bytes tells: whether it holds a NUL byte, whether every CR
// and LF already stand in CR LF pairs, and how many LF bytes it holds.
struct TextFacts {
    bool hasNul = false;
    bool onlyCrLfBreaks = true;
    std::size_t lineFeeds = 0;
};
TextFacts ScanText(std::string_view text);

// A needle to search for many times. Searches for its rarest-looking byte with memchr
// first, which is several times faster than a general search on ordinary text, and falls
// back to memmem where that byte is common.
class BytePattern {
  public:
    explicit BytePattern(std::string_view needle);
    std::string_view Bytes() const { return needle_; }
    // The offset of the first occurrence at or after `from` in `haystack`, or npos.
    std::size_t FindIn(std::string_view haystack, std::size_t from = 0) const;

  private:
    std::string_view needle_;
    std::size_t key_ = 0;  // the offset of the byte looked for first
};

// The offset of the first occurrence of `needle` in `haystack`, or npos.
std::size_t FindBytes(std::string_view haystack, std::string_view needle);

}  // namespace skorvane
