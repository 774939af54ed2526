#include "core/files/icu_collation.h"

#include <dlfcn.h>
#include <unicode/uvernum.h>

#include <cstring>
#include <optional>
#include <string>

#include "core/errors.h"

namespace skorvane {
namespace {

// ICU names each function after its version ("ucol_open_72"), as its headers do.
template <typename Function>
bool Take(void* library, const char* name, Function& function) {
    const std::string versioned = std::string(name) + "_" + U_ICU_VERSION_SHORT;
    function = reinterpret_cast<Function>(::dlsym(library, versioned.c_str()));
    return function != nullptr;
}

std::optional<IcuCollation> Load() {
    // The collation's library brings the common one and the data with it; never unloaded.
    void* library = ::dlopen("libicui18n.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        // The loader says so only in words: a segment it could not map, memory it could not get.
        if (why && (std::strstr(why, "map") || std::strstr(why, "memory"))) {
            throw EInvalidOperation(kTooLarge);
        }
        return std::nullopt;
    }
    IcuCollation icu{};
    const bool all = Take(library, "ucol_open", icu.open) &&
                     Take(library, "ucol_close", icu.close) &&
                     Take(library, "ucol_setStrength", icu.setStrength) &&
                     Take(library, "ucol_setAttribute", icu.setAttribute) &&
                     Take(library, "ucol_getSortKey", icu.getSortKey) &&
                     Take(library, "uloc_getDefault", icu.defaultLocale) &&
                     Take(library, "u_strFromUTF8WithSub", icu.fromUtf8);
    if (!all) return std::nullopt;
    return icu;
}

}  // namespace

const IcuCollation* Icu() {
    // Loaded once, by the first thread to order names; later calls only read it.
    static const std::optional<IcuCollation> loaded = Load();
    return loaded ? &*loaded : nullptr;
}

}  // namespace skorvane
