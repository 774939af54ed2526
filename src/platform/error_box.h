#pragma once
// The application's error box: every error that leaves an event handler ends up here.

#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>

namespace skorvane::vcl {

struct ErrorBoxContent {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// Shows the box and returns when the user has dismissed it. Replaceable, so that tests can
// see what would be shown without a modal loop.
using ErrorBoxPresenter = std::function<void(const ErrorBoxContent&)>;
void SetErrorBoxPresenter(ErrorBoxPresenter presenter);  // empty: the real message box

// Ends any mouse grab, drops the silent kind (EAbort), and shows the error's message with
// the period rule, captioned with the application title.
void ShowException(const std::exception& error);

// Runs an event handler; an error that leaves it goes to the error box, right there, so
// that it never unwinds through the toolkit's own frames.
void RunHandler(const std::function<void()>& handler);
template <class F>
auto Handler(F handler) {
    return [handler] { RunHandler(handler); };
}

// For an error before the message loop runs: a plain box captioned "Application Error".
void ShowLastResortError(const std::exception& error, const QString& module);

// The error's kind as the box names it, such as "EFOpenError".
QString ErrorKindName(const std::exception& error);

}  // namespace skorvane::vcl
