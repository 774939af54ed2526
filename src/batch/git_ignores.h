#pragma once
// What git ignores in the work tree a folder lies in, as git itself decides it (.gitignore
// files, .git/info/exclude, the global excludes), through libgit2.

#include <string>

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

    bool InWorkTree() const { return repository_ != nullptr; }
    // A path relative to `top` (a folder's ending with "/").
    bool Ignored(const std::string& relative) const;

  private:
    git_repository* repository_ = nullptr;
    std::string prefix_;  // `top` relative to the work tree's top, with a final "/"
};

}  // namespace skorvane::batch
