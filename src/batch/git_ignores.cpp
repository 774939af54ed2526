#include "batch/git_ignores.h"

#include <git2.h>

#include <filesystem>

namespace skorvane::batch {

GitIgnores::GitIgnores(const std::string& top) {
    git_libgit2_init();
    if (git_repository_open_ext(&repository_, top.c_str(), 0, nullptr) != 0) {
        repository_ = nullptr;
        return;
    }
    const char* workdir = git_repository_workdir(repository_);
    if (!workdir) {  // a bare repository: no work tree to ignore in
        git_repository_free(repository_);
        repository_ = nullptr;
        return;
    }
    std::error_code error;
    const auto inside = std::filesystem::relative(std::filesystem::canonical(top, error),
                                                  std::filesystem::canonical(workdir, error), error)
                            .generic_string();
    if (!inside.empty() && inside != ".") prefix_ = inside + "/";
}

GitIgnores::~GitIgnores() {
    if (repository_) git_repository_free(repository_);
    git_libgit2_shutdown();
}

bool GitIgnores::Ignored(const std::string& relative) const {
    if (!repository_) return false;
    int ignored = 0;
    return git_ignore_path_is_ignored(&ignored, repository_, (prefix_ + relative).c_str()) == 0 &&
           ignored == 1;
}

}  // namespace skorvane::batch
