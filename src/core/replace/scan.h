#pragma once
// The scan of one working text: what the search block finds, replaced by the replacement
// block.

#include <cstddef>
#include <functional>
#include <memory>

#include "core/lines/memo_strings.h"
#include "core/replace/blocks.h"
#include "core/search/match_choice.h"

namespace skorvane {

// Asked now and then during a scan; true gives the scan up.
using StopCheck = std::function<bool()>;

struct ScanOutcome {
    std::size_t replaced = 0;  // occurrences (one-line search) or blocks (several lines)
    bool stopped = false;      // given up midway: the text is not to be saved
    // A replacement the file's page cannot hold: given up, the text is not to be saved.
    bool pageCannotHold = false;
    // The matches made, as a choice numbers them: `replaced` but for a list in order, whose
    // rows' replacements are composed into changes of the text as read.
    std::size_t changes = 0;
};

// Replaces, in the working text, what the search block finds with the replacement block.
// A search block of 0 or 1 lines: the first occurrence of that line inside each of the
// text's lines, or every one with the option `all` (with `keepUtf8Sequences`, those whose
// ends cut no valid UTF-8 sequence); in any case or as a whole word where the options say
// so. Of 2 or more: blocks of whole, equal lines. A regex: every match of the pattern in
// the whole text. Throws ESearchTooComplex where a pattern's search reaches its limits.
// With `decode`, the text is in that page and searched by the characters its bytes stand
// for (a search by pattern alone). With a choice, the matches it keeps alone are made.
ScanOutcome ScanWorkingText(TMemoStrings& work, const ReplaceBlocks& blocks,
                            const StopCheck& stop = {}, bool keepUtf8Sequences = false,
                            const std::shared_ptr<const SingleBytePage>& decode = {},
                            MatchChoice* choice = nullptr);

// The same for the rows of a list, in one pass or one after another (see ReplaceList):
// `replaced` counts every row's replacements as runs of them one by one would (with a
// choice, the changes it keeps, each the change of all rows together at its place). A row whose
// replacement the file's page cannot hold leaves the text not to be saved.
ScanOutcome ScanWorkingText(TMemoStrings& work, const ListFileBlocks& rows, bool onePass,
                            const StopCheck& stop = {}, MatchChoice* choice = nullptr);

}  // namespace skorvane
