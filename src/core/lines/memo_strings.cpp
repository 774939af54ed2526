#include "core/lines/memo_strings.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/errors.h"
#include "core/lines/break_conversion.h"
#include "core/lines/stop_poller.h"
#include "core/lines/text_search.h"

namespace skorvane {
namespace {

// The arena's first block: small, as most texts edited are (a line list is made for every
// file a run reads); each block after it twice the one before, up to 32 MB.
constexpr std::size_t kFirstArenaBlock = 64 << 10;
constexpr std::size_t kLargestArenaBlock = 32 << 20;

// Offset of the first byte of segment `segment` in a piece's bytes, which hold `breaks`
// CR LF pairs. Counted from the nearer end, so that a step back into a long piece costs
// only the lines stepped over.
std::size_t SegmentOffset(std::string_view bytes, std::size_t segment, std::size_t breaks) {
    if (segment <= breaks / 2) {
        std::size_t offset = 0;
        for (std::size_t s = 0; s < segment; ++s) offset = FindCrLf(bytes, offset) + 2;
        return offset;
    }
    // Segment s (s >= 1) starts just past the s-th break; walk back from the last one.
    std::size_t start = bytes.size();
    for (std::size_t s = breaks; s >= segment; --s) {
        start = LineStartBefore(bytes, start);
        if (s == segment) break;
        start -= 2;  // before that break, to find the one before it
    }
    return start;
}

}  // namespace

TMemoStrings::TMemoStrings() {
    ResetTo({}, 0);
}

void TMemoStrings::ResetTo(std::string_view text, std::size_t breaks) {
    front_.clear();
    back_.clear();
    back_.push_back(Piece{text.data(), text.size(), breaks});
    frontSegments_ = 0;
    backSegments_ = back_.back().Segments();
    dirty_ = false;
}

void TMemoStrings::SetText(std::string text) {
    kept_.reset();
    SetBase(ByteBuffer::CopyOf(text), CountCrLf(text), ScanText(text).onlyCrLfBreaks);
}

void TMemoStrings::SetLoaded(ByteBuffer text, std::size_t breaks, std::optional<KeptBreaks> kept) {
    kept_ = std::move(kept);
    SetBase(std::move(text), breaks, true);
}

void TMemoStrings::SetBase(ByteBuffer text, std::size_t breaks, bool onlyPairedBreaks) {
    arena_.clear();
    arenaNext_ = nullptr;
    arenaLeft_ = 0;
    base_ = std::move(text);
    ResetTo(base_, breaks);
    onlyPairedBreaks_ = onlyPairedBreaks;
    lastLineEmptied_ = false;
}

// An edit's bytes go into the arena followed by CR LF, so that pieces made one after the
// other lie there as they stand in the text and can be joined into one.
TMemoStrings::Piece TMemoStrings::MakePiece(std::string_view s) {
    return MakePiece(s, {}, {}, CountCrLf(s));
}

TMemoStrings::Piece TMemoStrings::MakePiece(std::string_view a, std::string_view b,
                                            std::string_view c, std::size_t breaks) {
    const std::size_t size = a.size() + b.size() + c.size();
    if (size + 2 > arenaLeft_) GrowArena(size + 2);
    char* at = arenaNext_;
    char* out = at;
    for (const std::string_view part : {a, b, c}) {
        if (!part.empty()) std::memcpy(out, part.data(), part.size());
        out += part.size();
    }
    std::memcpy(out, kCrLf.data(), 2);
    arenaNext_ += size + 2;
    arenaLeft_ -= size + 2;
    return Piece{at, size, breaks};
}

void TMemoStrings::GrowArena(std::size_t bytes) {
    // Few blocks where much is edited.
    const std::size_t grown =
        std::min(kFirstArenaBlock << std::min<std::size_t>(arena_.size(), 16), kLargestArenaBlock);
    const std::size_t block = std::max(bytes, grown);
    arena_.push_back(std::unique_ptr<char[]>(new char[block]));  // not zero-filled
    arenaNext_ = arena_.back().get();
    arenaLeft_ = block;
    PreferHugePages(arenaNext_, block);
}

// Whether the CR LF that joins the piece to the next one stands right after its bytes, in
// the same buffer: pieces of the loaded text (but the last) and every piece of the arena.
bool TMemoStrings::FollowedByCrLf(const Piece& p) const {
    const auto start = reinterpret_cast<std::uintptr_t>(base_.data());
    const auto at = reinterpret_cast<std::uintptr_t>(p.data);
    if (at >= start && at <= start + base_.size()) return at + p.size + 2 <= start + base_.size();
    return true;  // the arena
}

// Puts a piece just before the gap, joined to the piece there where its bytes follow that
// one's bytes and break in memory: a run of edited lines, or of untouched ones, stays one
// piece, however many lines it has.
void TMemoStrings::PushFront(const Piece& piece) const {
    if (!front_.empty()) {
        Piece& last = front_.back();
        if (last.data + last.size + 2 == piece.data && FollowedByCrLf(last)) {
            last.size += 2 + piece.size;
            last.breaks += 1 + piece.breaks;
            return;
        }
    }
    front_.push_back(piece);
}

bool TMemoStrings::LastSegmentEmpty() const {
    const Piece& last = back_.empty() ? front_.back() : back_.front();
    if (last.breaks == 0) return last.size == 0;
    return last.View().ends_with(kCrLf);
}

TMemoStrings::Index TMemoStrings::Count() const {
    return LastSegment() + (LastSegmentEmpty() ? 0 : 1);
}

// Afterwards the nearest piece after the gap holds `segment` (0 <= segment <= last).
void TMemoStrings::MoveGapTo(Index segment) const {
    while (frontSegments_ > segment) {
        back_.push_back(front_.back());
        front_.pop_back();
        frontSegments_ -= back_.back().Segments();
        backSegments_ += back_.back().Segments();
    }
    while (frontSegments_ + back_.back().Segments() <= segment) {
        const Piece moved = back_.back();
        back_.pop_back();
        PushFront(moved);
        frontSegments_ += moved.Segments();
        backSegments_ -= moved.Segments();
    }
}

void TMemoStrings::MoveGapToEnd() const {
    while (!back_.empty()) {
        front_.push_back(back_.back());
        back_.pop_back();
    }
    frontSegments_ += backSegments_;
    backSegments_ = 0;
}

// Moves the first `segmentsBefore` segments of the nearest piece after the gap, which end
// at `offset` - 2, into a piece of their own before the gap.
void TMemoStrings::SplitTopAt(std::size_t offset, std::size_t segmentsBefore) const {
    if (segmentsBefore == 0) return;
    Piece& top = back_.back();
    PushFront(Piece{top.data, offset - 2, segmentsBefore - 1});
    top = Piece{top.data + offset, top.size - offset, top.breaks - segmentsBefore};
    frontSegments_ += static_cast<Index>(segmentsBefore);
    backSegments_ -= static_cast<Index>(segmentsBefore);
}

// Afterwards the gap stands just before `segment`.
void TMemoStrings::SplitBefore(Index segment) const {
    MoveGapTo(segment);
    const auto local = static_cast<std::size_t>(segment - frontSegments_);
    SplitTopAt(SegmentOffset(back_.back().View(), local, back_.back().breaks), local);
}

// Afterwards the nearest piece after the gap is `segment` alone.
void TMemoStrings::Isolate(Index segment) const {
    SplitBefore(segment);
    Piece top = back_.back();
    if (top.breaks == 0) return;
    const std::size_t end = FindCrLf(top.View());
    back_.back() = Piece{top.data + end + 2, top.size - end - 2, top.breaks - 1};
    back_.push_back(Piece{top.data, end, 0});
}

std::string_view TMemoStrings::Line(Index i) const {
    if (i < 0 || i > LastSegment()) return {};
    Isolate(i);
    return back_.back().View();
}

KeptBreaks::Kind TMemoStrings::KeptBreakAfter(Index i) const {
    const Index last = LastSegment();
    return kept_->At(static_cast<std::size_t>(i < last ? i : std::max<Index>(last - 1, 0)));
}

void TMemoStrings::Put(Index i, std::string_view s) {
    if (i < 0 || i > LastSegment()) return;
    Isolate(i);
    const bool last = i == LastSegment();
    const bool wasLine = back_.back().size != 0;
    const Piece piece = MakePiece(s);
    if (kept_) kept_->Insert(static_cast<std::size_t>(i), piece.breaks, KeptBreakAfter(i));
    back_.back() = piece;
    backSegments_ += static_cast<Index>(piece.breaks);
    dirty_ = true;
    // A last line put empty (or ending with a break) is a line emptied; one put with text
    // ends the text with that text.
    if (last) lastLineEmptied_ = LastSegmentEmpty() && (wasLine || lastLineEmptied_);
}

void TMemoStrings::Insert(Index i, std::string_view s) {
    if (i < 0) return;
    const Index last = LastSegment();
    if (i <= last) {
        SplitBefore(i);  // s and a break go in just before segment i
    } else if (i == last + 1 && !LastSegmentEmpty()) {
        MoveGapToEnd();  // a break and s go at the very end
        lastLineEmptied_ = false;
    } else {
        return;
    }
    const Piece piece = MakePiece(s);
    if (kept_) {
        const Index near = i > 0 ? i - 1 : i;
        kept_->Insert(static_cast<std::size_t>(std::min(i, last)), piece.breaks + 1,
                      insertedBreak_.value_or(KeptBreakAfter(near)));
    }
    PushFront(piece);
    frontSegments_ += piece.Segments();
    dirty_ = true;
}

void TMemoStrings::Delete(Index i) {
    const Index last = LastSegment();
    if (i < 0 || i > last) return;
    Isolate(i);
    if (i < last) {  // the segment and the break after it
        back_.pop_back();
        backSegments_ -= 1;
        if (kept_) kept_->Erase(static_cast<std::size_t>(i));
    } else if (back_.back().size != 0) {  // the last segment's bytes; the break before stays
        back_.back().size = 0;
        lastLineEmptied_ = false;  // but the line is gone, not emptied
    } else {
        return;
    }
    dirty_ = true;
}

void TMemoStrings::ReplaceLines(Index i, Index count, const std::vector<std::string>& lines) {
    if (i < 0 || i > LastSegment()) return;
    if (kept_) insertedBreak_ = KeptBreakAfter(std::clamp(i + count - 1, i, LastSegment()));
    for (Index k = 0; k < count; ++k) Delete(i);
    for (std::size_t c = 0; c < lines.size(); ++c) Insert(i + static_cast<Index>(c), lines[c]);
    insertedBreak_.reset();
}

TMemoStrings::Index TMemoStrings::IndexOfLineContaining(std::string_view needle, Index from) const {
    if (needle.empty()) return -1;
    from = std::max<Index>(from, 0);
    const Index count = Count();
    if (HasCrOrLf(needle)) {  // cannot use the piece search: a break could take part
        for (Index i = from; i < count; ++i) {
            if (Line(i).find(needle) != std::string_view::npos) return i;
        }
        return -1;
    }
    if (from >= count) return -1;
    SplitBefore(from);
    // Search piece by piece; a match holds no break, so it lies inside one segment.
    Index pieceFirst = frontSegments_;
    for (std::size_t k = back_.size(); k-- > 0;) {
        const Piece& piece = back_[k];
        const std::size_t offset = FindBytes(piece.View(), needle);
        if (offset == std::string_view::npos) {
            pieceFirst += piece.Segments();
            continue;
        }
        const std::size_t lineStart = LineStartBefore(piece.View(), offset);
        const std::size_t before = CountCrLf(piece.View().substr(0, lineStart));
        const Index line = pieceFirst + static_cast<Index>(before);
        // Leave the gap at the line found, so that reading it next costs only its own bytes.
        MoveGapTo(line);
        SplitTopAt(lineStart, before);
        return line;
    }
    return -1;
}

void TMemoStrings::ForEachRun(const std::function<void(std::string_view)>& take) const {
    const auto start = reinterpret_cast<std::uintptr_t>(base_.data());
    const auto end = start + base_.size();
    const auto inBase = [&](const Piece& p) {
        const auto at = reinterpret_cast<std::uintptr_t>(p.data);
        return at >= start && at + p.size + 2 <= end;
    };
    auto visit = [&](const Piece& p, bool last) {
        // A piece of the loaded bytes is followed there by the CR LF that joins it to the
        // next, so both go out as one run.
        if (!last && inBase(p)) {
            take({p.data, p.size + 2});
            return;
        }
        take(p.View());
        if (!last) take(kCrLf);
    };
    const std::size_t total = front_.size() + back_.size();
    std::size_t n = 0;
    for (const Piece& p : front_) visit(p, ++n == total);
    for (auto it = back_.rbegin(); it != back_.rend(); ++it) visit(*it, ++n == total);
}

std::size_t TMemoStrings::TextSize() const {
    std::size_t size = 0;
    for (const Piece& p : front_) size += p.size + 2;
    for (const Piece& p : back_) size += p.size + 2;
    return size - 2;  // no break after the last piece
}

std::string TMemoStrings::Text() const {
    std::string text;
    text.reserve(TextSize());
    ForEachRun([&](std::string_view run) { text.append(run); });
    return text;
}

bool TMemoStrings::TextIsAsSet() const {
    if (!dirty_) return true;
    if (TextSize() != base_.size()) return false;
    std::size_t at = 0;
    bool same = true;
    ForEachRun([&](std::string_view run) {
        same = same && std::memcmp(base_.data() + at, run.data(), run.size()) == 0;
        at += run.size();
    });
    return same;
}

}  // namespace skorvane
