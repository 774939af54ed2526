/*
 * Merges the rows' matches in one pass. Start asks each row that may match from 0 and queues its
 * match's begin in a min-heap of (begin, row); since pairs compare the row second, of two matches
 * at one byte the lower row wins. Next asks again only the row given last, and any queued row
 * whose match begins before `from`, so each row's match is cached until used or overlapped. All of
 * this is per text: Reset clears it for the next.
 */
#include "core/search/one_pass_matcher.h"

#include <utility>

#include "core/search/line_occurrences.h"

namespace skorvane {
namespace {

// The first line start at or after `at`.
std::size_t LineStartFrom(std::string_view text, std::size_t at) {
    // At 0 or at or past the end, `at` is taken as it stands.
    if (at == 0 || at >= text.size()) return at;
    // A byte right after a CR LF already starts a line; any other goes on to the start of the next
    // line.
    if (text[at - 1] == '\n' && at >= 2 && text[at - 2] == '\r') return at;
    return NextLineStart(text, at);
}

}  // namespace

OnePassMatcher::OnePassMatcher(std::vector<ListRow> rows, const AhoCorasick* keys)
    : rows_(std::move(rows)), keys_(keys) {}

void OnePassMatcher::Reset() {
    for (ListRow& row : rows_) {
        if (row.matcher) row.matcher->Reset();
    }
    started_ = ended_ = false;
    winner_.reset();
    queue_ = {};
}

void OnePassMatcher::Ask(std::size_t row, std::string_view text, std::size_t from,
                         StopPoller& stop) {
    ListRow& r = rows_[row];
    Matcher* matcher = r.Get();
    if (!matcher) return;
    // A row never goes back before the `next` of its own last match, even where the pass stands
    // earlier.
    from = std::max(from, rowFrom_[row]);
    if (r.wholeLines) {
        // A block found after another row's match starts afresh, at a whole line.
        if (winner_ != row) matcher->Reset();
        from = LineStartFrom(text, from);
    }
    // Past the text's end the row has nothing more and stays out of the queue for this text.
    cached_[row] = from <= text.size() ? matcher->Next(text, from, stop) : std::nullopt;
    if (cached_[row]) queue_.push({cached_[row]->begin, row});
}

void OnePassMatcher::Start(std::string_view text, StopPoller& stop) {
    started_ = true;
    std::vector<char> found(rows_.size(), 0);
    if (keys_) keys_->MarkFound(text, found);
    cached_.assign(rows_.size(), std::nullopt);
    rowFrom_.assign(rows_.size(), 0);
    for (std::size_t k = 0; k < rows_.size() && !stop.Stopped(); ++k) {
        // A row that can match nothing, or a literal row whose key the automaton did not find,
        // never enters the queue.
        if (rows_[k].None() || (rows_[k].literal && !found[k])) continue;
        Ask(k, text, 0, stop);
    }
}

std::optional<Match> OnePassMatcher::Next(std::string_view text, std::size_t from,
                                          StopPoller& stop) {
    if (ended_) return std::nullopt;
    if (!started_) Start(text, stop);
    if (winner_) Ask(*winner_, text, from, stop);
    winner_.reset();
    while (!queue_.empty() && !stop.Stopped()) {
        const auto [begin, row] = queue_.top();
        queue_.pop();
        if (begin < from) {  // overlapped by the match before: asked again from here
            Ask(row, text, from, stop);
            continue;
        }
        Match match = *cached_[row];
        // The row goes on from its own `next`, while the pass is handed `end` so that every other
        // row may match right after it.
        rowFrom_[row] = match.next;
        winner_ = row;
        ended_ = match.lines != nullptr;  // a block to the text's end is the last match
        match.next = match.end;
        return match;
    }
    return std::nullopt;
}

}  // namespace skorvane
