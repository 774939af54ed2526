#include "batch/git_library.h"

#include <dlfcn.h>

#include <cstring>
#include <optional>

#include "core/errors.h"

namespace skorvane::batch {
namespace {

[[noreturn]] void CannotLoad() {
    const char* why = ::dlerror();
    // The loader says so only in words: a segment it could not map, memory it could not get.
    if (why && (std::strstr(why, "map") || std::strstr(why, "memory"))) {
        throw EInvalidOperation(kTooLarge);
    }
    throw EFOpenError(FormatMessage(kCannotOpen, SKORVANE_LIBGIT2));
}

template <typename Function>
void Take(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function) CannotLoad();
}

GitLibrary Load() {
    // Never unloaded: libgit2 keeps threads' state and its allocator past its shutdown.
    void* library = ::dlopen(SKORVANE_LIBGIT2, RTLD_NOW | RTLD_LOCAL);
    if (!library) CannotLoad();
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
