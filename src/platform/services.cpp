/*
 * Builds the set of desktop services, each member a lambda over the matching Qt dialog, menu or
 * URL call. TheServices keeps one shared copy that tests may overwrite member by member, and
 * RestoreDesktopServices puts the desktop set back.
 */
#include "platform/services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QUrl>

namespace skorvane::vcl {
namespace {

Services DesktopServices() {
    return {
        [](const ErrorBoxContent& content) {
            QMessageBox box(content.icon, content.caption, BreakableAfterSlashes(content.text),
                            content.buttons);
            // Application-modal, so no other window takes input until the box is closed; exec
            // blocks until then.
            box.setWindowModality(Qt::ApplicationModal);
            box.exec();
        },
        [](const QString& address) { return QDesktopServices::openUrl(QUrl(address)); },
        [](QMenu& menu, const QPoint& at) { menu.exec(at); },
        [](const ErrorBoxContent& content) {
            QMessageBox box(content.icon, content.caption, BreakableAfterSlashes(content.text),
                            content.buttons);
            box.setWindowModality(Qt::ApplicationModal);
            // exec returns the clicked standard button as an int, so it is cast back to the button
            // type askBox promises.
            return static_cast<QMessageBox::StandardButton>(box.exec());
        },
        [](const FileDialogContent& content) {
            return QFileDialog::getOpenFileName(content.parent, content.caption, content.folder,
                                                content.filter);
        },
        [](const FileDialogContent& content) {
            return QFileDialog::getSaveFileName(content.parent, content.caption, content.folder,
                                                content.filter);
        },
    };
}

}  // namespace

QString BreakableAfterSlashes(const QString& text) {
    QString breakable = text;
    // Each "/" gains a zero-width space after it, so "/usr/share" grows by two characters and may
    // wrap after either slash.
    breakable.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));  // a zero-width space
    return breakable;
}

Services& TheServices() {
    // Built on the first call only; every later call returns the same object, which tests may
    // change.
    static Services services = DesktopServices();
    return services;
}

void RestoreDesktopServices() {
    // Assigns a whole fresh set, so any member a test replaced is returned to the desktop's.
    TheServices() = DesktopServices();
}

}  // namespace skorvane::vcl
