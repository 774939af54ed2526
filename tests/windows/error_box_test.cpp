/*
 * Tests the error box the program shows. SetUp swaps the desktop service that shows the box for
 * one that records each box's content in `shown`, and TearDown puts the services back. Every test
 * can then read what would have been shown without opening a real dialog. The cases cover the
 * message with its closing period and the system's error text, the silent kind, errors thrown
 * inside connected handlers, the last-resort box before the event loop, and paths made breakable
 * after slashes.
 */
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "core/errors.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "window_fixture.h"

namespace skorvane::testing {
namespace {

class ErrorBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The lambda captures this, so TearDown must restore the services before the fixture and
        // its vector are destroyed.
        vcl::TheServices().showErrorBox = [this](const vcl::ErrorBoxContent& box) {
            shown.push_back(box);
        };
    }
    void TearDown() override { vcl::RestoreDesktopServices(); }
    std::vector<vcl::ErrorBoxContent> shown;
};

TEST_F(ErrorBoxTest, ShowsTheMessageWithItsPeriodUnderTheTitleWithTheErrorIcon) {
    vcl::ShowException(EFOpenError("Cannot open file /tmp/Ошибка"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Skorvane"));
    EXPECT_EQ(shown[0].text, QStringLiteral("Cannot open file /tmp/Ошибка."));
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// After a failed system call the system's text follows the message, and the period ends
// the whole; a message without one is shown as it was.
TEST_F(ErrorBoxTest, ShowsTheSystemTextAfterTheMessageAndThePeriodAfterBoth) {
    // Each case throws through RunHandler. An errno of 0 means no system call failed, so no system
    // text is added before the period.
    const struct {
        const char* what;
        std::function<void()> raise;
        std::string text;
    } cases[] = {
        {"a file that may not be opened",
         [] { throw EFOpenError(FormatMessage(kCannotOpen, "/tmp/a.txt"), EACCES); },
         std::string("Cannot open file /tmp/a.txt: ") + std::strerror(EACCES) + "."},
        {"a full disk", [] { throw EWriteError(kStreamWrite, ENOSPC); },
         std::string("Stream write error: ") + std::strerror(ENOSPC) + "."},
        {"no call failed", [] { throw EFOpenError(FormatMessage(kCannotOpen, "/tmp/a.txt"), 0); },
         "Cannot open file /tmp/a.txt."},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the size check counts only the box raised by that case.
        shown.clear();
        vcl::RunHandler(c.raise);
        ASSERT_EQ(shown.size(), 1u) << c.what;
        // fromLocal8Bit is used because strerror returns its text in the locale's encoding.
        EXPECT_EQ(shown[0].text, QString::fromLocal8Bit(c.text)) << c.what;
    }
}

TEST_F(ErrorBoxTest, TheSilentKindShowsNothing) {
    vcl::ShowException(EAbort("never shown"));
    EXPECT_TRUE(shown.empty());
}

TEST_F(ErrorBoxTest, AnErrorInAHandlerReachesTheBoxAndTheApplicationGoesOn) {
    vcl::TForm form(QStringLiteral("test"), 200, 100);
    auto* failing = new vcl::TButton(&form, {0, 0, 75, 25}, QStringLiteral("fail"));
    auto* working = new vcl::TButton(&form, {80, 0, 75, 25}, QStringLiteral("work"));
    int worked = 0;
    int steps = 0;  // what the failing handler did before and after its error
    // steps is 1 when the condition is checked, so the throw always happens and the second
    // increment is never reached; the test checks this as steps == 1. The grab is taken first so
    // the test can see that it is released.
    auto fail = [&] {
        ++steps;
        failing->grabMouse();
        if (steps > 0) throw EFCreateError("Cannot create file /x/y.txt");
        ++steps;
    };
    // Handler wraps the lambda so that an exception goes to the error box instead of leaving Qt's
    // signal dispatch.
    QObject::connect(failing, &QPushButton::clicked, vcl::Handler(fail));
    QObject::connect(working, &QPushButton::clicked, vcl::Handler([&] { ++worked; }));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(failing, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Cannot create file /x/y.txt."));
    EXPECT_EQ(steps, 1) << "the handler ran up to its error, and no further";
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the grab is released before the box";

    // Two clicks that still count, with no new box, show that the event loop keeps dispatching
    // after the failure.
    QTest::mouseClick(working, Qt::LeftButton);
    QTest::mouseClick(working, Qt::LeftButton);
    EXPECT_EQ(worked, 2);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ErrorBoxTest, AnErrorBeforeTheLoopGivesTheLastResortBox) {
    vcl::ShowLastResortError(EInvalidOperation("Text exceeds memo capacity"), "mulzo");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Application Error"));
    // Eight to sixteen hex digits fit an address of either 32-bit or 64-bit width.
    const QRegularExpression form(
        QStringLiteral("^Exception EInvalidOperation in module mulzo at [0-9A-F]{8,16}\\.\\n"
                       "Text exceeds memo capacity\\.$"));
    EXPECT_TRUE(form.match(shown[0].text).hasMatch()) << shown[0].text.toStdString();
}

TEST(ErrorBoxText, ALongPathMayBreakAfterEachSlashAndKeepsItsCharacters) {
    const struct {
        QString shown;
        QString breakable;
    } cases[] = {
        {QStringLiteral("Cannot open file /a/b.txt."),
         QStringLiteral("Cannot open file /\u200Ba/\u200Bb.txt.")},
        {QStringLiteral("Text exceeds memo capacity."),
         QStringLiteral("Text exceeds memo capacity.")},
        {QStringLiteral("//x"), QStringLiteral("/\u200B/\u200Bx")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vcl::BreakableAfterSlashes(c.shown), c.breakable) << c.shown.toStdString();
        // Removing every zero-width space gives back the input, so the function only adds break
        // points. With "//x", each of the adjacent slashes gets its own break.
        EXPECT_EQ(vcl::BreakableAfterSlashes(c.shown).remove(QChar(0x200B)), c.shown);
    }
}

}  // namespace
}  // namespace skorvane::testing
