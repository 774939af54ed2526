#pragma once
// ICU's collation, loaded only when names are first ordered: with its data it maps some
// 30 MB, which a run over named files, or `--version`, should not pay for.

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

namespace skorvane {

struct IcuLibrary {
    decltype(&::ucol_open) open;
    decltype(&::ucol_close) close;
    decltype(&::ucol_setStrength) setStrength;
    decltype(&::ucol_setAttribute) setAttribute;
    decltype(&::ucol_getSortKey) getSortKey;
    decltype(&::u_strFromUTF8WithSub) fromUtf8;
    decltype(&::uloc_getDefault) defaultLocale;
};

// Loaded at the first call; throws as OpenSharedLibrary does.
const IcuLibrary& Icu();

}  // namespace skorvane
