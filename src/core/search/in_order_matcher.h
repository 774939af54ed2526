#pragma once
// A list of searches one after another: each row over what the rows before it left, as runs
// of them one by one would do, given as the changes that all of them together make to the
// text as it was.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/search/aho_corasick.h"
#include "core/search/list_row.h"
#include "core/search/matcher.h"

namespace skorvane {

// A change to a text: the bytes [begin, end) replaced by `with`.
struct TextEdit {
    std::size_t begin = 0, end = 0;
    std::string with;
};

// The changes of `later`, made to the text `between` that `earlier` made of some text, as
// changes to that text: where one of `later` meets or touches one of `earlier`, the two
// become one. Both in order, none overlapping another.
std::vector<TextEdit> ComposeEdits(const std::vector<TextEdit>& earlier, std::string_view between,
                                   const std::vector<TextEdit>& later);

// The text with the changes made.
std::string WithEdits(std::string_view text, const std::vector<TextEdit>& edits);

// Each row's matches are made on a line list of their own, as a run of that row alone
// would make them; the changes of all the rows together are then the matches given, left to
// right. A literal row whose key is neither in the text nor in or next to bytes a row before
// it wrote is not asked.
class InOrderMatcher : public Matcher {
  public:
    InOrderMatcher(std::vector<ListRow> rows, const AhoCorasick* keys);
    void Reset() override;
    std::optional<Match> Next(std::string_view text, std::size_t from, StopPoller& stop) override;
    // The replacements of every row, as runs of them one by one would count them.
    std::size_t Replaced() const { return replaced_; }

  private:
    // Goes through the rows; false where a stop came.
    bool Compose(std::string_view text, StopPoller& stop);
    // The changes that row `row` makes to `text`, which it matches; none where it finds
    // nothing.
    std::vector<TextEdit> RowEdits(std::size_t row, std::string_view text, StopPoller& stop);
    // Marks the rows whose keys lie in or next to what `edits` (changes to the text before)
    // wrote into `text`.
    void MarkWritten(std::string_view text, const std::vector<TextEdit>& edits);

    std::vector<ListRow> rows_;
    const AhoCorasick* keys_;
    bool composed_ = false;
    std::vector<char> found_;
    std::vector<TextEdit> edits_;
    std::size_t given_ = 0;
    std::size_t replaced_ = 0;
};

}  // namespace skorvane
