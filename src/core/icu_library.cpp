#include "core/icu_library.h"

#include <mutex>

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
    take(SKORVANE_ICU_NAME(u_strToUTF8), icu.toUtf8);
    take(SKORVANE_ICU_NAME(uloc_getDefault), icu.defaultLocale);
    take(SKORVANE_ICU_NAME(u_toupper), icu.upper);
    take(SKORVANE_ICU_NAME(u_tolower), icu.lower);
    take(SKORVANE_ICU_NAME(u_strToUpper), icu.textUpper);
    take(SKORVANE_ICU_NAME(u_strToLower), icu.textLower);
    return icu;
}

}  // namespace

const IcuLibrary& Icu() {
    // The windows order names in their thread; searches may change case in several.
    static std::once_flag once;
    static IcuLibrary loaded;
    std::call_once(once, [] { loaded = Load(); });
    return loaded;
}

}  // namespace skorvane
