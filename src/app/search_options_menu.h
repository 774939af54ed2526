#pragma once
// How the search reads its text (as a pattern, in any case, whole words, every occurrence,
// keeping the case), as the user sets it in the search box's context menu or by its
// shortcuts, remembered between starts.

#include <QMenu>
#include <QSettings>
#include <QString>
#include <QWidget>
#include <functional>
#include <span>
#include <vector>

#include "core/search_options.h"

namespace skorvane::app {

SearchOptions ChosenSearchOptions();
void SetChosenSearchOptions(const SearchOptions& options);

// The five options in the menu's order: the caption (UTF-8), the mark that the search box's
// corner shows for it, and its flag.
struct SearchOptionInfo {
    const char* caption;
    const char* mark;
    bool SearchOptions::*on;
};
std::span<const SearchOptionInfo> SearchOptionsInOrder();

// The options kept under the settings' current group (or array entry), by the keys that the
// chosen ones are kept by.
SearchOptions ReadSearchOptions(const QSettings& settings);
void WriteSearchOptions(QSettings& settings, const SearchOptions& options);

// The captions of the options that are on, in the menu's order.
std::vector<QString> CaptionsOfOptions(const SearchOptions& options);

// Adds the five options, checkable and with their shortcuts shown, to the search box's
// context menu; `toggled` runs after the user turns one on or off.
void AddSearchOptionsEntries(QMenu& menu, const std::function<void()>& toggled);

// Their shortcuts, Alt+R, Alt+C, Alt+W, Alt+A and Alt+P, while `window` is active.
void AddSearchOptionsShortcuts(QWidget* window, const std::function<void()>& toggled);

}  // namespace skorvane::app
