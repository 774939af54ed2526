#pragma once
// Wildcard patterns of file masks, matched as the Windows file search matches them.

#include <string>
#include <string_view>
#include <vector>

namespace skorvane {

// "*" matches any run of characters, "?" exactly one character (one UTF-8 sequence),
// ASCII letters match without regard to case, every other byte only itself. A name without
// a dot also matches as if it ended with one, so "*.*" and "a.*" take "a" too.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

bool HoldsWildcard(std::string_view text);

// The parts of a mask ("*.txt;*.htm"), empty ones kept, as they were typed.
std::vector<std::string> SplitMask(const std::string& mask);

// Whether the file name (the last part of `path`) matches a part of the mask.
bool NameMatchesMask(std::string_view path, const std::string& mask);

}  // namespace skorvane
