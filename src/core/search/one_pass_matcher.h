#pragma once
// A list of searches in one pass over the text: at each place the first row that matches
// there wins, and nothing a row wrote is searched again.

#include <cstddef>
#include <optional>
#include <queue>
#include <vector>

#include "core/search/aho_corasick.h"
#include "core/search/list_row.h"
#include "core/search/matcher.h"

namespace skorvane {

// From where the pass stands, each row's next match is asked for; the leftmost wins (of
// two at the same byte, the row first in the list), and the pass goes on after it for every
// row. Each row goes on from its own match's `next` too, so a row of the first occurrence
// in each line replaces once in a line: the first of its occurrences there that no row
// before replaced. A block row is asked only from a line's start.
class OnePassMatcher : public Matcher {
  public:
    // `keys`, where given, has one key a row: the literal rows whose key is not in the text
    // are never asked.
    OnePassMatcher(std::vector<ListRow> rows, const AhoCorasick* keys);
    void Reset() override;
    std::optional<Match> Next(std::string_view text, std::size_t from, StopPoller& stop) override;

  private:
    using Entry = std::pair<std::size_t, std::size_t>;  // a match's begin, its row
    void Start(std::string_view text, StopPoller& stop);
    void Ask(std::size_t row, std::string_view text, std::size_t from, StopPoller& stop);

    std::vector<ListRow> rows_;
    const AhoCorasick* keys_;
    bool started_ = false, ended_ = false;
    std::vector<std::optional<Match>> cached_;  // each row's next match, as last asked
    std::vector<std::size_t> rowFrom_;          // where each row goes on at the earliest
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
    std::optional<std::size_t> winner_;  // the row of the match given last
};

}  // namespace skorvane
