// The text box as a user meets it: keys, the mouse, the clipboard, its menu, and a line of
// millions of characters drawn where the view is.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "platform/controls.h"
#include "platform/memo_accessible.h"
#include "platform/services.h"

namespace skorvane::testing {
namespace {

using vcl::TMemo;

class TextBoxTest : public ::testing::Test {
  protected:
    // The window must be exposed before it can take focus or be grabbed into an image.
    // processEvents delivers the pending show and focus events, so the first simulated key reaches
    // the box.
    void SetUp() override {
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
        QApplication::processEvents();
    }
    // The text with a '|' where the cursor stands.
    QString WithCursor() const {
        QString text = box.toPlainText();
        const vcl::TextPosition at = box.CursorPosition();
        qsizetype lineStart = 0;
        for (qsizetype line = 0; line < at.line; ++line) {
            lineStart = text.indexOf(u'\n', lineStart) + 1;
        }
        return text.insert(lineStart + at.column, QLatin1Char('|'));
    }
    // The clipboard is cleared first so that a Ctrl+C with nothing selected reads back as "" and
    // not as an earlier row's text. The check also ties what Ctrl+C puts on the clipboard to the
    // box's own selection.
    QString Copied() {
        QApplication::clipboard()->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), box.selectedText());
        return QApplication::clipboard()->text();
    }

  public:
    // The middle of the character at `column` of the first line shown.
    QPoint PointAt(qsizetype column, int row = 0) const {
        // Kerning is turned off so that the width of a prefix plus half of the next character
        // falls at that character's middle.
        QFont font = box.font();
        font.setKerning(false);
        const QFontMetricsF metrics(font);
        // The row and column must exist in the box's current text; indexing past them is not
        // guarded.
        const QString line = box.toPlainText().split(u'\n')[row];
        const qreal x = metrics.horizontalAdvance(line.left(column)) +
                        metrics.horizontalAdvance(line[column]) / 2;
        // The line height is built from rounded-up ascent and descent, so row r's middle lies (r +
        // 0.5) line heights below the 4-pixel margin. For row 1 that is 4 + 1.5 × lineHeight.
        const qreal lineHeight = std::ceil(metrics.ascent()) + std::ceil(metrics.descent());
        // The same 4 pixels are taken as the margin on both axes.
        return QPointF(4 + x, 4 + lineHeight * (row + 0.5)).toPoint();
    }

  protected:
    // gtest builds a new fixture for each test, so each test starts from a fresh box.
    TMemo box{nullptr, {0, 0, 449, 80}};
};

// One case of the key table. The name is streamed with any failure so the broken row can be seen.
struct KeyRow {
    const char* name;
    QString start;
    std::function<void(TMemo&)> keys;
    QString withCursor;  // the text afterwards, with a '|' where the cursor is
    QString copied;      // what the selection then holds
};

// Sends each key with its modifiers in the order given, one press and release at a time.
void Keys(TMemo& box, std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys) {
    for (const auto& [key, modifiers] : keys) QTest::keyClick(&box, key, modifiers);
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Each row starts from a freshly set text, and the expected results show the cursor at its start
// after setPlainText.
TEST_F(TextBoxTest, KeysMoveSelectEditAndUndoAsInADesktopTextBox) {
    const KeyRow rows[] = {
        {"Shift+Right selects, Right then stands at the selection's end", "abcdef",
         [](TMemo& b) {
             // Two Shift+Right presses from column 0 select "ab" and leave the cursor at column 2.
             Keys(b, {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}});
         },
         "ab|cdef", "ab"},
        {"Up and Down keep the column over a shorter line", "abcdef\nab\nabcdef",
         [](TMemo& b) {
             // End and Left put the cursor at column 5. The first Down is cut short to column 2 by
             // "ab". The second Down returns to the remembered column 5, giving "abcde|f".
             Keys(b, {{Qt::Key_End, kNone},
                      {Qt::Key_Left, kNone},
                      {Qt::Key_Down, kNone},
                      {Qt::Key_Down, kNone}});
         },
         "abcdef\nab\nabcde|f", ""},
        {"Ctrl+End, and Shift+Home selects back to the line's start", "one\ntwo words",
         [](TMemo& b) {
             // Ctrl+End goes to the end of "two words", and Shift+Home selects back to that line's
             // start, so the selection is the whole second line.
             Keys(b, {{Qt::Key_End, kCtrl}, {Qt::Key_Home, kShift}});
         },
         "one\n|two words", "two words"},
        {"Ctrl+Shift+Left selects a word back", "one two",
         [](TMemo& b) {
             Keys(b, {{Qt::Key_End, kNone}, {Qt::Key_Left, kCtrl | kShift}});
         },
         "one |two", "two"},
        {"Ctrl+Backspace erases the word before the cursor", "one two",
         [](TMemo& b) {
             Keys(b, {{Qt::Key_End, kNone}, {Qt::Key_Backspace, kCtrl}});
         },
         "one |", ""},
        {"Enter breaks the line, Delete joins it again", "ab",
         [](TMemo& b) {
             // Return after 'a' puts the cursor at the start of a new line. Left steps back over
             // the '\n', and Delete removes it, which rejoins "ab" with the cursor at column 1.
             Keys(b, {{Qt::Key_Right, kNone},
                      {Qt::Key_Return, kNone},
                      {Qt::Key_Left, kNone},
                      {Qt::Key_Delete, kNone}});
         },
         "a|b", ""},
        {"Ctrl+X cuts and Ctrl+V puts it back elsewhere", "abcd",
         [](TMemo& b) {
             // "a" is cut, leaving "bcd". End goes to column 3, and the paste appends "a", giving
             // "bcda|" with nothing selected.
             Keys(b, {{Qt::Key_Right, kShift},
                      {Qt::Key_X, kCtrl},
                      {Qt::Key_End, kNone},
                      {Qt::Key_V, kCtrl}});
         },
         "bcda|", ""},
        {"Ctrl+Z takes back a paste, Ctrl+Shift+Z brings it again", "abcd",
         [](TMemo& b) {
             // The copy leaves the text as "abcd", and the paste at the end makes "abcda". Undo
             // goes back to "abcd", and redo brings "abcda|" again.
             Keys(b, {{Qt::Key_Right, kShift},
                      {Qt::Key_C, kCtrl},
                      {Qt::Key_End, kNone},
                      {Qt::Key_V, kCtrl},
                      {Qt::Key_Z, kCtrl},
                      {Qt::Key_Z, kCtrl | kShift}});
         },
         "abcda|", ""},
        {"Ctrl+A selects everything", "one\ntwo",
         [](TMemo& b) {
             // Select-all leaves the cursor at the very end, and the copied text keeps the line
             // break as '\n'.
             Keys(b, {{Qt::Key_A, kCtrl}});
         },
         "one\ntwo|", "one\ntwo"},
    };
    // The same box is reused for every row; only its text is replaced.
    for (const KeyRow& row : rows) {
        box.setPlainText(row.start);
        row.keys(box);
        // Copied runs before WithCursor, so each expected cursor also holds after the Ctrl+C that
        // Copied sends.
        EXPECT_EQ(Copied(), row.copied) << row.name;
        EXPECT_EQ(WithCursor(), row.withCursor) << row.name;
    }
}

TEST_F(TextBoxTest, TheMousePlacesTheCursorAndSelects) {
    // The Cyrillic word puts non-ASCII widths into PointAt's measurement and into the double-click
    // word selection.
    const QString text = QStringLiteral("say привет, world\nsecond line");
    const struct {
        const char* name;
        std::function<void(TMemo&, const TextBoxTest&)> mouse;
        QString withCursor;
        QString copied;
    } rows[] = {
        {"a click before a character's middle puts the cursor before it",
         [](TMemo& b, const TextBoxTest& t) {
             // PointAt(5) is the middle of 'р' (after "say п"). Two pixels to its left is still in
             // that character's left half, so the cursor lands at column 5.
             QTest::mouseClick(b.viewport(), Qt::LeftButton, {}, t.PointAt(5) - QPoint(2, 0));
         },
         "say п|ривет, world\nsecond line", ""},
        {"a click on the second line",
         [](TMemo& b, const TextBoxTest& t) {
             QTest::mouseClick(b.viewport(), Qt::LeftButton, {}, t.PointAt(0, 1) - QPoint(2, 0));
         },
         "say привет, world\n|second line", ""},
        {"Shift+click selects from the cursor",
         [](TMemo& b, const TextBoxTest& t) {
             QTest::mouseClick(b.viewport(), Qt::LeftButton, {}, t.PointAt(0) - QPoint(2, 0));
             QTest::mouseClick(b.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                               t.PointAt(3) - QPoint(2, 0));
         },
         "say| привет, world\nsecond line", "say"},
        {"a double-click selects the word",
         [](TMemo& b, const TextBoxTest& t) {
             // Column 6 lies inside "привет" (columns 4 to 9). The double-click selects that word
             // and leaves the cursor at its end, column 10, before the comma.
             QTest::mouseDClick(b.viewport(), Qt::LeftButton, {}, t.PointAt(6));
         },
         "say привет|, world\nsecond line", "привет"},
        {"a drag selects what it passes over",
         [](TMemo& b, const TextBoxTest& t) {
             // The press lands just left of the middle of 'w' (column 12), which becomes the
             // anchor of the drag.
             QTest::mousePress(b.viewport(), Qt::LeftButton, {}, t.PointAt(12) - QPoint(2, 0));
             // The move is built by hand so that the left button is reported as held, which makes
             // it a drag rather than a hover. It ends before 'o' of "second", so the selection
             // runs from "world" to "sec".
             QMouseEvent move(QEvent::MouseMove, t.PointAt(3, 1) - QPoint(2, 0),
                              b.viewport()->mapToGlobal(t.PointAt(3, 1) - QPoint(2, 0)),
                              Qt::NoButton, Qt::LeftButton, {});
             QApplication::sendEvent(b.viewport(), &move);
             QTest::mouseRelease(b.viewport(), Qt::LeftButton, {}, t.PointAt(3, 1) - QPoint(2, 0));
         },
         "say привет, world\nsec|ond line", "world\nsec"},
    };
    for (const auto& row : rows) {
        box.setPlainText(text);
        row.mouse(box, *this);
        EXPECT_EQ(Copied(), row.copied) << row.name;
        EXPECT_EQ(WithCursor(), row.withCursor) << row.name;
    }
}

// Where the viewport shows the end of a line of a million characters, that end is drawn
// there, with the cursor after it; back at the start, the start is.
TEST_F(TextBoxTest, ALineOfAMillionCharactersIsDrawnWhereTheViewIs) {
    // The pasted line is 1,000,003 characters long, and the cursor ends after "END", so the view
    // has to scroll to the line's far end.
    QString line = QString(1'000'000, QLatin1Char('x'));
    QApplication::clipboard()->setText(line + QStringLiteral("END"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    // Lists each x column with a pixel darker than mid-gray in rows 4 to 15, which is the first
    // text line below the 4-pixel margin.
    const auto darkColumns = [this] {
        const QImage shot = box.viewport()->grab().toImage();
        std::vector<int> columns;
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = 4; y < 16; ++y) {
                if (qGray(shot.pixel(x, y)) < 128) {
                    columns.push_back(x);
                    break;
                }
            }
        }
        return columns;
    };
    const QRect cursor = box.cursorRect();
    // After the paste, the cursor sits within the last 20 pixels of the visible width.
    EXPECT_GT(cursor.left(), box.viewport()->width() - 20);
    EXPECT_LT(cursor.right(), box.viewport()->width());
    std::vector<int> dark = darkColumns();
    ASSERT_FALSE(dark.empty());
    // The glyphs of "END" must appear in the 18 pixels before the cursor, and no ink may appear
    // after the cursor's right edge.
    EXPECT_LE(dark.back(), cursor.right()) << "nothing drawn after the line's end";
    EXPECT_TRUE(std::any_of(dark.begin(), dark.end(), [&](int x) {
        return x < cursor.left() - 2 && x > cursor.left() - 20;
    })) << "the line's end drawn before the cursor";
    EXPECT_EQ(WithCursor().right(4), QStringLiteral("END|"));
    QTest::keyClicks(&box, "!");
    // The typed '!' adds one more: 1,000,000 'x', plus "END", plus '!', which is line.size() + 4.
    EXPECT_EQ(box.toPlainText().size(), line.size() + 4);

    // Home scrolls the view back to 0, which is checked by the scroll bar and by the ink.
    QTest::keyClick(&box, Qt::Key_Home);
    EXPECT_EQ(box.horizontalScrollBar()->value(), 0);
    dark = darkColumns();
    ASSERT_FALSE(dark.empty());
    // The first ink sits at most 6 pixels from the left, which is the 4-pixel margin plus a little
    // bearing. The 'x' run must reach the last 10 pixels of the view.
    EXPECT_LE(dark.front(), 6) << "the line's start drawn at the margin";
    EXPECT_GT(dark.back(), box.viewport()->width() - 10) << "drawn across the view";
}

TEST_F(TextBoxTest, TheMenuOffersWhatCanBeDone) {
    // A new menu is built for each call because its entries are enabled from the box's state when
    // the menu is created. The menu is owned by the unique_ptr and freed after reading.
    const auto entries = [this] {
        std::map<QString, bool> enabled;
        std::unique_ptr<QMenu> menu = box.createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) enabled[action->objectName()] = action->isEnabled();
        }
        return enabled;
    };
    // With no text and nothing on the clipboard, every entry is expected to be disabled,
    // select-all included.
    box.setPlainText(QString());
    QApplication::clipboard()->clear();
    EXPECT_EQ(entries(), (std::map<QString, bool>{{"edit-undo", false},
                                                  {"edit-redo", false},
                                                  {"edit-cut", false},
                                                  {"edit-copy", false},
                                                  {"edit-paste", false},
                                                  {"edit-delete", false},
                                                  {"select-all", false}}));
    // The typing makes undo possible. Selecting "c" enables cut, copy and delete, and the
    // clipboard text enables paste; there is nothing to redo.
    QTest::keyClicks(&box, "abc");
    QTest::keyClick(&box, Qt::Key_Left, Qt::ShiftModifier);
    QApplication::clipboard()->setText(QStringLiteral("x"));
    EXPECT_EQ(entries(), (std::map<QString, bool>{{"edit-undo", true},
                                                  {"edit-redo", false},
                                                  {"edit-cut", true},
                                                  {"edit-copy", true},
                                                  {"edit-paste", true},
                                                  {"edit-delete", true},
                                                  {"select-all", true}}));
    // Triggering the delete entry removes the selected "c", leaving "ab".
    std::unique_ptr<QMenu> menu = box.createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QStringLiteral("edit-delete")) action->trigger();
    }
    EXPECT_EQ(box.toPlainText(), QStringLiteral("ab"));
    // A read-only box is expected to offer neither undo nor paste. The other entries are not
    // checked here.
    box.setReadOnly(true);
    const std::map<QString, bool> readOnly = entries();
    EXPECT_FALSE(readOnly.at("edit-undo"));
    EXPECT_FALSE(readOnly.at("edit-paste"));
    box.setReadOnly(false);
}

TEST_F(TextBoxTest, FromTheKeyboardTheMenuOpensAtTheCursor) {
    std::vector<QPoint> openedAt;
    // The menu service is replaced so that each opening is recorded instead of running a menu that
    // would wait for input.
    vcl::TheServices().runMenu = [&](QMenu&, const QPoint& at) { openedAt.push_back(at); };
    box.setPlainText(QStringLiteral("one\ntwo three"));
    QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End places the cursor after "three". Keyboard openings are expected at the middle of
    // the cursor, in global coordinates.
    const QPoint cursor = box.viewport()->mapToGlobal(box.cursorRect().center());
    // The keyboard event carries the position (1, 1), yet the menu is expected at the cursor, so a
    // keyboard opening does not use the event's position.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, {1, 1}, box.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&box, &menuKey);
    // Shift+F10 is expected to give the second opening at the cursor.
    QTest::keyClick(&box, Qt::Key_F10, Qt::ShiftModifier);
    const QPoint clicked = box.viewport()->mapToGlobal(QPoint(30, 5));
    // A mouse opening on the viewport is expected at the clicked point itself.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, {30, 5}, clicked);
    QApplication::sendEvent(box.viewport(), &mouse);
    EXPECT_EQ(openedAt, (std::vector<QPoint>{cursor, cursor, clicked}));
    // Puts back the desktop services so that later tests open real menus.
    vcl::RestoreDesktopServices();
}

// A screen reader reads the text, the cursor and where each character stands, and edits.
TEST_F(TextBoxTest, AScreenReaderReadsAndEditsTheText) {
    // "one\ntwo" has 7 characters, the '\n' counted as one.
    box.setPlainText(QStringLiteral("one\ntwo"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().multiLine);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 7);
    // Offsets 2 to 5 are 'e', '\n', 't' and 'w'.
    EXPECT_EQ(text->text(2, 6), QStringLiteral("e\ntw"));
    // Offsets 4 to 7 select "two", and the cursor is then expected at the selection's end, 7.
    text->setSelection(0, 4, 7);
    EXPECT_EQ(box.selectedText(), QStringLiteral("two"));
    EXPECT_EQ(text->cursorPosition(), 7);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 7));
    const QRect second = text->characterRect(5);
    // One pixel inside the top-left corner of 'w' (offset 5) maps back to offset 5, and 'w' must
    // lie to the right of 't'.
    EXPECT_EQ(text->offsetAtPoint(second.topLeft() + QPoint(1, 1)), 5);
    EXPECT_GT(second.left(), text->characterRect(4).left());
    ASSERT_NE(accessible->editableTextInterface(), nullptr);
    // Offset 3 is just before the '\n', so the "!" ends the first line.
    accessible->editableTextInterface()->insertText(3, QStringLiteral("!"));
    EXPECT_EQ(box.toPlainText(), QStringLiteral("one!\ntwo"));
    box.setReadOnly(true);
    // While the box is read-only, no editing interface is offered at all.
    EXPECT_EQ(accessible->editableTextInterface(), nullptr);
    box.setReadOnly(false);
}

// What a screen reader hears of each edit and selection, recorded in its place.
std::vector<QString> heard;

// Turns the four text-change and selection events into short lines such as "inserted 2 x" and
// skips any other event. The casts rely on each event type matching its event class.
void Hear(const QAccessibleEvent& event) {
    switch (event.type()) {
        case QAccessible::TextInserted: {
            const auto* e = static_cast<const QAccessibleTextInsertEvent*>(&event);
            heard.push_back(
                QStringLiteral("inserted %1 %2").arg(e->changePosition()).arg(e->textInserted()));
            break;
        }
        case QAccessible::TextRemoved: {
            const auto* e = static_cast<const QAccessibleTextRemoveEvent*>(&event);
            heard.push_back(
                QStringLiteral("removed %1 %2").arg(e->changePosition()).arg(e->textRemoved()));
            break;
        }
        case QAccessible::TextUpdated: {
            const auto* e = static_cast<const QAccessibleTextUpdateEvent*>(&event);
            // The two-argument arg fills %2 with the removed text and %3 with the inserted text,
            // giving, for example, "updated 1 bc>Z".
            heard.push_back(QStringLiteral("updated %1 %2>%3")
                                .arg(e->changePosition())
                                .arg(e->textRemoved(), e->textInserted()));
            break;
        }
        case QAccessible::TextSelectionChanged: {
            const auto* e = static_cast<const QAccessibleTextSelectionEvent*>(&event);
            heard.push_back(
                QStringLiteral("selected %1-%2").arg(e->selectionStart()).arg(e->selectionEnd()));
            break;
        }
        default:
            break;
    }
}

// Sends an input-method commit that replaces replaceLength characters starting replaceFrom
// characters from the cursor. With "abc" and the cursor at 3, (-2, 1) replaces 'b' at offset 1
// with "Z", and (-1, 1) with no text removes 'c' at offset 2.
void Commit(TMemo& box, const QString& text, int replaceFrom, int replaceLength) {
    QInputMethodEvent event;
    event.setCommitString(text, replaceFrom, replaceLength);
    QApplication::sendEvent(&box, &event);
}

// Each edit is told once, from wherever it came, with the text it took out and put in.
TEST_F(TextBoxTest, AScreenReaderHearsEveryEditAndSelection) {
    const struct {
        const char* name;
        QString start;  // the cursor at its end
        std::function<void(TMemo&)> act;
        std::vector<QString> heard;
    } rows[] = {
        {"a key typed",
         QStringLiteral("ab"),
         [](TMemo& b) { QTest::keyClicks(&b, "x"); },
         {QStringLiteral("inserted 2 x")}},
        {"Backspace",
         QStringLiteral("ab"),
         [](TMemo& b) {
             Keys(b, {{Qt::Key_Backspace, kNone}});
         },
         {QStringLiteral("removed 1 b")}},
        {"a selection, then typed over",
         QStringLiteral("abc"),
         [](TMemo& b) {
             // Each Shift+Left is heard as a selection (2-3, then 1-3). Typing "Z" over "bc" is
             // heard as one update at 1, followed by the collapsed selection 2-2.
             Keys(b, {{Qt::Key_Left, kShift}, {Qt::Key_Left, kShift}});
             QTest::keyClicks(&b, "Z");
         },
         {QStringLiteral("selected 2-3"), QStringLiteral("selected 1-3"),
          QStringLiteral("updated 1 bc>Z"), QStringLiteral("selected 2-2")}},
        {"undo and redo",
         QStringLiteral("ab"),
         [](TMemo& b) {
             // The two typed characters are heard one at a time, but undo and redo are each heard
             // once, for "xy" as a whole.
             QTest::keyClicks(&b, "xy");
             Keys(b, {{Qt::Key_Z, kCtrl}, {Qt::Key_Y, kCtrl}});
         },
         {QStringLiteral("inserted 2 x"), QStringLiteral("inserted 3 y"),
          QStringLiteral("removed 2 xy"), QStringLiteral("inserted 2 xy")}},
        {"a paste of two lines",
         QStringLiteral("ab"),
         [](TMemo& b) {
             // The clipboard's "\r\n" is expected to be heard as one '\n'.
             QApplication::clipboard()->setText(QStringLiteral("p\r\nq"));
             Keys(b, {{Qt::Key_V, kCtrl}});
         },
         {QStringLiteral("inserted 2 p\nq")}},
        {"an input method's correction before the cursor",
         QStringLiteral("abc"),
         [](TMemo& b) { Commit(b, QStringLiteral("Z"), -2, 1); },
         {QStringLiteral("updated 1 b>Z")}},
        {"an input method's deletion before the cursor",
         QStringLiteral("abc"),
         [](TMemo& b) { Commit(b, QString(), -1, 1); },
         {QStringLiteral("removed 2 c")}},
        {"the screen reader's own edit",
         QStringLiteral("ab"),
         [](TMemo& b) {
             // An edit made through the accessibility interface is expected to be reported the
             // same way as a typed one.
             QAccessible::queryAccessibleInterface(&b)->editableTextInterface()->insertText(
                 1, QStringLiteral("!"));
         },
         {QStringLiteral("inserted 1 !")}},
    };
    // Recording starts only here, so the table's setup is not heard before the first row.
    vcl::TextBoxEvents::Record(Hear);
    for (const auto& row : rows) {
        box.setPlainText(row.start);
        // Each row starts with the cursor at the end of its text.
        Keys(box, {{Qt::Key_End, kCtrl}});
        // Clearing after setPlainText and Ctrl+End keeps their events out of each row's expected
        // list.
        heard.clear();
        row.act(box);
        EXPECT_EQ(heard, row.heard) << row.name;
    }
    // Stops recording so that later tests do not append to heard.
    vcl::TextBoxEvents::Record({});
}

TEST_F(TextBoxTest, AReadOnlyBoxTakesNoTypingAndAnInputMethodShowsWhatItComposes) {
    // Neither the typed keys nor the paste may change a read-only box.
    box.setPlainText(QStringLiteral("ab"));
    box.setReadOnly(true);
    QTest::keyClicks(&box, "xy");
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("ab"));
    box.setReadOnly(false);
    // Counts the dark pixels in the first 40 pixels of the first text line, where "ab" and
    // anything composed before it are drawn.
    const auto darkPixels = [this] {
        const QImage shot = box.viewport()->grab().toImage();
        int dark = 0;
        for (int x = 0; x < 40; ++x) {
            for (int y = 4; y < 16; ++y) dark += qGray(shot.pixel(x, y)) < 128;
        }
        return dark;
    };
    const int before = darkPixels();
    // A composing text with no commit: it must be drawn but not put into the text.
    QInputMethodEvent composing(QStringLiteral("жжж"), {});
    QApplication::sendEvent(&box, &composing);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("ab")) << "what is composed is not yet typed";
    EXPECT_GT(darkPixels(), before) << "what is composed is shown";
    // An empty composing text ends the composition, and "ё" is committed at the cursor, which is
    // still at offset 0, giving "ёab".
    QInputMethodEvent composed(QString(), {});
    composed.setCommitString(QStringLiteral("ё"));
    QApplication::sendEvent(&box, &composed);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("ёab"));
}

}  // namespace
}  // namespace skorvane::testing
