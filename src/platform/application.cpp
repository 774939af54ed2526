#include "platform/application.h"

#include <QLibraryInfo>

#include <QMetaObject>
#include <exception>
#include <stdexcept>

#include "platform/error_box.h"
#include "platform/form.h"

namespace skorvane::vcl {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The main form ends the application itself; hidden or closed other windows do not.
    setQuitOnLastWindowClosed(false);
    // The standard texts Qt shows (a text box's menu, the buttons of its dialogs) in Russian
    // like the program's own captions, whatever the locale.
    if (qtTexts_.load(QStringLiteral("qtbase_ru"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&qtTexts_);
    }
}

TApplication::~TApplication() = default;

void TApplication::FormCreated(TForm* form) {
    if (!mainForm_) mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form) {
    if (mainForm_ == form) mainForm_ = nullptr;
}

int TApplication::Run() {
    if (mainForm_) mainForm_->show();
    return exec();
}

void TApplication::Terminate() {
    // Queued, so that the loop ends after the message at hand, as a posted quit would.
    QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
    return true;
}

TApplication* Application() {
    return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

QString ApplicationTitle() {
    const TApplication* app = Application();
    return app ? app->Title() : QString();
}

}  // namespace skorvane::vcl
