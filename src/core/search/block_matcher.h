#pragma once
// Finding a block of whole lines in lines read one after another, in time linear in the
// lines read, however much of the block each line begins again (Knuth-Morris-Pratt over
// lines instead of bytes).

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skorvane {

class BlockMatcher {
  public:
    // `block`: two lines or more, held by the caller while the matcher lives.
    explicit BlockMatcher(const std::vector<std::string>& block);

    // Takes the next line; true when it and the lines before it are the whole block. The
    // matcher then goes on as if that block had not matched (blocks may overlap); Reset()
    // starts it afresh instead.
    bool Feed(std::string_view line) {
        const int id = IdOf(line);
        while (matched_ > 0 && ids_[matched_] != id) matched_ = fall_[matched_ - 1];
        if (ids_[matched_] == id) ++matched_;
        if (matched_ < ids_.size()) return false;
        matched_ = fall_[matched_ - 1];
        return true;
    }
    void Reset() { matched_ = 0; }
    // Takes a line known to equal the block's first, where nothing was matched before: the
    // line need not be compared again.
    void TakeFirstLine() { matched_ = 1; }
    // How many of the lines taken last begin the block; 0 when the next block can start
    // only with a line equal to the block's first.
    std::size_t Matched() const { return matched_; }

  private:
    // The index of the first block line equal to `line`, or -1. The line that would carry
    // the match on is tried first: where the block is found, that is every line, and no hash.
    int IdOf(std::string_view line) const {
        if (line == block_[matched_]) return ids_[matched_];
        if (line.size() < shortest_ || line.size() > longest_) return -1;
        return OtherIdOf(line);
    }
    int OtherIdOf(std::string_view line) const;

    std::vector<std::string_view> block_;                 // the caller's lines
    std::unordered_map<std::string_view, int> idOfLine_;  // views of the same
    std::vector<int> ids_;           // each block line as the index of its first equal line
    std::vector<std::size_t> fall_;  // fall_[k]: the longest proper border of ids_[0..k]
    std::size_t shortest_ = 0, longest_ = 0;  // the block's line sizes, for a quick no
    std::size_t matched_ = 0;
};

}  // namespace skorvane
