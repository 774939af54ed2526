#pragma once
// The one pass that applies a matcher's matches to a working text.

#include <cstddef>
#include <functional>

#include "core/lines/memo_strings.h"
#include "core/search/match_choice.h"
#include "core/search/matcher.h"

namespace skorvane {

struct AppliedMatches {
    std::size_t replaced = 0;  // occurrences
    std::size_t made = 0;      // matches, as a choice numbers them
    bool stopped = false;      // given up midway: the text is not to be saved
};

// Replaces, left to right, every match the matcher finds in the working text. `stop`, where
// given, is asked now and then; when it says so, the text is left with the replacements made
// so far. With a choice, only the matches it keeps are made (and counted).
AppliedMatches ApplyMatches(TMemoStrings& work, Matcher& matcher,
                            const std::function<bool()>& stop = {}, MatchChoice* choice = nullptr);

}  // namespace skorvane
