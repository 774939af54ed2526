#pragma once
// One row of a list of searches, as a file is searched with it.

#include <functional>
#include <memory>

#include "core/search/matcher.h"

namespace skorvane {

struct ListRow {
    // None for a row that can match nothing in the file; where `make` is set, made by it when
    // first asked for (most rows of a long list of literal searches are not in a file).
    std::unique_ptr<Matcher> matcher;
    std::function<std::unique_ptr<Matcher>()> make;
    Matcher* Get() {
        if (!matcher && make) {
            matcher = make();
            make = nullptr;
        }
        return matcher.get();
    }
    bool None() const { return !matcher && !make; }
    // Every match takes in the row's key (the automaton's key of the same number): where it
    // is not in the text, the row is not asked.
    bool literal = false;
    // A block of whole lines: it can begin only at a line's start.
    bool wholeLines = false;
};

}  // namespace skorvane
