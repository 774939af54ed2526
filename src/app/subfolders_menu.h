#pragma once
// Whether the file list takes in the folders below the one chosen, as the user sets it in
// the mask box's context menu, remembered between starts.

#include <QMenu>

#include "core/files/file_list.h"

namespace skorvane::app {

bool ChosenSubfolders();
void SetChosenSubfolders(bool on);

// Adds the checkable entry "Включая вложенные папки" to the mask box's context menu; it
// turns the list's subfolders on or off and remembers the choice.
void AddSubfoldersEntry(QMenu& menu, FileList& list);

}  // namespace skorvane::app
