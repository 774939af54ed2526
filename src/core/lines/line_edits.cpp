// The line list's one-pass edits: a whole scan over a text as loaded, building its pieces as
// it goes, for the replace run's common cases.

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/lines/block_matcher.h"
#include "core/lines/break_conversion.h"
#include "core/lines/memo_strings.h"
#include "core/lines/stop_poller.h"

namespace skorvane {

namespace {

// The end of the line that holds `at`, in a text whose every LF stands in a CR LF pair.
std::size_t LineEndOf(std::string_view text, std::size_t at) {
    const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) - 1
              : text.size();
}
std::size_t CountLineFeeds(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

std::optional<TMemoStrings::LineEdits> TMemoStrings::ReplaceFirstInEachLine(
    const BytePattern& pattern, std::string_view with, const std::function<bool()>& stop,
    const OccurrenceTest& counts) {
    const std::string_view needle = pattern.Bytes();
    // A `with` of several lines makes lines that are searched again: line by line, then.
    if (!AsLoaded() || needle.empty() || HasCrOrLf(needle) || CountCrLf(with) > 0) {
        return std::nullopt;
    }
    StopPoller poller(stop);
    const Piece whole = TakeWhole();
    const std::string_view text = whole.View();
    const std::size_t textBreaks = whole.breaks;
    std::size_t keptBreaks = 0;  // the breaks before `kept`
    LineEdits edits;
    std::size_t kept = 0;  // the first byte not yet in a piece; always a line start
    bool lastLineDone = false;
    for (std::size_t hit; (hit = pattern.FindIn(text, kept, counts)) != std::string_view::npos;) {
        if (poller.Stopped()) {
            edits.stopped = true;
            break;
        }
        ++edits.replaced;
        const std::size_t start = LineStartBefore(text, hit, kept);
        const std::size_t end = LineEndOf(text, hit + needle.size());
        keptBreaks += KeepBaseLines(text, kept, start, edits.replaced > 1) + 1;
        const Piece changed =
            MakePiece(text.substr(start, hit - start), with,
                      text.substr(hit + needle.size(), end - hit - needle.size()), 0);
        PushFront(changed);
        frontSegments_ += changed.Segments();
        dirty_ = true;
        if (end == text.size()) {
            lastLineDone = true;
            break;
        }
        kept = end + 2;
    }
    if (lastLineDone) {  // the changed last line closes the text; no piece after it
        const Piece last = front_.back();
        front_.pop_back();
        frontSegments_ -= last.Segments();
        back_.push_back(last);
        backSegments_ = last.Segments();
        lastLineEmptied_ = LastSegmentEmpty();  // as Put would leave it
    } else {
        KeepRest(text, kept, textBreaks - keptBreaks);
    }
    return edits;
}

bool TMemoStrings::AsLoaded() const {
    return !dirty_ && onlyPairedBreaks_ && front_.empty() && back_.size() == 1;
}

TMemoStrings::Piece TMemoStrings::TakeWhole() {
    const Piece whole = back_.back();
    back_.clear();
    backSegments_ = 0;
    return whole;
}

std::size_t TMemoStrings::KeepBaseLines(std::string_view text, std::size_t from, std::size_t to,
                                        bool afterEdit) {
    if (to <= from) return 0;
    const std::string_view lines = text.substr(from, to - 2 - from);
    const std::size_t breaks = CountLineFeeds(lines);
    // A few short lines between two edits go into the arena as well, so that densely edited
    // text stays one piece there.
    const bool copy = afterEdit && IsShortGap(breaks + 1, lines.size());
    const Piece piece =
        copy ? MakePiece(lines, {}, {}, breaks) : Piece{lines.data(), lines.size(), breaks};
    PushFront(piece);
    frontSegments_ += piece.Segments();
    return breaks + 1;
}

void TMemoStrings::KeepRest(std::string_view text, std::size_t from, std::size_t breaks) {
    const std::string_view rest = text.substr(from);
    back_.push_back(Piece{rest.data(), rest.size(), breaks});
    backSegments_ = back_.back().Segments();
}

std::optional<TMemoStrings::BlockEdits> TMemoStrings::ReplaceLineBlocks(
    const std::vector<std::string>& search, std::string_view with, std::size_t withLines,
    const std::function<bool()>& stop) {
    const auto plain = [](const std::string& line) { return !HasCrOrLf(line); };
    if (!AsLoaded() || (kept_ && !kept_->Uniform()) || search.size() < 2 || search[0].empty() ||
        !std::all_of(search.begin(), search.end(), plain) ||
        CountCrLf(with) + 1 != std::max<std::size_t>(withLines, 1) ||
        with.find(search[0]) != std::string_view::npos) {
        return std::nullopt;
    }
    const BytePattern first(search[0]);
    BlockMatcher matcher(search);
    StopPoller poller(stop);
    const std::size_t n = search.size();
    // Where the last n lines taken start, in a ring of a power of two (no division a line).
    const std::size_t ringMask = std::bit_ceil(n) - 1;
    std::vector<std::size_t> starts(ringMask + 1);
    std::size_t taken = 0;  // lines taken since the matcher last started afresh
    const Piece whole = TakeWhole();
    const std::string_view text = whole.View();
    const std::size_t textBreaks = whole.breaks;
    std::size_t keptBreaks = 0;  // the breaks before `kept`
    BlockEdits edits;
    std::size_t kept = 0;  // the first byte not yet in a piece; a line start
    std::size_t from = 0;  // the next line to take; a line start
    std::optional<std::size_t> resumeFrom;
    for (;;) {
        if (poller.Stopped()) {
            edits.stopped = true;
            break;
        }
        bool found = false;
        std::size_t end;
        if (matcher.Matched() == 0) {  // only a line equal to the first can start a block
            const std::size_t hit = first.FindIn(text, from);
            if (hit == std::string_view::npos) break;
            from = LineStartBefore(text, hit, from);
            end = LineEndOf(text, hit + search[0].size());
            if (from != hit || end != hit + search[0].size()) {  // it only holds the first
                if (end == text.size()) break;
                from = end + 2;
                continue;
            }
            matcher.TakeFirstLine();
            starts[taken++ & ringMask] = from;
        } else {
            end = LineEndOf(text, from);
            starts[taken++ & ringMask] = from;
            found = matcher.Feed(std::string_view(text.data() + from, end - from));
        }
        if (end == text.size()) {  // a block that may reach the text's end: its own rules
            const std::size_t open = found ? n : matcher.Matched();
            if (open > 0) resumeFrom = starts[(taken - open) & ringMask];
            break;
        }
        from = end + 2;
        if (!found) continue;
        const std::size_t start = starts[(taken - n) & ringMask];
        ++edits.replaced;
        keptBreaks += KeepBaseLines(text, kept, start, edits.replaced > 1) + n;
        if (withLines > 0) {
            const Piece piece = MakePiece(with, {}, {}, withLines - 1);
            PushFront(piece);
            frontSegments_ += piece.Segments();
        }
        dirty_ = true;
        kept = from;
        matcher.Reset();
        taken = 0;
        if (withLines == 0) {  // the line after the removed block starts none
            const std::size_t lineEnd = LineEndOf(text, from);
            if (lineEnd == text.size()) break;
            from = lineEnd + 2;
        }
    }
    if (resumeFrom) {
        edits.resumeAt = frontSegments_ +
                         static_cast<Index>(CountLineFeeds(text.substr(kept, *resumeFrom - kept)));
    }
    KeepRest(text, kept, textBreaks - keptBreaks);
    return edits;
}

}  // namespace skorvane
