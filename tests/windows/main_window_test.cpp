/*
 * Checks the main window built by the shared fixture: each control's parent, geometry, caption and
 * visibility, the names a screen reader gets, the Tab order, how Enter, Space and Escape behave,
 * the two ways of closing, and where the window opens. Most tests call ShowMain first and then
 * work on the global frmMain. The close test instead queues an action and runs the application
 * loop until it returns.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLineEdit>
#include <functional>

#include "window_fixture.h"

namespace skorvane::testing {
namespace {

using app::frmMain;

// Picks the text by widget kind. Widgets that are none of these four kinds, such as the tree and
// the file list, give an empty string, so their rows expect "".
QString CaptionOf(const QWidget* w) {
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* m = dynamic_cast<const vcl::TMemo*>(w)) return m->toPlainText();
    return {};
}

// The table is built before ShowMain runs, so control and parent are functions that read frmMain's
// members only when the loop checks each row.
struct ControlRow {
    const char* name;
    std::function<QWidget*()> control;
    std::function<QWidget*()> parent;
    // Qt geometry is relative to the parent widget, so nested controls have small offsets inside
    // their group box.
    QRect geometry;
    const char* caption;
    // Also serves as the expected enabled state in the loop.
    bool visible;
};

TEST_F(WindowsTest, MainWindowHoldsEveryControlInItsPlace) {
    auto main = [] { return static_cast<QWidget*>(frmMain); };
    auto group1 = [] { return static_cast<QWidget*>(frmMain->GroupBox1); };
    auto group2 = [] { return static_cast<QWidget*>(frmMain->GroupBox2); };
    auto group3 = [] { return static_cast<QWidget*>(frmMain->GroupBox3); };
    auto group4 = [] { return static_cast<QWidget*>(frmMain->GroupBox4); };
    const ControlRow rows[] = {
        {"GroupBox1", group1, main, {0, 0, 465, 193}, "Выбор файлов:", true},
        {"trvPath", [] { return frmMain->trvPath; }, group1, {6, 16, 249, 169}, "", true},
        {"flbFiles", [] { return frmMain->flbFiles; }, group1, {259, 16, 199, 97}, "", true},
        {"txtMask",
         [] { return frmMain->txtMask; },
         group1,
         {259, 120, 121, 21},
         "*.html;*.htm;*.txt",
         true},
        {"cmdAppl", [] { return frmMain->cmdAppl; }, group1, {384, 117, 75, 25}, "Применить", true},
        {"GroupBox2", group2, main, {0, 193, 465, 221}, "Замена:", true},
        {"GroupBox3", group3, group2, {4, 11, 457, 97}, "Что искать:", true},
        {"memSrc", [] { return frmMain->memSrc; }, group3, {4, 13, 449, 80}, "", true},
        {"GroupBox4", group4, group2, {4, 120, 457, 97}, "На что заменять:", true},
        {"memRepl", [] { return frmMain->memRepl; }, group4, {4, 13, 449, 80}, "", true},
        {"memFind", [] { return frmMain->memFind; }, main, {416, 152, 41, 33}, "", false},
        {"cmdRepl", [] { return frmMain->cmdRepl; }, main, {308, 417, 75, 25}, "Заменить", true},
        {"cmdClose", [] { return frmMain->cmdClose; }, main, {388, 417, 75, 25}, "Закрыть", true},
        {"cmdAbout", [] { return frmMain->cmdAbout; }, main, {2, 417, 75, 25}, "О...", true},
    };
    ShowMain();
    EXPECT_EQ(frmMain->windowTitle(), QStringLiteral("Skorvane (масовая замена текста в файлах)"));
    EXPECT_EQ(frmMain->size(), QSize(465, 443));
    // Equal minimum and maximum sizes mean the window has a fixed size.
    EXPECT_EQ(frmMain->minimumSize(), frmMain->maximumSize()) << "not resizable";
    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* control = row.control();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), row.parent());
        EXPECT_EQ(control->geometry(), row.geometry);
        EXPECT_EQ(CaptionOf(control), QString::fromUtf8(row.caption));
        EXPECT_EQ(control->isVisible(), row.visible);
        EXPECT_EQ(control->isEnabled(), row.visible);  // only memFind is hidden and disabled
    }
    EXPECT_TRUE(frmMain->memFind->isReadOnly());
    EXPECT_EQ(frmMain->memFind->focusPolicy(), Qt::NoFocus);
    // The file list starts with the same mask that the mask box shows.
    EXPECT_EQ(frmMain->flbFiles->List().Mask(), "*.html;*.htm;*.txt");
}

// What a screen reader says of each control: its own caption, not its frame's.
TEST_F(WindowsTest, EachControlIsReadByItsOwnCaption) {
    // Here the names come from the accessibility interface, not from the caption table above. For
    // example, txtMask, trvPath and flbFiles have no visible caption but are still given names.
    const struct {
        std::function<QWidget*()> control;
        const char* name;
    } rows[] = {
        {[] { return frmMain->memSrc; }, "Что искать:"},
        {[] { return frmMain->memRepl; }, "На что заменять:"},
        {[] { return frmMain->txtMask; }, "Маска"},
        {[] { return frmMain->trvPath; }, "Папки"},
        {[] { return frmMain->flbFiles; }, "Файлы"},
    };
    for (const auto& row : rows) {
        // queryAccessibleInterface can return null, and ASSERT then stops the test rather than
        // dereferencing it.
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row.control());
        ASSERT_NE(read, nullptr) << row.name;
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromUtf8(row.name));
    }
}

TEST_F(WindowsTest, TabCyclesThroughTheControlsStartingAtTheTree) {
    ShowMain();
    // The list ends with trvPath again, so the ninth Tab checks the wrap from cmdAbout back to the
    // tree. The group boxes and the hidden memFind are never in the cycle.
    const std::vector<QWidget*> cycle = {frmMain->trvPath, frmMain->flbFiles, frmMain->txtMask,
                                         frmMain->cmdAppl, frmMain->memSrc,   frmMain->memRepl,
                                         frmMain->cmdRepl, frmMain->cmdClose, frmMain->cmdAbout,
                                         frmMain->trvPath};
    EXPECT_EQ(QApplication::focusWidget(), frmMain->trvPath);
    for (std::size_t i = 1; i < cycle.size(); ++i) {
        // The key goes to whatever widget currently has focus, as a user's key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), cycle[i]) << "after Tab number " << i;
    }
}

TEST_F(WindowsTest, EnterAndSpacePressOnlyTheFocusedButton) {
    ShowMain();
    frmMain->txtMask->setText(QStringLiteral("*.c"));
    // Enter in the mask box does not apply the mask, so the list keeps its starting mask. Only
    // cmdAppl applies it.
    QTest::keyClick(frmMain->txtMask, Qt::Key_Return);
    EXPECT_EQ(frmMain->flbFiles->List().Mask(), "*.html;*.htm;*.txt") << "Enter in the mask box";

    frmMain->cmdAppl->setFocus();
    QTest::keyClick(frmMain->cmdAppl, Qt::Key_Return);
    EXPECT_EQ(frmMain->flbFiles->List().Mask(), "*.c");

    frmMain->txtMask->setText(QStringLiteral("*.h"));
    frmMain->cmdAppl->setFocus();
    // Space on the focused button applies whatever the mask box holds at that moment, here "*.h".
    QTest::keyClick(frmMain->cmdAppl, Qt::Key_Space);
    EXPECT_EQ(frmMain->flbFiles->List().Mask(), "*.h");
}

TEST_F(WindowsTest, EscapeDoesNothingAndEnterInABoxStartsALine) {
    ShowMain();
    frmMain->memSrc->setFocus();
    QTest::keyClicks(frmMain->memSrc, "ab");
    // Return inside the box starts a new line instead of pressing a button.
    QTest::keyClick(frmMain->memSrc, Qt::Key_Return);
    QTest::keyClicks(frmMain->memSrc, "cd");
    QTest::keyClick(frmMain->memSrc, Qt::Key_Escape);
    // Escape sent to the window itself must not close it either.
    QTest::keyClick(frmMain, Qt::Key_Escape);
    EXPECT_TRUE(frmMain->isVisible());
    const TMemoStrings& lines = frmMain->memSrc->Lines();
    // Lines joins the lines with CR LF, while the widget's own text uses "\n". That gives two
    // lines with no trailing break.
    EXPECT_EQ(lines.Text(), "ab\r\ncd");
    EXPECT_EQ(lines.Count(), 2);
    // Tab in the box moves focus rather than typing a tab, which is why the text below stays
    // "ab\ncd".
    QTest::keyClick(frmMain->memSrc, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), frmMain->memRepl);
    EXPECT_EQ(frmMain->memSrc->toPlainText(), QStringLiteral("ab\ncd"));
}

TEST_F(WindowsTest, CloseAndTheTitleBarEndTheLoopWithExitCodeZero) {
    const std::vector<std::function<void()>> ways = {
        [] { QTest::mouseClick(frmMain->cmdClose, Qt::LeftButton); },
        [] { frmMain->close(); },  // the title bar's close button, Alt+F4
    };
    for (const auto& way : ways) {
        // A zero timer queues the action so that it runs inside Run's event loop. Run then returns
        // once the window has closed.
        QTimer::singleShot(0, way);
        EXPECT_EQ(vcl::Application()->Run(), 0);
        EXPECT_FALSE(frmMain->isVisible());
    }
    // After both ways of closing, shown is expected to be empty.
    EXPECT_TRUE(shown.empty());
}

TEST_F(WindowsTest, MainWindowOpensCentredOnTheScreen) {
    ShowMain();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = frmMain->frameGeometry();
    // The frame includes the window decorations. For example, a 1920-wide screen and a 475-wide
    // frame give (1920-475)/2 = 722. The result is clamped at 0 when the frame is wider than the
    // screen.
    EXPECT_EQ(frame.left(), std::max(0, (screen.width() - frame.width()) / 2));
    EXPECT_EQ(frame.top(), std::max(0, (screen.height() - frame.height()) / 2));
}

}  // namespace
}  // namespace skorvane::testing
