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

    // What ReplaceFirstInEachLine did.
    struct LineEdits {
        std::size_t replaced = 0;
        bool stopped = false;
    };
    // In a text as loaded or set (no edit since), replaces the first occurrence of the
    // pattern in every line by `with`, a text of one line. One pass over the bytes that
    // builds the pieces as it goes, instead of a search, a split and an edit a line.
    // Nothing, having changed nothing, where the text was edited, may hold a CR or LF outside
    // a CR LF pair, the pattern holds CR or LF, or `with` holds CR LF: the caller then goes
    // line by line. `stop`, where given, is asked now and then; when it says so, the text is
    // left with the replacements made so far. Where `counts` is given, only the occurrences
    // it takes are replaced (the first of them in each line), in a search as linear as the
    // one for all.
    std::optional<LineEdits> ReplaceFirstInEachLine(const BytePattern& pattern,
                                                    std::string_view with,
                                                    const std::function<bool()>& stop,
                                                    const OccurrenceTest& counts = {});

    // What ReplaceLineBlocks did, and the line to go on from line by line (-1: none).
    struct BlockEdits {
        std::size_t replaced = 0;
        bool stopped = false;
        Index resumeAt = -1;
    };
    // In a text as loaded or set (no edit since), replaces, left to right, every run of whole
    // lines equal to `search` (two lines or more, any of them empty; none past the text's
    // last line) by `with`, `withLines` lines joined by CR LF; the line after a block can
    // start the next. One pass over the bytes, as above. Only where no line of the
    // replacement holds the first search line (is empty, for an empty one), so that what it
    // brings in starts no block and every block lies in the text's own lines. A block that
    // ends with an unterminated last line is left to the caller, who goes on line by line
    // from `resumeAt`. Nothing, having changed nothing, where the text was edited, may hold
    // a CR or LF outside a pair, or a block line holds CR or LF.
    std::optional<BlockEdits> ReplaceLineBlocks(const std::vector<std::string>& search,
                                                std::string_view with, std::size_t withLines,
                                                const std::function<bool()>& stop);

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
    // Whether the text stands as loaded or set, one piece with CR and LF only in pairs: what
    // the one-pass edits need.
    bool AsLoaded() const;
    // That one piece, taken out: the list is empty until the edit has built it anew.
    Piece TakeWhole();
    // Puts the unchanged lines [from, to) of the base before the gap (`to` - 2 is the end of
    // the last of them); a few short ones after an edit are copied into the arena. Returns
    // the breaks that end them.
    std::size_t KeepBaseLines(std::string_view text, std::size_t from, std::size_t to,
                              bool afterEdit);
    // The base from `from` on, which holds `breaks` breaks, as the piece after the gap.
    void KeepRest(std::string_view text, std::size_t from, std::size_t breaks);
    // A piece of the three parts in a row, which hold `breaks` CR LF pairs together.
    Piece MakePiece(std::string_view a, std::string_view b, std::string_view c, std::size_t breaks);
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

}  // namespace skorvane
