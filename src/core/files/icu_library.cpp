#include "core/files/icu_library.h"

#include <mutex>
#include <optional>

#include "core/shared_library.h"

// ICU's functions carry its version in their names (ucol_open_72): the headers' renaming
// macros give them, spelled out.
#define SKORVANE_SPELLED(name) #name
#define SKORVANE_ICU_NAME(name) SKORVANE_SPELLED(name)
#define SKORVANE_ICU_SONAME "libicui18n.so." U_ICU_VERSION_SHORT

namespace skorvane {
namespace {

IcuLibrary Load() {
    // The collation library; the common one it needs comes with it, and its functions too.
    void* library = OpenSharedLibrary(SKORVANE_ICU_SONAME);
    IcuLibrary icu{};
    const auto take = [&](const char* name, auto& function) {
        TakeFunction(library, SKORVANE_ICU_SONAME, name, function);
    };
    take(SKORVANE_ICU_NAME(ucol_open), icu.open);
    take(SKORVANE_ICU_NAME(ucol_close), icu.close);
    take(SKORVANE_ICU_NAME(ucol_setStrength), icu.setStrength);
    take(SKORVANE_ICU_NAME(ucol_setAttribute), icu.setAttribute);
    take(SKORVANE_ICU_NAME(ucol_getSortKey), icu.getSortKey);
    take(SKORVANE_ICU_NAME(u_strFromUTF8WithSub), icu.fromUtf8);
    take(SKORVANE_ICU_NAME(uloc_getDefault), icu.defaultLocale);
    return icu;
}

}  // namespace

const IcuLibrary& Icu() {
    // The windows order names in their thread and the listing's workers may too.
    static std::mutex loading;
    static std::optional<IcuLibrary> loaded;
    const std::lock_guard<std::mutex> lock(loading);
    if (!loaded) loaded = Load();
    return *loaded;
}

}  // namespace skorvane
