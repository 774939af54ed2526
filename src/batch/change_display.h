#pragma once
// One change of a file as the terminal shows it before asking: where it stands, then its
// lines as they are ("-") and as they would be ("+"), as git add -p shows a hunk.

#include <string>

#include "core/replace/file_changes.h"

namespace skorvane::batch {

// Whether stdout takes colours: a terminal, TERM set and not "dumb", and no NO_COLOR (see
// no-color.org: set and not empty).
bool ColoursOnStdout();

// "NAME:LINE", then the "-" lines and the "+" lines. With colours the removed lines are red,
// the added ones green, and the bytes replaced and put in their place in reverse video. A
// line cut short shows "..." where it was cut. Lines that do not read as UTF-8 are shown
// in the legacy code page the run searches such files in (`legacyPage`, iconv's name), where
// it holds them. Every byte goes through VisibleText.
std::string ShownChange(const std::string& name, const ChangeView& change,
                        const std::string& legacyPage, bool colours);

}  // namespace skorvane::batch
