#pragma once
// One row of a list of searches, as a file is searched with it.

#include <memory>

#include "core/search/matcher.h"

namespace skorvane {

struct ListRow {
    // None for a row that can match nothing in the file.
    std::unique_ptr<Matcher> matcher;
    // Every match takes in the row's key (the automaton's key of the same number): where it
    // is not in the text, the row is not asked.
    bool literal = false;
    // A block of whole lines: it can begin only at a line's start.
    bool wholeLines = false;
};

}  // namespace skorvane
