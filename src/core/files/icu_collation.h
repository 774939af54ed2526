#pragma once
// ICU's collation, loaded the first time names are ordered: a run over files named on the
// command line, --version or an undo orders none and should not map ICU at start.

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

namespace skorvane {

struct IcuCollation {
    decltype(&::ucol_open) open;
    decltype(&::ucol_close) close;
    decltype(&::ucol_setStrength) setStrength;
    decltype(&::ucol_setAttribute) setAttribute;
    decltype(&::ucol_getSortKey) getSortKey;
    decltype(&::uloc_getDefault) defaultLocale;
    decltype(&::u_strFromUTF8WithSub) fromUtf8;
};

// Nothing where ICU is not installed (names are then ordered by their bytes). Throws
// EInvalidOperation ("Text exceeds memo capacity") where there is no memory to map it.
const IcuCollation* Icu();

}  // namespace skorvane
