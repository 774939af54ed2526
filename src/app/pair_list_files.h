#pragma once
// The list window's list read from and written to a CSV file that the user chooses, in the
// form that mulzo-batch --pairs reads; the folder last used is remembered between starts.

#include <optional>

#include "core/replace/blocks.h"

class QWidget;

namespace skorvane::app {

// The rows of the chosen file, read as mulzo-batch --pairs reads them (a file not in UTF-8
// in the code page chosen); nothing where the user chose no file. A list that cannot be
// read throws EInvalidOperation naming the line of its first fault.
std::optional<ReplaceList> ImportPairList(QWidget* window);

// Writes the rows to the chosen file, the old one (if any) replaced only once the new one
// is whole and left whole where writing fails (the error thrown); false where the user
// chose no file.
bool ExportPairList(QWidget* window, const ReplaceList& list);

}  // namespace skorvane::app
