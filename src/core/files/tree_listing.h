#pragma once
// The files of a folder and of every folder below it, as a run over a whole tree takes them.

#include <functional>
#include <string>
#include <vector>

namespace skorvane {

struct TreeRules {
    bool hidden = false;  // hidden folders and files (dot names) taken too
    int maxDepth = -1;    // how many levels of folders below the top are entered; -1: all
    // Whether a path relative to the top (a folder's ending with "/") is to be left out,
    // as git ignores it; none: nothing is.
    std::function<bool(const std::string& relative)> ignored;
};

// The files whose names match the mask, folder by folder: each folder's files in the file
// list's order, then its subfolders in that order, depth first; as paths relative to
// `top`. ".git" is never entered and links to folders are not followed.
std::vector<std::string> ListTree(const std::string& top, const std::string& mask,
                                  const TreeRules& rules);

}  // namespace skorvane
