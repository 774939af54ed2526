// The window tests run inside one application object, as the program does.

#include <gtest/gtest.h>

#include "app/about.h"
#include "app/main.h"
#include "platform/application.h"
#include "platform/look.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    skorvane::vcl::TApplication application(argc, argv);
    skorvane::vcl::ApplyClassicLook(application);
    application.SetTitle(QStringLiteral("Skorvane"));
    return RUN_ALL_TESTS();
}
