#include "app/subfolders_menu.h"

#include <QSettings>

namespace skorvane::app {
namespace {

constexpr const char* kKey = "files/subfolders";

QSettings Settings() {
    return QSettings(QStringLiteral("Skorvane"), QStringLiteral("mulzo"));
}

}  // namespace

bool ChosenSubfolders() {
    return Settings().value(kKey, false).toBool();
}

void SetChosenSubfolders(bool on) {
    QSettings settings = Settings();
    settings.setValue(kKey, on);
    settings.sync();
}

void AddSubfoldersEntry(QMenu& menu, FileList& list) {
    menu.addSeparator();
    QAction* entry = menu.addAction(QStringLiteral("Включая вложенные папки"));
    entry->setCheckable(true);
    entry->setChecked(list.Subfolders());
    QObject::connect(entry, &QAction::triggered, [&list](bool on) {
        SetChosenSubfolders(on);
        list.SetSubfolders(on);
    });
}

}  // namespace skorvane::app
