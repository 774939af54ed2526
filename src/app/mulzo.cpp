// The entry: sets the application up, creates the main window and the hidden About window,
// and runs the message loop until the user ends the application.

#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <exception>

#include "app/about.h"
#include "app/main.h"
#include "app/undo_entry.h"
#include "core/disk/file_size_limit.h"
#include "core/version.h"
#include "mainicon.xpm"  // the icon MAINICON, from resources/
#include "platform/application.h"
#include "platform/error_box.h"
#include "platform/look.h"

int main(int argc, char** argv) {
    skorvane::LetFileSizeLimitFailWrites();
    skorvane::vcl::TApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mulzo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(skorvane::kVersion));
    QGuiApplication::setWindowIcon(QIcon(QPixmap(mainicon_xpm)));
    QGuiApplication::setDesktopFileName(QStringLiteral("mulzo"));
    skorvane::vcl::ApplyClassicLook(application);
    try {
        application.SetTitle(QStringLiteral("Skorvane"));
        skorvane::app::frmMain = new skorvane::app::TfrmMain();
        skorvane::app::frmAbout = new skorvane::app::TfrmAbout();
    } catch (const std::exception& error) {
        skorvane::vcl::ShowLastResortError(error,
                                           QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
        return 1;
    }
    // What a run cut off by a crash left is repaired first, and the user told.
    QTimer::singleShot(0, [] { skorvane::vcl::RunHandler(skorvane::app::RepairCutOffRuns); });
    const int exitCode = application.Run();
    delete skorvane::app::frmAbout;
    delete skorvane::app::frmMain;
    return exitCode;
}
