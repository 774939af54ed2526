#include "batch/git_ignores.h"

#include <git2.h>
#include <sys/stat.h>

#include <filesystem>

#include "batch/git_library.h"
#include "batch/git_ls_files.h"
#include "batch/git_memory.h"
#include "core/errors.h"

namespace skorvane::batch {

GitIgnores::GitIgnores(const std::string& top) {
    listedByGit_ = TakeGitListing(top, "");
    if (!listedByGit_) OpenWithLibgit2(top);
}

GitIgnores::~GitIgnores() {
    if (repository_) {
        Git().repositoryFree(repository_);
        Git().shutdown();
    }
}

// Takes what git lists in `folder` (at `prefix` below the top); a repository inside, which
// git lists as a folder (untracked) or as one entry (a submodule), with what git there
// lists. False where git cannot list `folder`.
bool GitIgnores::TakeGitListing(const std::string& folder, const std::string& prefix) {
    const auto paths = GitLsFiles(folder);
    if (!paths) return false;
    for (const std::string& path : *paths) {
        const std::string name = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
        struct stat st {};
        if (!path.ends_with('/') &&
            (::lstat((folder + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
            files_.insert(prefix + path);
            AddFoldersOnTheWay(prefix + path);
        } else if (TakeGitListing(folder + "/" + name, prefix + name + "/")) {
            AddFoldersOnTheWay(prefix + name + "/");
        }
    }
    return true;
}

void GitIgnores::AddFoldersOnTheWay(const std::string& path) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        folders_.insert(path.substr(0, slash + 1));
    }
}

void GitIgnores::OpenWithLibgit2(const std::string& top) {
    WatchGitMemory();
    // It fails only where it cannot allocate its own state.
    if (Git().init() < 0) throw EInvalidOperation(kTooLarge);
    Git().errorClear();  // its error state made now, while the reserve is there
    const int opened = Git().repositoryOpenExt(&repository_, top.c_str(), 0, nullptr);
    ThrowIfGitRanOutOfMemory();  // rather than take the folder for one outside git
    if (opened != 0) {
        repository_ = nullptr;
    }
    const char* workdir = repository_ ? Git().repositoryWorkdir(repository_) : nullptr;
    if (!workdir) {  // no repository, or a bare one: no work tree to ignore in
        if (repository_) Git().repositoryFree(repository_);
        repository_ = nullptr;
        Git().shutdown();
        return;
    }
    std::error_code error;
    const auto inside = std::filesystem::relative(std::filesystem::canonical(top, error),
                                                  std::filesystem::canonical(workdir, error), error)
                            .generic_string();
    if (!inside.empty() && inside != ".") prefix_ = inside + "/";
}

bool GitIgnores::Ignored(const std::string& relative) const {
    if (listedByGit_) {
        return relative.ends_with('/') ? !folders_.contains(relative) : !files_.contains(relative);
    }
    if (!repository_) return false;
    int ignored = 0;
    const int asked =
        Git().ignorePathIsIgnored(&ignored, repository_, (prefix_ + relative).c_str());
    ThrowIfGitRanOutOfMemory();  // rather than take an ignored file into the run
    return asked == 0 && ignored == 1;
}

}  // namespace skorvane::batch
