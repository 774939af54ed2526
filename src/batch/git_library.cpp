/*
 * Loads libgit2 at the first call and fills one table of its function pointers, which every later
 * call shares. Each function is looked up by its exported name, and a library or function that
 * cannot be found ends the load with the error the header names.
 */
#include "batch/git_library.h"

#include <optional>

#include "core/shared_library.h"

namespace skorvane::batch {
namespace {

template <typename Function>
void Take(void* library, const char* name, Function& function) {
    // The library's name goes with the symbol's, so a failed lookup can say which library lacked
    // it.
    TakeFunction(library, SKORVANE_LIBGIT2, name, function);
}

GitLibrary Load() {
    // Never unloaded: libgit2 keeps threads' state and its allocator past its shutdown.
    void* library = OpenSharedLibrary(SKORVANE_LIBGIT2);
    // Value-initialised, so each pointer is null until its lookup fills it.
    GitLibrary git{};
    Take(library, "git_libgit2_init", git.init);
    Take(library, "git_libgit2_shutdown", git.shutdown);
    Take(library, "git_libgit2_opts", git.opts);
    Take(library, "git_error_clear", git.errorClear);
    Take(library, "git_repository_open_ext", git.repositoryOpenExt);
    Take(library, "git_repository_free", git.repositoryFree);
    Take(library, "git_repository_workdir", git.repositoryWorkdir);
    Take(library, "git_ignore_path_is_ignored", git.ignorePathIsIgnored);
    return git;
}

}  // namespace

const GitLibrary& Git() {
    static std::optional<GitLibrary> loaded;
    if (!loaded) loaded = Load();  // one thread walks
    return *loaded;
}

}  // namespace skorvane::batch
