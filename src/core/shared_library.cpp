#include "core/shared_library.h"

#include <dlfcn.h>

#include <cstring>

#include "core/errors.h"

namespace skorvane {
namespace {

[[noreturn]] void CannotLoad(const char* soname) {
    const char* why = ::dlerror();
    // The loader says so only in words: a segment it could not map, memory it could not get.
    if (why && (std::strstr(why, "map") || std::strstr(why, "memory"))) {
        throw EInvalidOperation(kTooLarge);
    }
    throw EFOpenError(FormatMessage(kCannotOpen, soname));
}

}  // namespace

void* OpenSharedLibrary(const char* soname) {
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) CannotLoad(soname);
    return library;
}

void* FunctionOf(void* library, const char* soname, const char* name) {
    void* function = ::dlsym(library, name);
    if (!function) CannotLoad(soname);
    return function;
}

}  // namespace skorvane
