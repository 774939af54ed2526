#pragma once
// Occurrences of one text inside the lines of a working text.

#include <cstddef>
#include <string_view>

#include "core/lines/text_search.h"

namespace skorvane {

class LineOccurrences {
  public:
    // `needle` is held by the caller; `counts`, where given, takes the occurrences that count.
    LineOccurrences(std::string_view needle, OccurrenceTest counts);
    std::size_t Size() const { return pattern_.Bytes().size(); }
    bool MayTakeInBreak() const { return mayTakeInBreak_; }
    // The first occurrence at or after `from` that counts and lies inside one line (takes
    // in no byte of a CR LF), or npos. An empty needle is found nowhere.
    std::size_t Find(std::string_view text, std::size_t from) const;
    // The same inside one line on its own.
    std::size_t FindInLine(std::string_view line) const;

  private:
    BytePattern pattern_;
    OccurrenceTest counts_;
    bool mayTakeInBreak_;  // the needle holds a CR or LF
};

// The end of the line that holds `at`: the offset of its CR LF, or the text's size.
std::size_t LineEndAt(std::string_view text, std::size_t at);
// The start of the line after the one that holds `at`, or the text's size.
std::size_t NextLineStart(std::string_view text, std::size_t at);

}  // namespace skorvane
