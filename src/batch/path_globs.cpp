/*
 * Turns each glob text into a Glob of split parts and flags, then for a path walks the globs from
 * last to first and returns the first one that matches, so a later glob overrides an earlier one.
 * Globs without "/" are matched against the path's final part alone, the rest against all of its
 * parts. TakesFile and EntersFolder turn that glob, or the lack of one, into an answer.
 */
#include "batch/path_globs.h"

#include <fnmatch.h>

namespace skorvane::batch {
namespace {

// Empty parts are dropped, so "/a//b/" gives "a" and "b", and an empty path gives no parts.
std::vector<std::string> Split(std::string_view path) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// One part of a glob against one part of a path: fnmatch's "*", "?", "[...]" and "\\",
// which within one part match every byte, a leading dot too.
bool PartMatches(const std::string& glob, const std::string& name) {
    return ::fnmatch(glob.c_str(), name.c_str(), 0) == 0;
}

// The parts from `g` and `p` on: "**" takes any number of path parts, none too.
bool PartsMatch(const std::vector<std::string>& glob, std::size_t g,
                const std::vector<std::string>& path, std::size_t p) {
    for (; g < glob.size(); ++g, ++p) {
        if (glob[g] == "**") {
            // skip == p lets "**" take no parts; each later skip gives it one more part before the
            // rest of the glob is tried.
            for (std::size_t skip = p; skip <= path.size(); ++skip) {
                if (PartsMatch(glob, g + 1, path, skip)) return true;
            }
            return false;
        }
        if (p == path.size() || !PartMatches(glob[g], path[p])) return false;
    }
    // The path must be used up as well, so "a" does not match "a/b".
    return p == path.size();
}

}  // namespace

PathGlobs::PathGlobs(const std::vector<std::string>& globs) {
    for (std::string_view text : globs) {
        Glob glob;
        if (text.starts_with('!')) {
            glob.excludes = true;
            text.remove_prefix(1);
        }
        glob.foldersOnly = text.size() > 1 && text.ends_with('/');
        if (glob.foldersOnly) text.remove_suffix(1);
        // Checked after the final "/" is removed, so "build/" matches a folder of that name in any
        // folder.
        glob.anchored = text.find('/') != std::string_view::npos;
        glob.parts = Split(text);
        // "x/**" is everything inside x, not x itself.
        if (!glob.parts.empty() && glob.parts.back() == "**" && glob.anchored &&
            glob.parts.size() > 1) {
            // The added "*" needs one part after x: "x/a/b" matches x, **, *, ** but "x" alone
            // cannot.
            glob.parts.push_back("*");
            glob.parts.push_back("**");
        }
        if (!glob.excludes && !glob.foldersOnly) anyTakes_ = true;
        globs_.push_back(std::move(glob));
    }
}

const PathGlobs::Glob* PathGlobs::LastMatching(std::string_view relative, bool folder) const {
    const std::vector<std::string> path = Split(relative);
    const std::vector<std::string> name =
        path.empty() ? path : std::vector<std::string>{path.back()};
    for (auto it = globs_.rbegin(); it != globs_.rend(); ++it) {
        if (it->foldersOnly && !folder) continue;
        if (PartsMatch(it->parts, 0, it->anchored ? path : name, 0)) return &*it;
    }
    return nullptr;
}

bool PathGlobs::TakesFile(std::string_view relative) const {
    const Glob* glob = LastMatching(relative, false);
    return glob ? !glob->excludes : !anyTakes_;
}

bool PathGlobs::EntersFolder(std::string_view relative) const {
    const Glob* glob = LastMatching(relative, true);
    return !glob || !glob->excludes;
}

}  // namespace skorvane::batch
