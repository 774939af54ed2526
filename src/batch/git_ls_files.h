#pragma once
// What the git program itself lists in a work tree: the files it tracks and those it does
// not track but does not ignore either. libgit2 (1.5 and later) reads the ignore rules
// differently from git where a negation meets a rule of another source (a deeper
// .gitignore, .git/info/exclude, the global excludes), so git is asked where it is there.

#include <optional>
#include <string>
#include <vector>

namespace skorvane::batch {

// `git ls-files --cached --others --exclude-standard` run in `folder`: paths relative to it,
// below it only; a repository of its own inside (untracked) is one entry, its folder's path
// with a final "/". Nothing where git could not list it (no git program, no work tree).
std::optional<std::vector<std::string>> GitLsFiles(const std::string& folder);

}  // namespace skorvane::batch
