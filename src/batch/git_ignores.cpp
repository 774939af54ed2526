#include "batch/git_ignores.h"

#include <git2.h>

#include <filesystem>

#include "batch/git_memory.h"
#include "core/errors.h"

namespace skorvane::batch {

GitIgnores::GitIgnores(const std::string& top) {
    WatchGitMemory();
    // It fails only where it cannot allocate its own state.
    if (git_libgit2_init() < 0) throw EInvalidOperation(kTooLarge);
    git_error_clear();  // its error state made now, while the reserve is there
    const int opened = git_repository_open_ext(&repository_, top.c_str(), 0, nullptr);
    ThrowIfGitRanOutOfMemory();  // rather than take the folder for one outside git
    if (opened != 0) {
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
    const int asked =
        git_ignore_path_is_ignored(&ignored, repository_, (prefix_ + relative).c_str());
    ThrowIfGitRanOutOfMemory();  // rather than take an ignored file into the run
    return asked == 0 && ignored == 1;
}

}  // namespace skorvane::batch
