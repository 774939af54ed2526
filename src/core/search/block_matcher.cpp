/*
 * Builds the tables that Feed uses. Each block line becomes the id of its first equal line, and
 * fall_ holds the Knuth-Morris-Pratt borders over those ids.
 */
#include "core/search/block_matcher.h"

#include <algorithm>

namespace skorvane {

BlockMatcher::BlockMatcher(const std::vector<std::string>& block)
    : shortest_(block.empty() ? 0 : block[0].size()), longest_(shortest_) {
    for (std::size_t k = 0; k < block.size(); ++k) {
        block_.push_back(block[k]);
        // try_emplace keeps the first index for a repeated line, so equal lines share one id.
        ids_.push_back(idOfLine_.try_emplace(block[k], static_cast<int>(k)).first->second);
        shortest_ = std::min(shortest_, block[k].size());
        longest_ = std::max(longest_, block[k].size());
    }
    fall_.assign(ids_.size(), 0);
    // For ids 0,1,0,1 (lines A,B,A,B), fall_ becomes 0,0,1,2.
    for (std::size_t k = 1, border = 0; k < ids_.size(); ++k) {
        while (border > 0 && ids_[k] != ids_[border]) border = fall_[border - 1];
        if (ids_[k] == ids_[border]) ++border;
        fall_[k] = border;
    }
}

int BlockMatcher::OtherIdOf(std::string_view line) const {
    const auto found = idOfLine_.find(line);
    // -1 equals no id, so Feed falls back to 0 on a line not in the block.
    return found == idOfLine_.end() ? -1 : found->second;
}

}  // namespace skorvane
