// The window tests run inside one application object, as the program does.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "app/about.h"
#include "app/main.h"
#include "platform/application.h"
#include "platform/look.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    skorvane::vcl::TApplication application(argc, argv);
    // Settings the tests make go to a folder of their own, never to the user's.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    skorvane::vcl::ApplyClassicLook(application);
    application.SetTitle(QStringLiteral("Skorvane"));
    return RUN_ALL_TESTS();
}
