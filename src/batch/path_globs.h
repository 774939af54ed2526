#pragma once
// The globs that choose among the files found under the paths of a run, as ripgrep's
// --glob takes them: "*" and "?" within one part of a path, "[...]" a class, "**" any number
// of folders; a glob without "/" matches the name in any folder, one with "/" the path
// relative to the folder it was found under (a leading "/" only anchors it there, a final
// "/" matches folders alone); "!GLOB" excludes. Case counts, as on the file system.

#include <string>
#include <string_view>
#include <vector>

namespace skorvane::batch {

class PathGlobs {
  public:
    PathGlobs() = default;
    explicit PathGlobs(const std::vector<std::string>& globs);

    // A file, by its path relative to the folder it was found under: the last glob that
    // matches decides; where none does, it is taken only if no glob takes files.
    bool TakesFile(std::string_view relative) const;
    // A folder is entered unless the last glob that matches it excludes it.
    bool EntersFolder(std::string_view relative) const;

  private:
    struct Glob {
        std::vector<std::string> parts;  // split at "/"; "**" a part of its own
        bool excludes = false;
        bool foldersOnly = false;
        bool anchored = false;  // held a "/": matched against the whole relative path
    };
    // The glob that decides for the path, or none.
    const Glob* LastMatching(std::string_view relative, bool folder) const;
    std::vector<Glob> globs_;
    bool anyTakes_ = false;
};

}  // namespace skorvane::batch
