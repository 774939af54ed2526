#pragma once
// Whether the search as typed can be made, told while the user types.

#include <string>

#include "core/replace/blocks.h"

namespace skorvane::app {

// The message a run would stop at before reading any file (options that do not go with the
// text, an invalid pattern, a replacement naming a group the pattern lacks); empty where the
// search can be made. Compiles it as a run does for its UTF-8 files, and touches no file.
// A search by the text as typed has nothing to fail on, and its boxes are not read.
std::string SearchFault(const TMemoStrings& search, const TMemoStrings& replacement,
                        const SearchOptions& options);

}  // namespace skorvane::app
