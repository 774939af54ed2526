#pragma once
// Creates the two application windows for a test, as start-up does, and removes them after.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/about.h"
#include "app/main.h"
#include "app/preview.h"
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

// The changes the preview shows for the file at hand, as they are read out ("2: cat →
// dog": the line's number, the line as it is and as it would be), or the note in their place.
inline std::vector<std::string> ChangesShown(const app::TfrmPreview& preview) {
    std::vector<std::string> rows;
    const QAbstractItemModel* model = preview.lstChanges->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        rows.push_back(model->index(row, 0).data().toString().toStdString());
    }
    return rows;
}

// Does `open`, which brings a preview up, and once it is up hands it to `inPreview`;
// returns when the preview has closed.
inline void WhenPreviewUp(const std::function<void()>& open,
                          const std::function<void(app::TfrmPreview&)>& inPreview) {
    QTimer poll;
    poll.start(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = dynamic_cast<app::TfrmPreview*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible()) return;
        poll.stop();
        inPreview(*preview);
        preview->close();  // where the apply failed and left it open
    });
    open();
}

// Opens the preview of what is typed (Shift+Enter on Replace, or on `from`) and, once it is
// up, hands it to `inPreview`; returns when the preview has closed.
inline void WithPreview(const std::function<void(app::TfrmPreview&)>& inPreview,
                        QWidget* from = nullptr) {
    WhenPreviewUp(
        [from]() mutable {
            QApplication::setActiveWindow(app::frmMain);
            if (!from) from = app::frmMain->cmdRepl;
            from->setFocus();
            QTest::keyClick(from, Qt::Key_Return, Qt::ShiftModifier);
        },
        inPreview);
}

}  // namespace skorvane::testing
