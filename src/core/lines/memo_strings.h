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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lines/text_file.h"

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

    // The index of the first line at or after `from` whose text contains `needle`, or -1.
    // An empty needle is found nowhere.
    Index IndexOfLineContaining(std::string_view needle, Index from) const;

    // Loads the file, its line breaks converted to CR LF. Returns false, leaving the text as
    // it was, when the file holds a NUL byte (a text box cannot hold one).
    // Throws EFOpenError, EReadError, EInvalidOperation.
    bool LoadFromFile(const std::string& path);
    // Writes the whole text over the file, exactly as it stands. Throws EFCreateError,
    // EWriteError. With a batch, the new content may wait in it until it is flushed.
    void SaveToFile(const std::string& path, SaveBatch* batch = nullptr) const;
    // The identity of the file last loaded, while the text came from it.
    std::optional<FileStamp> LoadedStamp() const {
        return loadedFrom_ ? std::optional(loadedFrom_->stamp) : std::nullopt;
    }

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
    struct LoadedFrom {
        std::string path;
        FileStamp stamp;
        bool textIsFileBytes;  // no break needed converting
    };

    Index LastSegment() const { return frontSegments_ + backSegments_ - 1; }
    bool LastSegmentEmpty() const;
    Piece MakePiece(std::string_view s);
    void ResetTo(std::string_view text, std::size_t breaks);
    // The whole text, with its number of CR LF pairs.
    void SetBase(ByteBuffer text, std::size_t breaks);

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

    bool dirty_ = false;  // changed since the last load or SetText
    std::optional<LoadedFrom> loadedFrom_;
};

}  // namespace skorvane
