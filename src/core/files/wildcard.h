#pragma once
// Wildcard patterns of file masks, matched as the Windows file search matches them.

#include <string_view>

namespace skorvane {

// "*" matches any run of characters, "?" exactly one character (one UTF-8 sequence),
// ASCII letters match without regard to case, every other byte only itself. A name without
// a dot also matches as if it ended with one, so "*.*" and "a.*" take "a" too.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

bool HoldsWildcard(std::string_view text);

}  // namespace skorvane
