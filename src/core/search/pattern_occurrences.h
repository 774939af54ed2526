#pragma once
// Occurrences of a one-line search text found by a pattern made of it: in any case, or as a
// whole word.

#include <functional>
#include <memory>

#include "core/search/compiled_pattern.h"
#include "core/search/occurrence_finder.h"

namespace skorvane {

// Whether the occurrence [begin, end) of `text` counts.
using SpanTest = std::function<bool(std::string_view text, std::size_t begin, std::size_t end)>;

class PatternOccurrences : public OccurrenceFinder {
  public:
    // `pattern`: one that matches no line break and no empty text (made by EscapedLiteral
    // of a search text that is not empty).
    explicit PatternOccurrences(std::shared_ptr<const CompiledPattern> pattern,
                                SpanTest counts = {});
    Occurrence Find(std::string_view text, std::size_t from) const override;
    Occurrence FindInLine(std::string_view line) const override { return Find(line, 0); }

  private:
    std::shared_ptr<const CompiledPattern> pattern_;
    SpanTest counts_;
    mutable PatternSearch search_;
};

}  // namespace skorvane
