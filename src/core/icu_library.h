#pragma once
// ICU, loaded where it is first needed (names put in order, the case of a replacement
// changed): with its data it maps some 30 MB, which `--version` or a literal run over named
// files should not pay for. Its C functions, which carry ICU's version in their names.

#include <unicode/uchar.h>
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
    decltype(&::u_strToUTF8) toUtf8;
    decltype(&::uloc_getDefault) defaultLocale;
    decltype(&::u_toupper) upper;
    decltype(&::u_tolower) lower;
    decltype(&::u_strToUpper) textUpper;
    decltype(&::u_strToLower) textLower;
};

// Loaded at the first call, from any thread; throws as OpenSharedLibrary does (and again at
// the next call).
const IcuLibrary& Icu();

}  // namespace skorvane
