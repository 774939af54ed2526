// The line list's rebuild in one pass: the text read as one run of bytes, its new pieces made
// as the replacements come, left to right.

#include <algorithm>
#include <cstring>

#include "core/lines/break_conversion.h"
#include "core/lines/memo_strings.h"
#include "core/lines/text_search.h"

namespace skorvane {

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
                                        bool afterEdit) {
    if (to <= from) return 0;
    const std::string_view lines = text.substr(from, to - 2 - from);
    const std::size_t breaks = CountCrLf(lines);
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

std::size_t TMemoStrings::Rewriter::OpenLineEnd() const {
    if (lineEndKnown_) return lineEnd_;
    const std::size_t end = FindCrLf(text_, cursor_);
    return end == std::string_view::npos ? text_.size() : end;
}

void TMemoStrings::Rewriter::Replace(std::size_t begin, std::size_t end, std::string_view with,
                                     std::size_t lineEnd) {
    if (editing_) {
        const std::size_t open = OpenLineEnd();
        if (begin > open) CloseEdited(open);
    }
    if (!editing_) {
        const std::size_t lineStart = LineStartBefore(text_, begin, kept_);
        KeepUpTo(lineStart);
        editing_ = true;
        cursor_ = lineStart;
        pieceStart_ = lines_.arenaNext_;
        pieceSize_ = 0;
    }
    Append(text_.substr(cursor_, begin - cursor_));
    Append(with);
    // Breaks change where the replacement brings some or where the range takes one in,
    // even half of one; elsewhere (the common case) the piece's lines are counted without
    // looking at its bytes again.
    const std::string_view taken = text_.substr(begin, end - begin);
    editedBreaks_ = editedBreaks_ || !onlyPairedBreaks_ || HasCrOrLf(with) || HasCrOrLf(taken);
    cursor_ = end;
    lineEndKnown_ = lineEnd != std::string_view::npos;
    lineEnd_ = lineEnd;
    edited_ = true;
    lines_.dirty_ = true;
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
    const std::size_t lineStart = kept_;
    const std::size_t oldBreaks =
        editedBreaks_ ? CountCrLf(text_.substr(lineStart, lineEnd - lineStart)) : 0;
    const std::size_t newBreaks = editedBreaks_ ? CountCrLf(made) : 0;
    lines_.arenaNext_ += pieceSize_ + 2;
    lines_.arenaLeft_ -= pieceSize_ + 2;
    const bool last = lineEnd == text_.size();
    if (lines_.kept_ && (oldBreaks > 0 || newBreaks > 0)) {
        const auto at = static_cast<std::size_t>(lines_.frontSegments_);
        const std::size_t through = at + oldBreaks;
        const KeptBreaks::Kind kind =
            lines_.kept_->At(last ? std::max<std::size_t>(through, 1) - 1 : through);
        for (std::size_t k = 0; k < oldBreaks; ++k) lines_.kept_->Erase(at);
        lines_.kept_->Insert(at, newBreaks, kind);
    }
    const Piece piece{pieceStart_, pieceSize_, newBreaks};
    if (last) {
        // The changed last line closes the text; no piece after it.
        const bool wasLine = whole_.size > LineStartBefore(text_, text_.size(), lineStart);
        lines_.back_.push_back(piece);
        lines_.backSegments_ = piece.Segments();
        lines_.lastLineEmptied_ = lines_.LastSegmentEmpty() && (wasLine || lines_.lastLineEmptied_);
        kept_ = text_.size();
    } else {
        lines_.PushFront(piece);
        lines_.frontSegments_ += piece.Segments();
        kept_ = lineEnd + 2;
    }
    keptBreaks_ += oldBreaks + (last ? 0 : 1);
    editing_ = false;
    editedBreaks_ = false;
}

void TMemoStrings::Rewriter::KeepUpTo(std::size_t lineStart) {
    keptBreaks_ += lines_.KeepBaseLines(text_, kept_, lineStart, edited_);
    kept_ = std::max(kept_, lineStart);
}

TMemoStrings::Index TMemoStrings::Rewriter::LineIndexOf(std::size_t lineStart) {
    if (editing_) CloseEdited(OpenLineEnd());
    return lines_.frontSegments_ +
           static_cast<Index>(CountCrLf(text_.substr(kept_, lineStart - kept_)));
}

void TMemoStrings::Rewriter::Finish() {
    if (editing_) CloseEdited(OpenLineEnd());
    if (kept_ < text_.size() || lines_.back_.empty()) {
        lines_.KeepRest(text_, kept_, whole_.breaks - keptBreaks_);
    }
}

}  // namespace skorvane
