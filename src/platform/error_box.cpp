/*
 * Turns exceptions into error box content and hands it to the services. ShowException serves
 * errors from event handlers, and RunHandler wraps a handler with it. ShowLastResortError formats
 * errors met outside the message loop. ErrorKindName gives the exception's class name for that
 * box.
 */
#include "platform/error_box.h"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define SKORVANE_HAS_CXXABI 1
#endif

#include <QWidget>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/errors.h"
#include "platform/application.h"

namespace skorvane::vcl {
namespace {

void Present(const ErrorBoxContent& content) {
    TheServices().showErrorBox(content);
}

QString MessageOf(const std::exception& error) {
    // The program's own Exception supplies its Message() in place of what(); both are read as
    // local 8-bit text.
    if (const auto* own = dynamic_cast<const Exception*>(&error)) {
        return QString::fromLocal8Bit(own->Message());
    }
    return QString::fromLocal8Bit(error.what());
}

}  // namespace

// The dynamic type's name, demangled where cxxabi.h exists; on failure the raw name is kept. Only
// what follows the last ':' is returned, and a name without one stays whole.
QString ErrorKindName(const std::exception& error) {
    const char* name = typeid(error).name();
#ifdef SKORVANE_HAS_CXXABI
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    if (status == 0) name = demangled.get();
    QString kind = QString::fromLatin1(name);
#else
    QString kind = QString::fromLatin1(name);
#endif
    // Only the class's own name, without its namespaces.
    return kind.mid(kind.lastIndexOf(QLatin1Char(':')) + 1);
}

void ShowException(const std::exception& error) {
    // Any mouse grab is ended first, even for EAbort, so it is not left in place while the box is
    // up.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (dynamic_cast<const EAbort*>(&error)) return;
    // The message goes back to local bytes because ErrorBoxText takes a std::string.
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
    // One period is added where none ends the text: "Disk full" becomes "Disk full.".
    if (!message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
    // The exception object's address in upper-case hex, zero-padded to at least 8 digits.
    const QString address = QStringLiteral("%1")
                                .arg(reinterpret_cast<quintptr>(&error), 8, 16, QLatin1Char('0'))
                                .toUpper();
    Present({QStringLiteral("Application Error"),
             QStringLiteral("Exception %1 in module %2 at %3.\n%4")
                 .arg(ErrorKindName(error), module, address, message)});
}

}  // namespace skorvane::vcl
