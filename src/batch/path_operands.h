#pragma once
// The files a run of the path form takes: each PATH that is a file as it is, each folder
// walked as --recursive walks one (hidden entries, .git and what git ignores left out),
// the globs choosing among what the walks find.

#include <string>
#include <vector>

#include "batch/path_globs.h"
#include "core/files/tree_listing.h"

namespace skorvane::batch {

// The files as paths relative to the current directory (or absolute where the PATH is), in
// the order of the PATHs, each folder's in the order of --recursive, each path once. Throws
// EFOpenError where a PATH does not exist ("Cannot open file") or is a folder that cannot
// be listed ("Cannot open folder"), before any file is touched.
std::vector<std::string> FilesOfPaths(const std::vector<std::string>& paths, const TreeRules& tree,
                                      const PathGlobs& globs);

}  // namespace skorvane::batch
