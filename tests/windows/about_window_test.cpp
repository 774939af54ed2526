/*
 * Tests the About window: that it is modal, where the focus and Enter and Escape lead, where it is
 * placed, what its links open, that the main window's button shows it, and that every caption
 * fits. ShowAboutAnd queues a zero-delay timer before ShowModal, so the callback runs inside the
 * About window's modal loop. That callback must close the window, or ShowModal does not return.
 */
#include <QTimer>

#include "window_fixture.h"

namespace skorvane::testing {
namespace {

using app::frmAbout;
using app::frmMain;

// Runs `whileOpen` once the About window's modal loop is running.
int ShowAboutAnd(std::function<void()> whileOpen) {
    // processEvents lets the just-shown window settle before the callback inspects it.
    QTimer::singleShot(0, [whileOpen] {
        QApplication::processEvents();
        whileOpen();
    });
    return frmAbout->ShowModal();
}

TEST_F(WindowsTest, AboutOpensModallyWithTheFocusOnCloseAndEnterClosesIt) {
    ShowMain();
    bool wasModal = false;
    QWidget* focused = nullptr;
    // "*.zzz" is typed into the mask box before the click on cmdAppl. The file list keeping its
    // earlier mask shows the blocked click changed nothing.
    frmMain->txtMask->setText(QStringLiteral("*.zzz"));
    const int result = ShowAboutAnd([&] {
        wasModal = QApplication::activeModalWidget() == frmAbout;
        focused = QApplication::focusWidget();
        // Through the window system, as a user's click comes: the main window takes none.
        QTest::mouseClick(frmMain->windowHandle(), Qt::LeftButton, {},
                          frmMain->cmdAppl->mapTo(frmMain, frmMain->cmdAppl->rect().center()));
        // Escape is expected to leave the window open, and Enter on the close button ends
        // ShowModal with mrCancel.
        QTest::keyClick(frmAbout, Qt::Key_Escape);  // no cancel button: stays open
        EXPECT_TRUE(frmAbout->isVisible());
        QTest::keyClick(frmAbout->cmsClose, Qt::Key_Return);
    });
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(frmMain->flbFiles->List().Mask(), "*.html;*.htm;*.txt");
    EXPECT_EQ(focused, frmAbout->cmsClose);
    EXPECT_EQ(result, vcl::TForm::mrCancel);
    EXPECT_FALSE(frmAbout->isVisible());
}

TEST_F(WindowsTest, AboutOpensCentredFirstAndWhereTheUserLeftItAfterwards) {
    QPoint first;
    ShowAboutAnd([&] {
        // The frame's corner is used for the horizontal centring on the primary screen, and the
        // move is made before closing so the next opening can be compared.
        first = frmAbout->frameGeometry().topLeft();
        frmAbout->move(10, 20);
        QTest::mouseClick(frmAbout->cmsClose, Qt::LeftButton);
    });
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(first.x(), (screen.width() - frmAbout->frameGeometry().width()) / 2);
    QPoint second;
    ShowAboutAnd([&] {
        second = frmAbout->pos();
        // Closing through close() must also end ShowModal and keep the position the window was
        // moved to.
        frmAbout->close();  // the title bar's close button
    });
    EXPECT_EQ(second, QPoint(10, 20));
}

TEST_F(WindowsTest, AboutLinksOpenTheirAddressesAndLeaveTheWindowOpen) {
    std::vector<QString> opened;
    // The service is replaced to record each address. Returning false also checks that a failed
    // opening shows no message.
    vcl::TheServices().openAddress = [&](const QString& a) {
        opened.push_back(a);
        return false;  // as if nothing could open it: still no message
    };
    bool stillOpen = true;
    ShowAboutAnd([&] {
        for (QWidget* link :
             {static_cast<QWidget*>(frmAbout->Label4), static_cast<QWidget*>(frmAbout->Label5),
              static_cast<QWidget*>(frmAbout->Label6)}) {
            QTest::mouseClick(link, Qt::LeftButton);
            stillOpen =
                stillOpen && frmAbout->isVisible() && QApplication::activeModalWidget() == frmAbout;
        }
        // Calling the close handler directly ends the modal loop after all three links have been
        // clicked.
        frmAbout->cmsCloseClick(frmAbout->cmsClose);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(shown.empty());
    // Label4's text is opened as it is, while both other labels are opened with "mailto:" before
    // their text.
    const std::vector<QString> expected = {frmAbout->Label4->text(),
                                           "mailto:" + frmAbout->Label5->text(),
                                           "mailto:" + frmAbout->Label6->text()};
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(frmAbout->Label4->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(frmAbout->Label5->font().underline());
}

TEST_F(WindowsTest, AboutButtonOfTheMainWindowShowsTheAboutWindow) {
    ShowMain();
    bool opened = false;
    // The timer is queued before the click, so it fires inside the modal loop that the click
    // starts, then closes the window so the click returns.
    QTimer::singleShot(0, [&] {
        opened = frmAbout->isVisible();
        frmAbout->close();
    });
    QTest::mouseClick(frmMain->cmdAbout, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(frmAbout->isVisible());
}

// Every text must fit its place with the font the program uses.
TEST_F(WindowsTest, EveryCaptionFitsItsPlace) {
    // SCOPED_TRACE names the failing caption. Labels must fit their text and end 3 pixels inside
    // their parent, buttons need 8 spare pixels and group titles need 16.
    for (QWidget* window : {static_cast<QWidget*>(frmMain), static_cast<QWidget*>(frmAbout)}) {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
            EXPECT_LE(label->geometry().right(), label->parentWidget()->width() - 3);
        }
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width());
        }
        for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
            SCOPED_TRACE(group->title().toStdString());
            EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title()) + 16, group->width());
        }
    }
}

}  // namespace
}  // namespace skorvane::testing
