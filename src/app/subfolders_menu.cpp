/*
 * Keeps the file list's subfolder choice under "files/subfolders" in ProgramSettings, off when
 * never set, and offers it as a checkable menu entry whose toggle stores the choice and applies it
 * to the given list.
 */
#include "app/subfolders_menu.h"

#include <QSettings>

#include "app/settings.h"

namespace skorvane::app {
namespace {

constexpr const char* kKey = "files/subfolders";

}  // namespace

bool ChosenSubfolders() {
    return ProgramSettings().value(kKey, false).toBool();
}

void SetChosenSubfolders(bool on) {
    QSettings settings = ProgramSettings();
    settings.setValue(kKey, on);
    settings.sync();
}

void AddSubfoldersEntry(QMenu& menu, FileList& list) {
    menu.addSeparator();
    QAction* entry = menu.addAction(QStringLiteral("Включая вложенные папки"));
    entry->setCheckable(true);
    // The check mark follows the list's current state, not the stored value.
    entry->setChecked(list.Subfolders());
    QObject::connect(entry, &QAction::triggered, [&list](bool on) {
        SetChosenSubfolders(on);
        list.SetSubfolders(on);
    });
}

}  // namespace skorvane::app
