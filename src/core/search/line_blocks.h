#pragma once
// The search of several lines of text: blocks of whole lines, each line equal.

#include <optional>
#include <string>
#include <vector>

#include "core/lines/text_search.h"
#include "core/search/block_matcher.h"
#include "core/search/matcher.h"

namespace skorvane {

// Blocks of whole lines equal to the search lines, left to right; any of them may be empty
// but the first, and lines past the text's end read as empty. After a block the search goes
// on with the replacement's second line, so that what a replacement brings in may begin a
// block, with one rule that keeps it from repeating forever: a block must take in at least
// one line of the text's own. Where the replacement has no lines, the line after the block
// begins none.
class LineBlockMatcher : public Matcher {
  public:
    // `search`: two lines or more.
    LineBlockMatcher(const std::vector<std::string>& search,
                     const std::vector<std::string>& replacement);
    void Reset() override { pending_.reset(); }
    std::optional<Match> Next(std::string_view text, std::size_t from, StopPoller& stop) override;

  private:
    // A block of the text's lines: where its first line starts, where its last one ends, and
    // where the line after it starts; one that takes in the text's last line or reads past it
    // ends the text.
    struct Block {
        std::size_t begin = 0, end = 0, after = 0;
        bool endsText = false;
        std::size_t lines = 0;  // the text's own lines in it
    };
    std::optional<Block> FindBlock(std::string_view text, std::size_t from, StopPoller& stop);
    std::optional<Block> WholeBlockAt(std::string_view text, std::size_t begin,
                                      std::size_t firstEnd) const;
    // The block that begins with the replacement's line `s` (one of `blockStarts_`) and goes
    // on in the text's lines from `after`.
    std::optional<Block> BlockFromReplacement(std::string_view text, std::size_t after,
                                              std::size_t s) const;
    std::optional<Match> MatchFor(std::string_view text, const Block& block);

    const std::vector<std::string> search_;
    const std::vector<std::string> replacement_;
    std::string joined_;
    BytePattern first_;
    BlockMatcher lines_;
    // Where the last lines taken start, in a ring of a power of two (no division a line).
    std::vector<std::size_t> starts_;
    // The replacement's lines (after its first) from which its lines to the end are the
    // search's first lines, and so may begin a block.
    std::vector<std::size_t> blockStarts_;
    std::optional<Block> pending_;  // a block that begins in the last replacement
    std::string with_;
};

}  // namespace skorvane
