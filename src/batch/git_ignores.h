#pragma once
// What git ignores in the work tree a folder lies in, as git itself decides it (.gitignore
// files, .git/info/exclude, the global excludes; a tracked file is never ignored; a
// repository inside with its own rules for its own files): asked of the git program, or
// where there is none, read by libgit2.

#include <string>
#include <unordered_set>

struct git_repository;  // libgit2's

namespace skorvane::batch {

class GitIgnores {
  public:
    // For the folder `top`; where it lies in no work tree, nothing is ignored. Memory that
    // runs out here or in Ignored() is EInvalidOperation ("Text exceeds memo capacity").
    explicit GitIgnores(const std::string& top);
    ~GitIgnores();
    GitIgnores(const GitIgnores&) = delete;
    GitIgnores& operator=(const GitIgnores&) = delete;

    bool InWorkTree() const { return listedByGit_ || repository_ != nullptr; }
    // A path relative to `top` (a folder's ending with "/").
    bool Ignored(const std::string& relative) const;

  private:
    bool TakeGitListing(const std::string& folder, const std::string& prefix);
    void AddFoldersOnTheWay(const std::string& path);
    void OpenWithLibgit2(const std::string& top);

    // What git lists below `top`, and the folders on the way to those files.
    bool listedByGit_ = false;
    std::unordered_set<std::string> files_, folders_;
    // Where no git program could tell: libgit2's reading of the rules.
    git_repository* repository_ = nullptr;
    std::string prefix_;  // `top` relative to the work tree's top, with a final "/"
};

}  // namespace skorvane::batch
