#pragma once
// The search by pattern: every match in the whole working text, left to right.

#include <memory>
#include <string>

#include "core/search/compiled_pattern.h"
#include "core/search/lf_text.h"
#include "core/search/matcher.h"
#include "core/search/occurrence_finder.h"
#include "core/search/replacement_template.h"

namespace skorvane {

// The matches of a pattern over the text as LfText gives it, none overlapping another, none
// in what a replacement brings in; an empty match next to the one before is passed over
// for the next character, as Perl's s///g does. Throws ESearchTooComplex where a search
// reaches its limits.
class RegexMatcher : public Matcher {
  public:
    // `withCase`, where given, changes the case of each replacement.
    RegexMatcher(std::shared_ptr<const CompiledPattern> pattern,
                 std::shared_ptr<const ReplacementTemplate> replacement,
                 ReplacementCase withCase = {});
    void Reset() override;
    std::optional<Match> Next(std::string_view text, std::size_t from, StopPoller& stop) override;

  private:
    // The next match in the LF text from `from`: the first that is not empty at `from`
    // where the match before ended there empty.
    bool FindFrom(std::size_t from);
    std::size_t AfterCharacter(std::size_t at) const;

    std::shared_ptr<const CompiledPattern> pattern_;
    std::shared_ptr<const ReplacementTemplate> replacement_;
    PatternSearch search_;
    LfText lf_;
    std::size_t emptyAt_ = std::string_view::npos;  // where the match before was empty
    ReplacementCase withCase_;
    std::string with_;
};

}  // namespace skorvane
