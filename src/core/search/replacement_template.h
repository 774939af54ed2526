#pragma once
// What replaces a match of a pattern: the replacement text with its references to groups and
// its escapes, as Perl's s/// reads them.
//
// $0 and $& the whole match, $1..$99 and ${N} a group by number, ${name} by name, $$ a "$";
// \n a line break (CR LF in the working text), \t a tab, \\ and \$ themselves; \U and \L
// upper or lower case up to \E, \u and \l the next character alone. Any other "$" or "\"
// stands for itself.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/compiled_pattern.h"

namespace skorvane {

class ReplacementTemplate {
  public:
    // `text`: the replacement's lines joined by CR LF. Throws EInvalidOperation for a group
    // that `pattern` does not have.
    ReplacementTemplate(std::string_view text, const CompiledPattern& pattern);

    // The bytes of group n in the working text; nothing where it took no part in the match.
    using GroupBytes = std::function<std::optional<std::string_view>(std::uint32_t)>;
    // What replaces a match, into `out`.
    void Expand(const GroupBytes& group, std::string& out) const;
    // The replacement as it is, where it refers to nothing and changes no case.
    const std::string* Fixed() const { return fixed_ ? &parts_.front().text : nullptr; }

  private:
    enum class Kind : std::uint8_t { kText, kGroup, kUpper, kLower, kEnd, kUpperNext, kLowerNext };
    struct Part {
        Kind kind;
        std::string text;                   // kText
        std::vector<std::uint32_t> groups;  // kGroup: the first that took part
    };
    void Parse(std::string_view text, const CompiledPattern& pattern);
    void AddText(std::string_view bytes);
    void AddGroup(std::string_view written, std::vector<std::uint32_t> groups,
                  const CompiledPattern& pattern);

    std::vector<Part> parts_;
    bool utf_ = true;
    bool fixed_ = false;
};

}  // namespace skorvane
