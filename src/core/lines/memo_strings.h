#pragma once
// The line list of a multi-line text box: one text of bytes, seen as lines numbered from 0.
//
// The text is cut at every CR LF into segments; an empty last segment is no line. Every
// operation acts on the text exactly as a text edit would (see the .cpp for the rules at and
// beyond the ends). Positions out of range are ignored; get there gives the empty string.
//
// The text is held as a gap buffer of pieces: each piece is a run of one or more segments
// (a view into the loaded bytes, or into bytes that an edit brought in), and pieces are
// joined by an implicit CR LF. Edits near the previous one cost O(1) plus the bytes of the
// line touched, so a scan from the first line to the last is linear in the text's size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_buffer.h"
#include "core/lines/kept_breaks.h"
#include "core/lines/replacement_facts.h"
#include "core/lines/text_search.h"

namespace skorvane {

class TMemoStrings {
  public:
    using Index = std::int64_t;

    TMemoStrings();
    TMemoStrings(const TMemoStrings&) = delete;
    TMemoStrings& operator=(const TMemoStrings&) = delete;

    Index Count() const;
    std::string Get(Index i) const { return std::string(Line(i)); }
    // Line i as a view, valid until the next change of the text.
    std::string_view Line(Index i) const;
    void Put(Index i, std::string_view s);
    void Insert(Index i, std::string_view s);
    void Delete(Index i);
    // Lines [i, i + count) taken out and `lines` put in their place, as that many Delete(i)
    // and an Insert for each line would; with kept breaks, every line put in takes the
    // break of the last line taken out.
    void ReplaceLines(Index i, Index count, const std::vector<std::string>& lines);

    // The index of the first line at or after `from` whose text contains `needle`, or -1.
    // An empty needle is found nowhere.
    Index IndexOfLineContaining(std::string_view needle, Index from) const;

    // A rebuild of the whole text in one pass, left to right: the text as it stands is read
    // as one run of bytes (its lines joined by CR LF), and the new text is made of what is
    // kept of it and what replaces the rest. Edits near one another cost only their own
    // bytes, so a pass over the whole text is linear in its size, however many it makes.
    class Rewriter;
    // `edit` names the ranges to replace, in order; whatever it leaves is kept. However
    // `edit` ends (an exception included), the text is what the ranges named so far make it.
    void Rewrite(const std::function<void(Rewriter&)>& edit);

    // The text as a load gives it: bytes whose every CR and LF stands in one of their
    // `breaks` CR LF pairs, taken without a copy; with the file's own breaks where they are to
    // be kept, which then follow every edit (a line that an edit brings in takes the break
    // of the line it replaces).
    void SetLoaded(ByteBuffer text, std::size_t breaks,
                   std::optional<KeptBreaks> kept = std::nullopt);
    const KeptBreaks* Breaks() const { return kept_ ? &*kept_ : nullptr; }
    // The number of CR LF pairs in the text, and whether it ends with one.
    std::size_t BreakCount() const { return static_cast<std::size_t>(LastSegment()); }
    bool EndsWithBreak() const { return LastSegment() > 0 && LastSegmentEmpty(); }
    // Whether that final CR LF is the break of a line before a last line that a put emptied:
    // the text counts no line after it, but the file's last line is still there, empty and
    // without a break, so a file kept with its breaks keeps this one too. (A last line taken
    // out by a delete leaves its break standing in the text as well, but no line.)
    bool EndsWithEmptiedLine() const { return EndsWithBreak() && lastLineEmptied_; }
    // Whether the text is still exactly what was loaded or set, whatever edits came between.
    bool TextIsAsSet() const;

    // Where a replacement's edits stand close together, the few unchanged lines between two
    // of them are put back into the arena too, so that densely edited text stays few pieces:
    // at most 4 lines of at most 512 bytes in all.
    static bool IsShortGap(std::size_t lines, std::size_t bytes) {
        return lines <= 4 && bytes <= 512;
    }

    // The text as runs of bytes, in order, without building it.
    void ForEachRun(const std::function<void(std::string_view)>& take) const;
    std::size_t TextSize() const;
    std::string Text() const;
    void SetText(std::string text);

  private:
    struct Piece {
        const char* data;
        std::size_t size;
        std::size_t breaks;  // CR LF pairs inside the piece; it holds breaks + 1 segments
        Index Segments() const { return static_cast<Index>(breaks) + 1; }
        std::string_view View() const { return {data, size}; }
    };

    Index LastSegment() const { return frontSegments_ + backSegments_ - 1; }
    // The kept break that follows line i, or the one before it where i is the last line.
    KeptBreaks::Kind KeptBreakAfter(Index i) const;
    bool LastSegmentEmpty() const;
    bool FollowedByCrLf(const Piece& piece) const;
    void PushFront(const Piece& piece) const;
    Piece MakePiece(std::string_view s);
    // Makes the text one piece, if it is not; whether its CR and LF then stand only in pairs.
    bool Flatten();
    // That one piece, taken out: the list is empty until the edit has built it anew.
    Piece TakeWhole();
    // Puts the unchanged lines [from, to) of the base before the gap (`to` - 2 is the end of
    // the last of them); a few short ones after an edit are copied into the arena. Returns
    // the breaks that end them.
    std::size_t KeepBaseLines(std::string_view text, std::size_t from, std::size_t to,
                              bool afterEdit, bool onlyPairedBreaks);
    // The base from `from` on, which holds `breaks` breaks, as the piece after the gap.
    void KeepRest(std::string_view text, std::size_t from, std::size_t breaks);
    // A piece of the three parts in a row, which hold `breaks` CR LF pairs together.
    Piece MakePiece(std::string_view a, std::string_view b, std::string_view c, std::size_t breaks);
    // A new arena block that holds at least `bytes`.
    void GrowArena(std::size_t bytes);
    void ResetTo(std::string_view text, std::size_t breaks);
    // The whole text, with its number of CR LF pairs.
    void SetBase(ByteBuffer text, std::size_t breaks, bool onlyPairedBreaks);

    // Gap movements; `mutable` state, since reading a line may split a piece.
    void MoveGapTo(Index segment) const;
    void MoveGapToEnd() const;
    void SplitTopAt(std::size_t offset, std::size_t segmentsBefore) const;
    void SplitBefore(Index segment) const;
    void Isolate(Index segment) const;

    ByteBuffer base_;
    std::vector<std::unique_ptr<char[]>> arena_;
    char* arenaNext_ = nullptr;
    std::size_t arenaLeft_ = 0;

    mutable std::vector<Piece> front_;  // pieces before the gap, in order
    mutable std::vector<Piece> back_;   // pieces after the gap, the nearest last
    mutable Index frontSegments_ = 0;
    mutable Index backSegments_ = 0;

    bool dirty_ = false;             // changed since the last load or SetText
    bool lastLineEmptied_ = false;   // the empty last segment is a line that a put emptied
    bool onlyPairedBreaks_ = false;  // the base holds CR and LF only as CR LF pairs
    std::optional<KeptBreaks> kept_;
    std::optional<KeptBreaks::Kind> insertedBreak_;  // what ReplaceLines gives its lines
};

class TMemoStrings::Rewriter {
  public:
    Rewriter(const Rewriter&) = delete;
    Rewriter& operator=(const Rewriter&) = delete;

    // The text as it stood when the rewrite began; offsets below are into it.
    std::string_view Text() const { return text_; }
    using Known = ReplacementFacts;
    // The bytes [begin, end) replaced by `with`; `begin` is not before the end of the range
    // replaced before. Breaks that `with` brings in take the break of the line it ends in.
    void Replace(std::size_t begin, std::size_t end, std::string_view with, const Known& known);
    void Replace(std::size_t begin, std::size_t end, std::string_view with) {
        Replace(begin, end, with, Known{});
    }
    // The index, in the text being made, of the line that starts at `lineStart`, a line
    // start past the line of the last replacement.
    Index LineIndexOf(std::size_t lineStart);

  private:
    friend class TMemoStrings;
    Rewriter(TMemoStrings& lines, bool onlyPairedBreaks);
    void Finish();
    void Append(std::string_view bytes);
    void CloseEdited(std::size_t lineEnd);
    void KeepUpTo(std::size_t lineStart);
    void CountMovedBreaks(std::string_view taken, std::string_view with, const Known& known);
    // Whether offset `at` stands between the CR and the LF of a pair.
    bool CutsPair(std::size_t at) const;
    // Whether the piece open up to `open` (the end of its line) goes on over the lines up
    // to the one that holds `begin`, rather than being closed there.
    bool CarryOn(std::size_t open, std::size_t begin);
    // The CR LF pairs in bytes of the text as it stood.
    std::size_t CountBreaks(std::string_view base) const;
    // The end of the line of the edited piece that holds `cursor_`.
    std::size_t OpenLineEnd() const;

    TMemoStrings& lines_;
    Piece whole_;
    std::string_view text_;
    bool onlyPairedBreaks_;
    std::size_t kept_ = 0;        // the first byte not in a piece yet: a line start
    std::size_t keptBreaks_ = 0;  // the text's breaks before `kept_`
    bool editing_ = false;        // a piece of edited lines is being made from `kept_` on
    std::size_t cursor_ = 0;      // in it, the first byte not yet taken
    std::size_t lineEnd_ = 0;     // the end of its line that holds `cursor_`, where known
    bool lineEndKnown_ = false;
    // The piece's breaks before the line that holds `cursor_` (carried over short gaps
    // between edits), the text's breaks before it, and where that line starts in the text
    // and in the piece.
    std::size_t carriedBreaks_ = 0, carriedBaseBreaks_ = 0;
    std::size_t lineStart_ = 0;
    std::size_t lineStartInPiece_ = 0;
    bool editedBreaks_ = false;  // in that line, breaks may have been taken out or brought in
    bool movedCounted_ = false;  // and, where set, how many
    std::size_t lostBreaks_ = 0, gainedBreaks_ = 0;
    bool edited_ = false;         // any replacement made
    char* pieceStart_ = nullptr;  // the edited piece in the arena, so far
    std::size_t pieceSize_ = 0;
};

}  // namespace skorvane
