/*
 * Runs each row's matcher in turn over the text the rows before it left, each on a line list of
 * its own through ApplyMatches, and records the edits it makes. ComposeEdits folds these into one
 * ordered list against the original text, which Next hands out one edit per call. The work is done
 * once, on the first Next after Reset, and `from` is ignored. When a key set is given, literal
 * rows whose key is neither in the text nor near bytes an earlier row wrote are skipped.
 */
#include "core/search/in_order_matcher.h"

#include <algorithm>
#include <utility>

#include "core/lines/memo_strings.h"
#include "core/search/apply_matches.h"

namespace skorvane {
namespace {

// Keeps each match the row gives, and counts them.
class Recorder : public Matcher {
  public:
    explicit Recorder(Matcher& inner) : inner_(inner) {}
    void Reset() override { inner_.Reset(); }
    std::optional<Match> Next(std::string_view text, std::size_t from, StopPoller& stop) override {
        std::optional<Match> match = inner_.Next(text, from, stop);
        if (match) {
            // `with` is copied because a matcher's view may point into its own buffer, which its
            // next call overwrites.
            taken.push_back({match->begin, match->end, std::string(match->with)});
            // Only the last match's kind is kept; RowEdits uses it to widen the last edit.
            lastIsLines = match->lines != nullptr;
        }
        return match;
    }
    std::vector<TextEdit> taken;
    bool lastIsLines = false;  // the last match replaced whole lines to the text's end

  private:
    Matcher& inner_;
};

// A piece of one of two lists of changes, as it stands in the text between them.
struct Span {
    std::size_t begin, end;
};

}  // namespace

std::string WithEdits(std::string_view text, const std::vector<TextEdit>& edits) {
    std::string made;
    std::size_t kept = 0;
    for (const TextEdit& e : edits) {
        // Edits must be in order and must not overlap. For example, "abcdef" with {1,3,"X"} and
        // {4,5,""} gives "a" "X" "d" "" "f" = "aXdf".
        made.append(text.substr(kept, e.begin - kept));
        made += e.with;
        kept = e.end;
    }
    made.append(text.substr(kept));
    return made;
}

// The pieces of both lists are gathered, in the text between, into runs that meet or touch:
// a run with a change of `later` becomes one change of the original bytes it covers.
std::vector<TextEdit> ComposeEdits(const std::vector<TextEdit>& earlier, std::string_view between,
                                   const std::vector<TextEdit>& later) {
    // shiftBefore[k] is the net growth of the earlier edits before k, so subtracting it maps an
    // offset in `between` back to the original text.
    std::vector<Span> was;  // `earlier` as it stands in `between`
    std::vector<std::ptrdiff_t> shiftBefore;
    std::ptrdiff_t shift = 0;
    for (const TextEdit& e : earlier) {
        const auto begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e.begin) + shift);
        was.push_back({begin, begin + e.with.size()});
        shiftBefore.push_back(shift);
        shift += static_cast<std::ptrdiff_t>(e.with.size()) -
                 static_cast<std::ptrdiff_t>(e.end - e.begin);
    }
    shiftBefore.push_back(shift);
    std::vector<TextEdit> composed;
    std::size_t i = 0, j = 0;
    while (i < earlier.size() || j < later.size()) {
        const bool laterFirst =
            i == earlier.size() || (j < later.size() && later[j].begin < was[i].begin);
        // An earlier piece stands alone only if it ends strictly before the next later one begins;
        // touching pieces merge.
        if (!laterFirst && (j == later.size() || was[i].end < later[j].begin)) {
            composed.push_back(earlier[i++]);  // touched by nothing of `later`
            continue;
        }
        const std::size_t firstEarlier = i, firstLater = j;
        const std::size_t start = laterFirst ? later[j].begin : was[i].begin;
        std::size_t end = start;
        for (;;) {
            // The run takes in every piece that begins at or before its current end, from either
            // list.
            if (i < earlier.size() && was[i].begin <= end) {
                end = std::max(end, was[i++].end);
            } else if (j < later.size() && later[j].begin <= end) {
                end = std::max(end, later[j++].end);
            } else {
                break;
            }
        }
        TextEdit merged;
        // The run's end lies after all the earlier pieces it took in, so the end uses the shift
        // before the first piece past the run. For example, with original "abcdef", earlier
        // {2,4,"XYZ"} and between "abXYZef", later {4,6,"Q"} gives the run [2,6). That maps to
        // {2,5,"XY"+"Q"} on "abcdef", which is "abXYQf", the same as editing `between`.
        merged.begin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(start) -
                                                shiftBefore[firstEarlier]);
        merged.end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(end) - shiftBefore[i]);
        std::size_t kept = start;
        for (std::size_t k = firstLater; k < j; ++k) {
            merged.with.append(between.substr(kept, later[k].begin - kept));
            merged.with += later[k].with;
            kept = later[k].end;
        }
        merged.with.append(between.substr(kept, end - kept));
        composed.push_back(std::move(merged));
    }
    return composed;
}

// `keys` is not owned and may be null.
InOrderMatcher::InOrderMatcher(std::vector<ListRow> rows, const AhoCorasick* keys)
    : rows_(std::move(rows)), keys_(keys) {}

void InOrderMatcher::Reset() {
    for (ListRow& row : rows_) {
        if (row.matcher) row.matcher->Reset();
    }
    composed_ = false;
    edits_.clear();
    given_ = 0;
    replaced_ = 0;
}

std::vector<TextEdit> InOrderMatcher::RowEdits(std::size_t row, std::string_view text,
                                               StopPoller& stop) {
    Matcher* made = rows_[row].Get();
    if (!made) return {};
    Matcher& matcher = *made;
    matcher.Reset();
    // A first probe from offset 0 means that a row finding nothing builds no line list.
    if (!matcher.Next(text, 0, stop)) return {};
    // The row's own run, on a line list of its own: what it makes there is what a run of
    // it alone would make.
    TMemoStrings lines;
    lines.SetText(std::string(text));
    Recorder recorder(matcher);
    const AppliedMatches applied =
        ApplyMatches(lines, recorder, [&stop] { return stop.Stopped(); });
    // A stop gives no edits, and Compose checks the stop at once.
    if (applied.stopped || stop.Stopped()) return {};
    replaced_ += applied.replaced;
    std::vector<TextEdit> edits = std::move(recorder.taken);
    // A whole-lines match has an empty `with`, and its `end` does not cover what the line list
    // rewrote. So the last edit is widened to the text's end, and its bytes are taken from the
    // list's text from its begin, shifted by the growth of the edits before it.
    if (recorder.lastIsLines && !edits.empty()) {
        // Whole lines to the end: the bytes from there on are what the line list made of them.
        TextEdit& last = edits.back();
        std::ptrdiff_t shift = 0;
        for (std::size_t k = 0; k + 1 < edits.size(); ++k) {
            shift += static_cast<std::ptrdiff_t>(edits[k].with.size()) -
                     static_cast<std::ptrdiff_t>(edits[k].end - edits[k].begin);
        }
        const std::string made = lines.Text();
        last.end = text.size();
        last.with =
            made.substr(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(last.begin) + shift));
    }
    return edits;
}

void InOrderMatcher::MarkWritten(std::string_view text, const std::vector<TextEdit>& edits) {
    if (!keys_ || keys_->LongestKey() == 0) return;
    // A key that overlaps written bytes starts at most `reach` before them and ends at most
    // `reach` after them. For example, with a longest key of 4 and 2 bytes written at 10, the
    // range is [7,15).
    const std::size_t reach = keys_->LongestKey() - 1;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::ptrdiff_t shift = 0;
    for (const TextEdit& e : edits) {
        const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e.begin) + shift);
        const std::size_t begin = at > reach ? at - reach : 0;
        const std::size_t end = std::min(text.size(), at + e.with.size() + reach);
        // Overlapping or touching ranges are merged, so the keys are scanned only once over each
        // stretch.
        if (!ranges.empty() && begin <= ranges.back().second) {
            ranges.back().second = std::max(ranges.back().second, end);
        } else {
            ranges.emplace_back(begin, end);
        }
        shift += static_cast<std::ptrdiff_t>(e.with.size()) -
                 static_cast<std::ptrdiff_t>(e.end - e.begin);
    }
    keys_->MarkFound(text, ranges, found_);
}

bool InOrderMatcher::Compose(std::string_view text, StopPoller& stop) {
    found_.assign(rows_.size(), 0);
    if (keys_) keys_->MarkFound(text, found_);
    std::string current;
    bool changed = false;
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        // Rows marked None and literal rows with no key found are skipped.
        if (rows_[k].None() || (rows_[k].literal && !found_[k])) continue;
        const std::string_view before = changed ? std::string_view(current) : text;
        const std::vector<TextEdit> edits = RowEdits(k, before, stop);
        if (stop.Stopped()) return false;
        if (edits.empty()) continue;
        std::string after = WithEdits(before, edits);
        // Composing against `before` keeps `edits_` relative to the original text.
        edits_ = ComposeEdits(edits_, before, edits);
        MarkWritten(after, edits);
        // `current` is replaced only after ComposeEdits is done, because `before` may be a view
        // into it.
        current = std::move(after);
        changed = true;
    }
    return true;
}

std::optional<Match> InOrderMatcher::Next(std::string_view text, std::size_t, StopPoller& stop) {
    if (!composed_) {
        composed_ = true;
        if (!Compose(text, stop)) return std::nullopt;
    }
    if (given_ == edits_.size()) return std::nullopt;
    const TextEdit& edit = edits_[given_++];
    return Match{edit.begin, edit.end, edit.with, edit.end};
}

}  // namespace skorvane
