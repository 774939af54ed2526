#pragma once
// Occurrences of one text inside the lines of a working text.

#include <cstddef>
#include <string_view>

#include "core/lines/text_search.h"
#include "core/search/occurrence_finder.h"

namespace skorvane {

// The bytes as typed. An empty needle is found nowhere.
class LineOccurrences : public OccurrenceFinder {
  public:
    // `needle` is held by the caller; `counts`, where given, takes the occurrences that count.
    LineOccurrences(std::string_view needle, OccurrenceTest counts);
    Occurrence Find(std::string_view text, std::size_t from) const override;
    Occurrence FindInLine(std::string_view line) const override;

  private:
    std::size_t Size() const { return pattern_.Bytes().size(); }
    Occurrence At(std::size_t at) const {
        if (at == std::string_view::npos) return {};
        return {at, at + Size()};
    }

    BytePattern pattern_;
    OccurrenceTest counts_;
    bool mayTakeInBreak_;  // the needle holds a CR or LF
};

// The end of the line that holds `at`: the offset of its CR LF, or the text's size.
std::size_t LineEndAt(std::string_view text, std::size_t at);
// The start of the line after the one that holds `at`, or the text's size.
std::size_t NextLineStart(std::string_view text, std::size_t at);

}  // namespace skorvane
