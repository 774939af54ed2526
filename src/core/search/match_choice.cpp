/*
 * Records every match as a change to the text as read; the text itself is copied only at a text's
 * first match, number 0.
 */
#include "core/search/match_choice.h"

#include "core/search/joined_lines.h"

namespace skorvane {

bool RecordedChanges::Keep(std::size_t number, std::string_view text, const Match& match) {
    if (number == 0) text_ = text;
    if (match.lines) {
        // Whole lines to the text's end.
        changes_.push_back({match.begin, text.size(), JoinedLines(*match.lines)});
    } else {
        changes_.push_back({match.begin, match.end, std::string(match.with)});
    }
    return true;
}

}  // namespace skorvane
