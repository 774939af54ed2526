/*
 * Describes the five search options once, in kOptions (caption, Alt key, settings key and a
 * pointer to the SearchOptions flag), and drives everything else from that table: reading and
 * writing settings, captions, menu entries and window shortcuts. Chosen options live in
 * ProgramSettings rather than in memory, so each toggle reads the whole set, changes one flag and
 * writes it back with a sync. Menu entries and shortcuts both go through SetOption and then run
 * the caller's `toggled`.
 */
#include "app/search_options_menu.h"

#include <QSettings>
#include <QShortcut>

#include "app/settings.h"

namespace skorvane::app {
namespace {

// `on` is a pointer to a member, so one loop can read or set any flag through options.*option.on.
struct Option {
    const char* caption;  // UTF-8
    Qt::Key key;          // with Alt
    const char* settingsKey;
    bool SearchOptions::*on;
};
// The row order is the menu's order and the captions' order.
constexpr Option kOptions[] = {
    {"Регулярное выражение", Qt::Key_R, "search/regex", &SearchOptions::regex},
    {"Без учёта регистра", Qt::Key_C, "search/ignoreCase", &SearchOptions::ignoreCase},
    {"Слово целиком", Qt::Key_W, "search/wholeWord", &SearchOptions::word},
    {"Все вхождения в строке", Qt::Key_A, "search/everyOccurrence", &SearchOptions::all},
    {"Сохранять регистр", Qt::Key_P, "search/preserveCase", &SearchOptions::preserveCase},
};
// kInOrder takes the caption and flag of each kOptions row by index 0 to 4, so its entries must
// stay in step with that table's order.
constexpr SearchOptionInfo kInOrder[] = {
    {kOptions[0].caption, ".*", kOptions[0].on}, {kOptions[1].caption, "Aa", kOptions[1].on},
    {kOptions[2].caption, "«»", kOptions[2].on}, {kOptions[3].caption, "все", kOptions[3].on},
    {kOptions[4].caption, "AB", kOptions[4].on},
};

// Read, change, write: the other four flags keep their stored values, and the change is synced at
// once.
void SetOption(const Option& option, bool on) {
    SearchOptions options = ChosenSearchOptions();
    options.*option.on = on;
    SetChosenSearchOptions(options);
}

// For example, the row with Qt::Key_W gives Alt+W.
QKeySequence ShortcutOf(const Option& option) {
    return QKeySequence(Qt::ALT | option.key);
}

}  // namespace

SearchOptions ChosenSearchOptions() {
    return ReadSearchOptions(ProgramSettings());
}

void SetChosenSearchOptions(const SearchOptions& options) {
    QSettings settings = ProgramSettings();
    WriteSearchOptions(settings, options);
    settings.sync();
}

std::span<const SearchOptionInfo> SearchOptionsInOrder() {
    return kInOrder;
}

// A key missing from the settings reads as false, so an empty group gives every option off.
SearchOptions ReadSearchOptions(const QSettings& settings) {
    SearchOptions options;
    for (const Option& option : kOptions) {
        options.*option.on = settings.value(option.settingsKey, false).toBool();
    }
    return options;
}

void WriteSearchOptions(QSettings& settings, const SearchOptions& options) {
    // All five keys are written, including those that are off.
    for (const Option& option : kOptions) settings.setValue(option.settingsKey, options.*option.on);
}

std::vector<QString> CaptionsOfOptions(const SearchOptions& options) {
    std::vector<QString> captions;
    for (const Option& option : kOptions) {
        if (options.*option.on) captions.push_back(QString::fromUtf8(option.caption));
    }
    return captions;
}

void AddSearchOptionsEntries(QMenu& menu, const std::function<void()>& toggled) {
    menu.addSeparator();
    // Each entry's checked state is taken from the settings once, when the menu is built.
    const SearchOptions chosen = ChosenSearchOptions();
    for (const Option& option : kOptions) {
        QAction* entry = menu.addAction(QString::fromUtf8(option.caption));
        entry->setCheckable(true);
        entry->setChecked(chosen.*option.on);
        entry->setShortcut(ShortcutOf(option));
        // `option` refers into the static kOptions table, which lasts for the whole program.
        QObject::connect(entry, &QAction::triggered, [&option, toggled](bool on) {
            SetOption(option, on);
            toggled();
        });
    }
}

void AddSearchOptionsShortcuts(QWidget* window, const std::function<void()>& toggled) {
    for (const Option& option : kOptions) {
        auto* shortcut = new QShortcut(ShortcutOf(option), window);
        // A shortcut has no checked state of its own, so it flips the stored value; it is parented
        // to `window`, which owns it.
        QObject::connect(shortcut, &QShortcut::activated, window, [&option, toggled] {
            SetOption(option, !(ChosenSearchOptions().*option.on));
            toggled();
        });
    }
}

}  // namespace skorvane::app
