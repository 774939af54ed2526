/*
 * Keeps the line-break mode under one settings key, as the text "keep" or "crlf", and builds a
 * checkable submenu of two entries that writes it back. The submenu reads the mode once when it is
 * built, and each entry stores its own mode when triggered, so the check mark shows the setting as
 * it stood when the menu opened.
 */
#include "app/line_breaks_menu.h"

#include <QActionGroup>
#include <QSettings>

#include "app/settings.h"

namespace skorvane::app {
namespace {

constexpr const char* kKey = "files/lineBreaks";
constexpr const char* kKeep = "keep";
constexpr const char* kCrLf = "crlf";

}  // namespace

BreakMode ChosenBreakMode() {
    // Anything but "keep", set or not, is the rule of old: every break CR LF.
    return ProgramSettings().value(kKey).toString() == QLatin1String(kKeep) ? BreakMode::kKeep
                                                                            : BreakMode::kCrLf;
}

void SetChosenBreakMode(BreakMode mode) {
    QSettings settings = ProgramSettings();
    settings.setValue(kKey, QLatin1String(mode == BreakMode::kKeep ? kKeep : kCrLf));
    // The value is flushed to storage at once rather than when the settings object goes out of
    // scope.
    settings.sync();
}

void AddLineBreaksMenu(QMenu& menu) {
    QMenu* breaks = menu.addMenu(QStringLiteral("Переводы строк"));
    auto* group = new QActionGroup(breaks);
    // Read once, so both entries are marked against the same stored value; the exclusive group
    // then keeps a single entry checked when the user picks one.
    const BreakMode chosen = ChosenBreakMode();
    auto add = [&](const QString& label, BreakMode mode) {
        QAction* action = breaks->addAction(label);
        action->setCheckable(true);
        action->setChecked(mode == chosen);
        group->addAction(action);
        // The lambda captures the mode by value, because the entry outlives this call and the
        // local "add" helper.
        QObject::connect(action, &QAction::triggered, [mode] { SetChosenBreakMode(mode); });
    };
    add(QStringLiteral("CR LF, как в Windows"), BreakMode::kCrLf);
    add(QStringLiteral("Как в файле"), BreakMode::kKeep);
}

}  // namespace skorvane::app
