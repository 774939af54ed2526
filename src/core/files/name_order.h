#pragma once
// The orders in which names are shown: the user's collation (ICU's, for the language of the
// locale), so that, in Russian, "ё" stands next to "е" and not after "я". Names are bytes;
// those that are no valid UTF-8 are ordered with their invalid bytes as U+FFFD, and names
// that still tie are ordered by their bytes, so the order is total.

#include <string>
#include <vector>

namespace skorvane {

// The file list's order: case ignored. Names of printable ASCII alone, in a language whose
// collation orders them as the common order of all languages does (English, Russian, German
// and others), are ordered without loading the collation library.
void SortForFileList(std::vector<std::string>& names);

// The folder tree's order, as a file manager's: case ignored, runs of digits by their value.
void SortForFolderTree(std::vector<std::string>& names);

// Loads what the orders need (the collation library, the locale's rules), so that the first
// order asked for is quick: for a thread beside a program's start. What fails is left for
// the order itself to meet and report. Not to be called beside SetCollationLocale.
void PrepareNameOrder();

// The collation's locale ("ru_RU"); empty for the locale of the environment (LC_ALL,
// LC_COLLATE, LANG), which is the one used until this is called.
void SetCollationLocale(const std::string& locale);

}  // namespace skorvane
