#include "platform/services.h"

#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

namespace skorvane::vcl {
namespace {

Services DesktopServices() {
    return {
        [](const ErrorBoxContent& content) {
            QMessageBox box(content.icon, content.caption, content.text, content.buttons);
            box.setWindowModality(Qt::ApplicationModal);
            box.exec();
        },
        [](const QString& address) { return QDesktopServices::openUrl(QUrl(address)); },
        [](QMenu& menu, const QPoint& at) { menu.exec(at); },
    };
}

}  // namespace

Services& TheServices() {
    static Services services = DesktopServices();
    return services;
}

void RestoreDesktopServices() {
    TheServices() = DesktopServices();
}

}  // namespace skorvane::vcl
