#include "platform/error_box.h"

#include <cxxabi.h>

#include <QWidget>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/errors.h"
#include "platform/application.h"

namespace skorvane::vcl {
namespace {

ErrorBoxPresenter& Presenter() {
    static ErrorBoxPresenter presenter;
    return presenter;
}

void Present(const ErrorBoxContent& content) {
    if (Presenter()) {
        Presenter()(content);
        return;
    }
    QMessageBox box(content.icon, content.caption, content.text, content.buttons);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString MessageOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error)) {
        return QString::fromLocal8Bit(own->Message());
    }
    return QString::fromLocal8Bit(error.what());
}

}  // namespace

void SetErrorBoxPresenter(ErrorBoxPresenter presenter) {
    Presenter() = std::move(presenter);
}

QString ErrorKindName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    QString name = QString::fromLatin1(status == 0 ? demangled.get() : mangled);
    return name.mid(name.lastIndexOf(QLatin1String("::")) + 1).remove(QLatin1Char(':'));
}

void ShowException(const std::exception& error) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (dynamic_cast<const EAbort*>(&error)) return;
    const std::string message = MessageOf(error).toLocal8Bit().toStdString();
    Present({ApplicationTitle(), QString::fromLocal8Bit(ErrorBoxText(message))});
}

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void ShowLastResortError(const std::exception& error, const QString& module) {
    QString message = MessageOf(error);
    if (!message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
    const QString address = QStringLiteral("%1")
                                .arg(reinterpret_cast<quintptr>(&error), 8, 16, QLatin1Char('0'))
                                .toUpper();
    Present({QStringLiteral("Application Error"),
             QStringLiteral("Exception %1 in module %2 at %3.\n%4")
                 .arg(ErrorKindName(error), module, address, message)});
}

}  // namespace skorvane::vcl
