#pragma once
// A text that every match of a pattern holds, as bytes, found by reading the pattern: a file
// without it needs no search at all.

#include <string>
#include <string_view>

namespace skorvane {

// The longest run of literal characters that stands outside every group, class and
// quantifier of `pattern` (read as PCRE2 reads it without options), where the pattern has no
// alternative at its top level. Empty where none is known: also for any construct this
// reading does not follow (inline options, verbs, \Q, escapes that take an argument), so
// that what it gives is always required.
std::string RequiredLiteral(std::string_view pattern);

}  // namespace skorvane
