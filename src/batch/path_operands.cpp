/*
 * Expands the PATH operands into a list of files. A PATH that is not a folder is taken as typed. A
 * folder is listed by ListTree with an ignore rule that joins git's ignores and the globs, and
 * each name found gets the folder put in front of it. A set drops any name already taken, so each
 * name keeps the place where it first appeared.
 */
#include "batch/path_operands.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <unordered_set>

#include "batch/git_ignores.h"
#include "core/disk/fd.h"
#include "core/errors.h"

namespace skorvane::batch {
namespace {

// "src///" as "src", so that the names found below read "src/a.c"; "/" stays.
std::string WithoutFinalSlashes(std::string path) {
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

std::vector<std::string> WalkFolder(const std::string& folder, const TreeRules& tree,
                                    const PathGlobs& globs) {
    // Opened first so that a folder that cannot be listed throws with the folder message and its
    // errno.
    if (!Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)).valid()) {
        throw EFOpenError(FormatMessage(kCannotOpenFolder, folder), errno);
    }
    const GitIgnores git(folder);
    TreeRules rules = tree;
    rules.ignored = [&](const std::string& relative) {
        if (git.InWorkTree() && git.Ignored(relative)) return true;
        // A relative name ending in "/" is a folder here; the slash is cut off before EntersFolder
        // sees the name.
        if (relative.ends_with('/')) {
            return !globs.EntersFolder(std::string_view(relative).substr(0, relative.size() - 1));
        }
        return !globs.TakesFile(relative);
    };
    std::vector<std::string> names = ListTree(folder, "*", rules);
    if (folder == ".") return names;
    // The root gets no second "/", so "/" and "etc" give "/etc", and "src" and "a.c" give
    // "src/a.c".
    const std::string prefix = folder == "/" ? folder : folder + "/";
    for (std::string& name : names) name.insert(0, prefix);
    return names;
}

}  // namespace

std::vector<std::string> FilesOfPaths(const std::vector<std::string>& paths, const TreeRules& tree,
                                      const PathGlobs& globs) {
    std::vector<std::string> files;
    std::unordered_set<std::string> seen;
    const auto take = [&](std::string name) {
        if (seen.insert(name).second) files.push_back(std::move(name));
    };
    for (const std::string& typed : paths) {
        const std::string path = WithoutFinalSlashes(typed);
        struct stat st {};
        if (path.empty()) throw EFOpenError(FormatMessage(kCannotOpen, typed));
        if (::stat(path.c_str(), &st) != 0) {
            throw EFOpenError(FormatMessage(kCannotOpen, typed), errno);
        }
        if (!S_ISDIR(st.st_mode)) {
            // Files named directly are taken as typed, without the globs. Duplicates are found by
            // exact text, so "a.c" and "./a.c" both stay.
            take(typed);
            continue;
        }
        for (std::string& name : WalkFolder(path, tree, globs)) take(std::move(name));
    }
    return files;
}

}  // namespace skorvane::batch
