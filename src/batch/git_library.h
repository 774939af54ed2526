#pragma once
// libgit2, loaded only when a walk needs git's ignore rules and no git program could list
// the work tree: it pulls in Kerberos, TLS and SSH, which no other start should pay for.

#include <git2.h>

namespace skorvane::batch {

struct GitLibrary {
    decltype(&::git_libgit2_init) init;
    decltype(&::git_libgit2_shutdown) shutdown;
    decltype(&::git_libgit2_opts) opts;
    decltype(&::git_error_clear) errorClear;
    decltype(&::git_repository_open_ext) repositoryOpenExt;
    decltype(&::git_repository_free) repositoryFree;
    decltype(&::git_repository_workdir) repositoryWorkdir;
    decltype(&::git_ignore_path_is_ignored) ignorePathIsIgnored;
};

// Loaded at the first call. Throws EInvalidOperation ("Text exceeds memo capacity") where
// there is no memory to map it, EFOpenError ("Cannot open file libgit2.so...") where it is
// not installed or lacks a function.
const GitLibrary& Git();

}  // namespace skorvane::batch
