#pragma once
// The orders in which names are shown.

#include <string>
#include <string_view>
#include <vector>

namespace skorvane {

// The file list's order: the locale's collation, without regard to case; names that still
// tie are ordered by their bytes, so the order is total.
void SortForFileList(std::vector<std::string>& names);

// A file manager's order for folders: runs of digits by their value, case ignored.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace skorvane
