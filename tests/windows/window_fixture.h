#pragma once
// Creates the two application windows for a test, as start-up does, and removes them after.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/about.h"
#include "app/main.h"
#include "platform/application.h"
#include "platform/error_box.h"

namespace skorvane::testing {

class WindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::frmMain = new app::TfrmMain();
        app::frmAbout = new app::TfrmAbout();
        vcl::TheServices().showErrorBox = [this](const vcl::ErrorBoxContent& box) {
            shown.push_back(box);
        };
    }
    void TearDown() override {
        vcl::RestoreDesktopServices();
        delete app::frmAbout;
        delete app::frmMain;
        app::frmAbout = nullptr;
        app::frmMain = nullptr;
    }
    void ShowMain() {
        app::frmMain->show();
        app::frmMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app::frmMain));
        QApplication::processEvents();
    }

    // Types into a text box as the user does, a line break with Enter.
    void Type(vcl::TMemo* box, const QString& text) {
        box->setFocus();
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                QTest::keyClicks(box, QString(c));
            }
        }
    }

    std::vector<vcl::ErrorBoxContent> shown;  // what the error box would have shown
};

}  // namespace skorvane::testing
