/*
 * Keeps the legacy code page used for files that are not UTF-8 under one settings key, and builds
 * a checkable submenu for choosing it. ChosenCodePage accepts the stored value only when it names
 * one of kChoices' pages, and falls back to automatic otherwise. AddCodePageMenu adds an automatic
 * entry and one entry per choice, checks the current one, and makes each entry store its page when
 * triggered.
 */
#include "app/code_page_menu.h"

#include <QActionGroup>
#include <QSettings>

#include "app/settings.h"

#include "core/text/code_page.h"

namespace skorvane::app {
namespace {

constexpr const char* kKey = "files/legacyCodePage";

struct Choice {
    const char* label;
    const char* page;
};
// Each label is the text the menu shows; each page is the name that is stored in the settings and
// returned by ChosenCodePage.
constexpr Choice kChoices[] = {
    {"Windows-1250", "CP1250"}, {"Windows-1251", "CP1251"}, {"Windows-1252", "CP1252"},
    {"Windows-1253", "CP1253"}, {"Windows-1254", "CP1254"}, {"Windows-1255", "CP1255"},
    {"Windows-1256", "CP1256"}, {"Windows-1257", "CP1257"}, {"Windows-1258", "CP1258"},
    {"Windows-874", "CP874"},   {"KOI8-R", "KOI8-R"},       {"KOI8-U", "KOI8-U"},
    {"CP866", "CP866"},
};

}  // namespace

std::string ChosenCodePage() {
    // A stored "CP1251" is returned as it is; an empty value or a page not in the table gives
    // kAutoCodePage.
    const std::string page = ProgramSettings().value(kKey, kAutoCodePage).toString().toStdString();
    for (const Choice& c : kChoices) {
        if (page == c.page) return page;
    }
    return kAutoCodePage;  // nothing set, or a value this program does not offer
}

void SetChosenCodePage(const std::string& page) {
    QSettings settings = ProgramSettings();
    settings.setValue(kKey, QString::fromStdString(page));
    // sync writes the value out at once rather than leaving it for later.
    settings.sync();
}

void AddCodePageMenu(QMenu& menu) {
    menu.addSeparator();
    QMenu* pages = menu.addMenu(QStringLiteral("Кодировка файлов не в UTF-8"));
    // The group is parented to the submenu, so it is destroyed with it. It keeps one entry checked
    // at a time.
    auto* group = new QActionGroup(pages);
    // Read once, when the menu is built, to decide which entry starts checked.
    const std::string chosen = ChosenCodePage();
    auto add = [&](const QString& label, const std::string& page) {
        QAction* action = pages->addAction(label);
        action->setCheckable(true);
        action->setChecked(page == chosen);
        group->addAction(action);
        // The page is captured by value because the action outlives this call.
        QObject::connect(action, &QAction::triggered, [page] { SetChosenCodePage(page); });
    };
    add(QStringLiteral("Автоматически"), kAutoCodePage);
    for (const Choice& c : kChoices) add(QString::fromLatin1(c.label), c.page);
}

}  // namespace skorvane::app
