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
    bool Feed(std::string_view line);
    void Reset() { matched_ = 0; }
    // How many of the lines taken last begin the block; 0 when the next block can start
    // only with a line equal to the block's first.
    std::size_t Matched() const { return matched_; }

  private:
    int IdOf(std::string_view line) const;

    std::unordered_map<std::string_view, int> idOfLine_;  // views of the caller's lines
    std::vector<int> ids_;           // each block line as the index of its first equal line
    std::vector<std::size_t> fall_;  // fall_[k]: the longest proper border of ids_[0..k]
    std::size_t shortest_ = 0, longest_ = 0;  // the block's line sizes, for a quick no
    std::size_t matched_ = 0;
};

}  // namespace skorvane
