#pragma once
// The code page of files not in UTF-8, as the user sets it in the text boxes' context
// menu, remembered between starts.

#include <QMenu>
#include <string>

namespace skorvane::app {

// "auto", or the code page's iconv name ("CP1251").
std::string ChosenCodePage();
void SetChosenCodePage(const std::string& page);

// Adds the submenu "Кодировка файлов не в UTF-8" to a text box's context menu.
void AddCodePageMenu(QMenu& menu);

}  // namespace skorvane::app
