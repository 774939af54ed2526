#pragma once
// Which of many byte strings occur in a text, found in one pass over it (Aho-Corasick): a
// list of literal searches tells, file by file, which of its rows can match at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skorvane {

class AhoCorasick {
  public:
    // `keys[k]` is key number k; an empty key is never found. Keys may repeat.
    explicit AhoCorasick(const std::vector<std::string>& keys);

    // Sets found[k] for every key k that lies wholly inside `text`; `found` has one entry a
    // key. Keys found before stay found.
    void MarkFound(std::string_view text, std::vector<char>& found) const;
    // The same for each of the ranges [first, second) of `text` on its own.
    void MarkFound(std::string_view text,
                   const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                   std::vector<char>& found) const;
    std::size_t KeyCount() const { return keyCount_; }
    std::size_t LongestKey() const { return longest_; }

  private:
    void AddKey(std::string_view key, std::uint32_t number);
    void Link();
    std::uint32_t Step(std::uint32_t state, unsigned char byte) const {
        return next_[state * classes_ + classOf_[byte]];
    }

    // Bytes that no key holds share class 0, so the table has a column for the others alone.
    std::uint8_t classOf_[256] = {};
    std::size_t classes_ = 1;
    std::vector<std::uint32_t> next_;  // [state * classes_ + class]: the state after the byte
    // Per state: the keys that end there (a list through keyNext_), and the nearest state
    // on its fall-back chain where a key ends.
    std::vector<std::int32_t> firstKey_, outLink_;
    std::vector<std::int32_t> keyNext_;
    std::size_t keyCount_ = 0, longest_ = 0;
};

}  // namespace skorvane
