#pragma once
// A shared library opened at its first use rather than at every start: for the big ones
// that only some runs need.

namespace skorvane {

// Opens `soname` (never closed again). Throws EInvalidOperation ("Text exceeds memo
// capacity") where there is no memory to map it, EFOpenError ("Cannot open file SONAME")
// where it is not installed.
void* OpenSharedLibrary(const char* soname);

// The function `name` of a library that OpenSharedLibrary opened; EFOpenError naming the
// library where it has none.
void* FunctionOf(void* library, const char* soname, const char* name);

template <typename Function>
void TakeFunction(void* library, const char* soname, const char* name, Function& function) {
    function = reinterpret_cast<Function>(FunctionOf(library, soname, name));
}

}  // namespace skorvane
