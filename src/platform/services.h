#pragma once
// What the windows ask of the desktop: the error box, opening an address, running a popup
// menu, a question. One set, in one place, so that a test can stand in for any of them.

#include <QMessageBox>
#include <QString>
#include <functional>

class QMenu;
class QPoint;
class QWidget;

namespace skorvane::vcl {

struct ErrorBoxContent {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Critical;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

// A file dialog's question: over which window, its title, the folder it opens in, and the
// kinds of file it offers ("Файлы CSV (*.csv);;Все файлы (*)").
struct FileDialogContent {
    QWidget* parent = nullptr;
    QString caption;
    QString folder;
    QString filter;
};

struct Services {
    // Shows the box and returns when the user has dismissed it.
    std::function<void(const ErrorBoxContent&)> showErrorBox;
    // Hands an address ("http://...", "mailto:...", a folder's URL) to the desktop; false
    // when the desktop reports that it could not open it.
    std::function<bool(const QString& address)> openAddress;
    // Runs the menu at a screen position and returns when it has closed.
    std::function<void(QMenu& menu, const QPoint& at)> runMenu;
    // Shows a box with a question and returns the button the user chose.
    std::function<QMessageBox::StandardButton(const ErrorBoxContent&)> askBox;
    // The path of a file to open, or of one to save to; empty where the user chose none.
    std::function<QString(const FileDialogContent&)> openFileName;
    std::function<QString(const FileDialogContent&)> saveFileName;
};

// The text as the error box shows it: a long path may break after each "/", so that a box
// within the screen's width still shows the path's end.
QString BreakableAfterSlashes(const QString& text);

// The services in use. Each starts as the desktop's own; tests replace members and call
// RestoreDesktopServices() afterwards.
Services& TheServices();
void RestoreDesktopServices();

}  // namespace skorvane::vcl
