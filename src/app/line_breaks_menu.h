#pragma once
// How a run writes the line breaks of the files it changes, as the user sets it in the text
// boxes' context menu, remembered between starts.

#include <QMenu>

#include "core/lines/kept_breaks.h"

namespace skorvane::app {

BreakMode ChosenBreakMode();
void SetChosenBreakMode(BreakMode mode);

// Adds the submenu "Переводы строк" to a text box's context menu.
void AddLineBreaksMenu(QMenu& menu);

}  // namespace skorvane::app
