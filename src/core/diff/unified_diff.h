#pragma once
// The unified diff of two texts (diff -u), line by line on bytes, so that patch -p1 applied
// to the old text gives the new one.

#include <cstddef>
#include <string>
#include <string_view>

namespace skorvane {

// The diff with headers "--- a/NAME" and "+++ b/NAME" (a name with blanks followed by a
// tab, one with control bytes quoted, as git writes them) and `context` lines around each
// change; empty where the texts are equal. Lines end at LF (a CR before it is part of the
// line); a last line without one is marked "\ No newline at end of file". Where the texts
// differ in very many places, the part between their first and last difference is given as
// one change, which patch applies all the same.
std::string UnifiedDiff(std::string_view oldText, std::string_view newText, const std::string& name,
                        std::size_t context = 3);

}  // namespace skorvane
