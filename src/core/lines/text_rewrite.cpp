// The line list's rebuild in one pass: the text read as one run of bytes, its new pieces made
// as the replacements come, left to right.

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/lines/break_conversion.h"
#include "core/lines/memo_strings.h"
#include "core/lines/text_search.h"

namespace skorvane {
namespace {

// Where every LF stands in a CR LF pair, the pairs are counted faster by their LFs.
std::size_t CountLineFeeds(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

void TMemoStrings::Rewrite(const std::function<void(Rewriter&)>& edit) {
    const bool onlyPairedBreaks = Flatten();
    Rewriter rewriter(*this, onlyPairedBreaks);
    try {
        edit(rewriter);
    } catch (...) {
        rewriter.Finish();
        throw;
    }
    rewriter.Finish();
}

bool TMemoStrings::Flatten() {
    if (front_.empty() && back_.size() == 1)
        return dirty_ ? ScanText(back_.back().View()).onlyCrLfBreaks : onlyPairedBreaks_;
    const std::string text = Text();
    const Piece whole = MakePiece(text, {}, {}, CountCrLf(text));
    front_.clear();
    back_.assign(1, whole);
    frontSegments_ = 0;
    backSegments_ = whole.Segments();
    return ScanText(text).onlyCrLfBreaks;
}

TMemoStrings::Piece TMemoStrings::TakeWhole() {
    const Piece whole = back_.back();
    back_.clear();
    backSegments_ = 0;
    return whole;
}

std::size_t TMemoStrings::KeepBaseLines(std::string_view text, std::size_t from, std::size_t to,
                                        bool afterEdit, bool onlyPairedBreaks) {
    if (to <= from) return 0;
    const std::string_view lines = text.substr(from, to - 2 - from);
    const std::size_t breaks = onlyPairedBreaks ? CountLineFeeds(lines) : CountCrLf(lines);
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

TMemoStrings::Rewriter::Rewriter(TMemoStrings& lines, bool onlyPairedBreaks)
    : lines_(lines),
      whole_(lines.TakeWhole()),
      text_(whole_.View()),
      onlyPairedBreaks_(onlyPairedBreaks) {}

std::size_t TMemoStrings::Rewriter::CountBreaks(std::string_view base) const {
    return onlyPairedBreaks_ ? CountLineFeeds(base) : CountCrLf(base);
}

std::size_t TMemoStrings::Rewriter::OpenLineEnd() const {
    if (lineEndKnown_) return lineEnd_;
    const std::size_t end = FindCrLf(text_, cursor_);
    return end == std::string_view::npos ? text_.size() : end;
}

void TMemoStrings::Rewriter::Replace(std::size_t begin, std::size_t end, std::string_view with,
                                     const Known& known) {
    if (editing_) {
        const std::size_t open = OpenLineEnd();
        // A range that begins between the CR and the LF that end the line still cuts it.
        if (begin > open + 1 && !CarryOn(open, begin)) CloseEdited(open);
    }
    if (!editing_) {
        const std::size_t lineStart = LineStartBefore(text_, begin, kept_);
        KeepUpTo(lineStart);
        editing_ = true;
        cursor_ = lineStart;
        lineStart_ = lineStart;
        lineStartInPiece_ = 0;
        carriedBreaks_ = carriedBaseBreaks_ = 0;
        pieceStart_ = lines_.arenaNext_;
        pieceSize_ = 0;
    }
    Append(text_.substr(cursor_, begin - cursor_));
    Append(with);
    // Breaks change where the replacement brings some or where the range takes one in,
    // even half of one; elsewhere (the common case) the piece's lines are counted without
    // looking at its bytes again.
    const std::string_view taken = text_.substr(begin, end - begin);
    const bool counted =
        known.takenBreaks != std::string_view::npos && known.withBreaks != std::string_view::npos;
    assert(!counted ||
           (CountCrLf(taken) == known.takenBreaks && CountCrLf(with) == known.withBreaks));
    const bool moves = counted ? known.takenBreaks > 0 || known.withBreaks > 0
                               : HasCrOrLf(with) || HasCrOrLf(taken);
    if (!onlyPairedBreaks_ || moves || CutsPair(begin) || CutsPair(end)) {
        CountMovedBreaks(taken, with, known);
    }
    cursor_ = end;
    lineEndKnown_ = known.lineEnd != std::string_view::npos;
    lineEnd_ = known.lineEnd;
    edited_ = true;
    lines_.dirty_ = true;
}

// Where no pair of CR LF is split or made at the edges of what is taken out and brought in,
// the pairs of the two are those the line loses and gains; else the piece's line is counted
// again when it closes.
void TMemoStrings::Rewriter::CountMovedBreaks(std::string_view taken, std::string_view with,
                                              const Known& known) {
    const auto splitsPair = [](std::string_view bytes) {
        return !bytes.empty() && (bytes.front() == '\n' || bytes.back() == '\r');
    };
    if (!editedBreaks_) {
        editedBreaks_ = true;
        movedCounted_ = true;
        lostBreaks_ = gainedBreaks_ = 0;
    }
    if (!onlyPairedBreaks_ || CutsPair(static_cast<std::size_t>(taken.data() - text_.data())) ||
        CutsPair(static_cast<std::size_t>(taken.data() - text_.data()) + taken.size())) {
        movedCounted_ = false;
    }
    if (!movedCounted_) return;
    if (known.takenBreaks != std::string_view::npos && known.withBreaks != std::string_view::npos) {
        lostBreaks_ += known.takenBreaks;
        gainedBreaks_ += known.withBreaks;
        return;
    }
    if (splitsPair(taken) || splitsPair(with)) {
        movedCounted_ = false;
        return;
    }
    lostBreaks_ += CountCrLf(taken);
    gainedBreaks_ += CountCrLf(with);
}

bool TMemoStrings::Rewriter::CutsPair(std::size_t at) const {
    return at > 0 && at < text_.size() && text_[at - 1] == '\r' && text_[at] == '\n';
}

// A few short lines between two edits go on in the piece, as they would go into the arena
// anyway: densely edited text makes one piece, not one for each line. Only where the
// breaks that moved in the open line are counted and need no kind (so that every carried
// break keeps its kind; then only paired breaks stand in the text), and up to a size that
// keeps the piece's moves to a new arena block cheap.
bool TMemoStrings::Rewriter::CarryOn(std::size_t open, std::size_t begin) {
    constexpr std::size_t kMostCarried = 64 * 1024;
    constexpr std::size_t kMostGap = 512;
    if (editedBreaks_ && (!movedCounted_ || lines_.kept_)) return false;
    if (pieceSize_ > kMostCarried || begin - open > kMostGap) return false;
    // The break that ends the open line, and one for each line between; none between where
    // the range begins on the next line.
    std::size_t breaks = 1, lineStart = begin;
    if (begin != open + 2 || text_[open + 1] != '\n') {
        const LineFeeds feeds = LineFeedsIn(text_.substr(open + 1, begin - open - 1));
        breaks = feeds.count;
        lineStart = feeds.count > 0 ? open + 1 + feeds.afterLast : open;
        if (!IsShortGap(breaks - 1, begin - open)) return false;
    }
    if (editedBreaks_) {
        carriedBreaks_ += gainedBreaks_;
        carriedBaseBreaks_ += lostBreaks_;
        editedBreaks_ = false;
    }
    carriedBreaks_ += breaks;
    carriedBaseBreaks_ += breaks;
    lineStart_ = lineStart;
    lineStartInPiece_ = pieceSize_ + (lineStart - cursor_);
    return true;
}

// The piece is made at the arena's next free byte, with room kept for the CR LF that
// follows every piece there.
void TMemoStrings::Rewriter::Append(std::string_view bytes) {
    if (pieceSize_ + bytes.size() + 2 > lines_.arenaLeft_) {
        // The piece outgrows its block: it moves on to a new one, whole.
        const char* const partial = pieceStart_;
        lines_.GrowArena(2 * (pieceSize_ + bytes.size() + 2));
        if (pieceSize_ > 0) std::memcpy(lines_.arenaNext_, partial, pieceSize_);
        pieceStart_ = lines_.arenaNext_;
    }
    if (!bytes.empty()) std::memcpy(pieceStart_ + pieceSize_, bytes.data(), bytes.size());
    pieceSize_ += bytes.size();
}

// The edited lines, up to the end of the line that holds the last replacement, become a
// piece; the breaks they brought in take the break that ends that line (or the one before
// it, at the text's end), as a put of those lines would give them.
void TMemoStrings::Rewriter::CloseEdited(std::size_t lineEnd) {
    Append(text_.substr(cursor_, lineEnd - cursor_));
    std::memcpy(pieceStart_ + pieceSize_, kCrLf.data(), 2);
    const std::string_view made(pieceStart_, pieceSize_);
    // Breaks moved only in the piece's last line (as the text had it), if at all.
    std::size_t oldBreaks = 0, newBreaks = 0;
    if (editedBreaks_ && movedCounted_) {
        oldBreaks = lostBreaks_;
        newBreaks = gainedBreaks_;
    } else if (editedBreaks_) {
        oldBreaks = CountBreaks(text_.substr(lineStart_, lineEnd - lineStart_));
        newBreaks = CountCrLf(made.substr(lineStartInPiece_));
    }
    lines_.arenaNext_ += pieceSize_ + 2;
    lines_.arenaLeft_ -= pieceSize_ + 2;
    const bool last = lineEnd == text_.size();
    if (lines_.kept_ && (oldBreaks > 0 || newBreaks > 0)) {
        const auto at = static_cast<std::size_t>(lines_.frontSegments_) + carriedBreaks_;
        const std::size_t through = at + oldBreaks;
        const KeptBreaks::Kind kind =
            lines_.kept_->At(last ? std::max<std::size_t>(through, 1) - 1 : through);
        for (std::size_t k = 0; k < oldBreaks; ++k) lines_.kept_->Erase(at);
        lines_.kept_->Insert(at, newBreaks, kind);
    }
    const Piece piece{pieceStart_, pieceSize_, carriedBreaks_ + newBreaks};
    if (last) {
        // The changed last line closes the text; no piece after it.
        const bool wasLine = whole_.size > LineStartBefore(text_, text_.size(), lineStart_);
        lines_.back_.push_back(piece);
        lines_.backSegments_ = piece.Segments();
        lines_.lastLineEmptied_ = lines_.LastSegmentEmpty() && (wasLine || lines_.lastLineEmptied_);
        kept_ = text_.size();
    } else {
        lines_.PushFront(piece);
        lines_.frontSegments_ += piece.Segments();
        kept_ = lineEnd + 2;
    }
    keptBreaks_ += carriedBaseBreaks_ + oldBreaks + (last ? 0 : 1);
    editing_ = false;
    editedBreaks_ = false;
}

void TMemoStrings::Rewriter::KeepUpTo(std::size_t lineStart) {
    keptBreaks_ += lines_.KeepBaseLines(text_, kept_, lineStart, edited_, onlyPairedBreaks_);
    kept_ = std::max(kept_, lineStart);
}

TMemoStrings::Index TMemoStrings::Rewriter::LineIndexOf(std::size_t lineStart) {
    if (editing_) CloseEdited(OpenLineEnd());
    return lines_.frontSegments_ +
           static_cast<Index>(CountBreaks(text_.substr(kept_, lineStart - kept_)));
}

void TMemoStrings::Rewriter::Finish() {
    if (editing_) CloseEdited(OpenLineEnd());
    if (kept_ < text_.size() || lines_.back_.empty()) {
        lines_.KeepRest(text_, kept_, whole_.breaks - keptBreaks_);
    }
}

}  // namespace skorvane
