#pragma once
// The line breaks a file was read with, one for each CR LF of its working text, kept in
// step with the edits of that text, so that the file can be written back with every line's
// own break.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace skorvane {

// How a run writes line breaks: every break CR LF, or every line's own.
enum class BreakMode { kCrLf, kKeep };

class KeptBreaks {
  public:
    enum class Kind : std::uint8_t { kCrLf, kLf, kCr };
    static std::string_view Bytes(Kind kind);

    // The breaks of a file's bytes as read, in the order the conversion to CR LF meets them
    // (CR LF, a lone CR, a lone LF). A file without any break takes LF for the breaks that
    // a replacement brings in.
    static KeptBreaks Of(std::string_view bytes, bool onlyCrLfBreaks);

    // One kind for every break: no list is kept.
    bool Uniform() const { return !mixed_; }
    Kind UniformKind() const { return uniform_; }
    bool EndedWithBreak() const { return endedWithBreak_; }

    // Break i, counted from 0 in the text as it now stands.
    Kind At(std::size_t i) const;
    void Insert(std::size_t at, std::size_t count, Kind kind);
    void Erase(std::size_t at);
    // The bytes the breaks [0, count) take together.
    std::size_t BytesOfFirst(std::size_t count) const;

  private:
    void MoveGapTo(std::size_t at) const;

    Kind uniform_ = Kind::kLf;
    bool mixed_ = false;
    bool endedWithBreak_ = false;
    // A mixed file's breaks as a gap buffer: edits go from the first line to the last.
    mutable std::vector<Kind> front_;
    mutable std::vector<Kind> back_;  // the nearest last
};

}  // namespace skorvane
