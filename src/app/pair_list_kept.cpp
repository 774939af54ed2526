/*
 * Stores the list window's rows and its one-pass choice in the program settings, as an array of
 * search, replacement and option values, and reads them back in the same shape. The texts go out
 * through LinesForEditing and come back through LinesOfEdited, the pair the editor uses. The
 * options go through the search-options helpers.
 */
#include "app/pair_list_kept.h"

#include <QSettings>

#include "app/pair_list_model.h"
#include "app/search_options_menu.h"
#include "app/settings.h"

namespace skorvane::app {
namespace {

constexpr const char* kRows = "pairList/rows";
constexpr const char* kOnePass = "pairList/onePass";

}  // namespace

ReplaceList KeptPairList() {
    QSettings settings = ProgramSettings();
    ReplaceList list;
    // With nothing stored, one-pass is off and the array count is zero, so the list has no rows.
    list.onePass = settings.value(kOnePass, false).toBool();
    const int count = settings.beginReadArray(kRows);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        ReplaceBlocks row;
        row.search = LinesOfEdited(settings.value("search").toString());
        row.replacement = LinesOfEdited(settings.value("replacement").toString());
        // Each row's options are read from inside its array entry, as WriteSearchOptions wrote
        // them.
        row.options = ReadSearchOptions(settings);
        list.rows.push_back(std::move(row));
    }
    settings.endArray();
    return list;
}

// The texts as the editor holds them, so that an empty last line is kept too.
void KeepPairList(const ReplaceList& list) {
    QSettings settings = ProgramSettings();
    settings.setValue(kOnePass, list.onePass);
    // The old array is removed first, so a shorter list leaves no rows of a longer one behind.
    settings.remove(kRows);
    settings.beginWriteArray(kRows, static_cast<int>(list.rows.size()));
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        settings.setArrayIndex(static_cast<int>(i));
        const ReplaceBlocks& row = list.rows[i];
        settings.setValue("search", LinesForEditing(row.search));
        settings.setValue("replacement", LinesForEditing(row.replacement));
        WriteSearchOptions(settings, row.options);
    }
    settings.endArray();
    settings.sync();
}

}  // namespace skorvane::app
