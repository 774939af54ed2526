#pragma once
// The case of what a match replaced, given to its replacement, as VS Code's "Preserve Case"
// gives it: the match all in upper case makes the replacement upper case, all in lower case
// lower case, a first letter in upper (lower) case makes the replacement's first letter so;
// where both are split by "-" (or else "_") into as many parts, each part by its own.
// Otherwise the replacement as typed.

#include <string>
#include <string_view>

namespace skorvane {

// `utf`: both texts in UTF-8 (a text that is not valid UTF-8 leaves the replacement as
// typed); else bytes, of which only ASCII letters have a case.
std::string WithCaseOf(std::string_view matched, std::string_view replacement, bool utf);

}  // namespace skorvane
