// The platform layer's tests run inside one application object with the program's look.

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/look.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    skorvane::vcl::TApplication application(argc, argv);
    skorvane::vcl::ApplyClassicLook(application);
    return RUN_ALL_TESTS();
}
