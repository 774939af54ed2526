// What a user does in a text box: typing, erasing, pasting, undo and redo, and the moves by
// character and by word.

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>

#include "platform/char_widths.h"
#include "platform/text_box_editing.h"

namespace skorvane::testing {
namespace {

using vcl::TextBoxEditing;
using vcl::TextPosition;

// A Box wires a test text box together: character widths from the application font, the lines
// measured with them, and the editing acting on those lines, so each member must stay declared
// after the one it is built from. Each table row below runs its actions on a fresh Box and then
// compares the resulting text and cursor; the move and selection tests share one Box filled once.
// Cursor positions are line and column, columns counted in UTF-16 units, so an accented letter or
// an emoji spans two.
struct Box {
    vcl::CharWidths widths{QApplication::font()};
    vcl::TextBoxLines lines{widths};
    TextBoxEditing editing{lines};
};

// One case of the undo table: the actions to run, then the text and cursor they must leave.
struct EditingRow {
    const char* name;
    std::function<void(TextBoxEditing&)> actions;
    QString text;
    TextPosition cursor;
};

// Types the keys one at a time, as separate key presses, so that consecutive typing can merge into
// one undo step.
void TypeEach(TextBoxEditing& editing, const char* keys) {
    for (const char* key = keys; *key; ++key) editing.Type(QString(QLatin1Char(*key)));
}

// Erasing back to the previous character is what a Backspace key does; Delete is the same call
// with NextCharacter.
void Backspace(TextBoxEditing& editing) {
    editing.EraseTo(editing.PreviousCharacter(editing.Cursor()));
}

TEST(TextBoxEditing, EditsAndTheirUndo) {
    const EditingRow rows[] = {
        {"keys typed in a row are one step of undo",
         [](TextBoxEditing& e) {
             TypeEach(e, "abc");
             e.Undo();
         },
         "",
         {0, 0}},
        {"a move of the cursor ends the step",
         [](TextBoxEditing& e) {
             TypeEach(e, "ab");
             e.MoveTo({0, 0}, false);
             // Moving back to the end breaks the run, so the single Undo removes only "cd" and
             // leaves the cursor after "ab".
             e.MoveTo({0, 2}, false);
             TypeEach(e, "cd");
             e.Undo();
         },
         "ab",
         {0, 2}},
        {"a break typed is a step of its own",
         [](TextBoxEditing& e) {
             TypeEach(e, "ab");
             // Two undos take "c" and then the break, yet "ab" stays, which shows the break did
             // not merge into the typing before it.
             e.Type(u"\n");
             TypeEach(e, "c");
             e.Undo();
             e.Undo();
         },
         "ab",
         {0, 2}},
        {"Backspaces in a row are one step",
         [](TextBoxEditing& e) {
             // Insert puts the text in one go, so the Backspaces that follow start a new step.
             e.Insert(u"abcd");
             Backspace(e);
             Backspace(e);
             e.Undo();
         },
         "abcd",
         {0, 4}},
        {"Deletes in a row are one step",
         [](TextBoxEditing& e) {
             e.Insert(u"abcd");
             e.MoveTo({0, 1}, false);
             // Erasing forward keeps the cursor at column 1, which is also where the Undo puts it
             // back.
             e.EraseTo(e.NextCharacter(e.Cursor()));
             e.EraseTo(e.NextCharacter(e.Cursor()));
             e.Undo();
         },
         "abcd",
         {0, 1}},
        {"typing replaces the selection, and undo gives it back selected",
         [](TextBoxEditing& e) {
             e.Insert(u"hello world");
             e.MoveTo({0, 0}, false);
             e.MoveTo({0, 5}, true);
             TypeEach(e, "bye");
             e.Undo();
         },
         "hello world",
         {0, 5}},
        {"redo after undo, then an edit drops what redo had",
         [](TextBoxEditing& e) {
             // "one\ntwo" is undone, redone and undone again; typing "x" then drops the redo
             // history, so the final Redo does nothing.
             e.Insert(u"one\ntwo");
             e.Undo();
             e.Redo();
             e.Undo();
             TypeEach(e, "x");
             e.Redo();
         },
         "x",
         {0, 1}},
        {"every kind of break in a paste makes a line",
         [](TextBoxEditing& e) { e.Insert(QStringLiteral("a\r\nb\rc\u2029d\u2028e\nf")); },
         "a\nb\nc\nd\ne\nf",
         {5, 1}},
        {"Backspace at a line's start joins it to the line before",
         [](TextBoxEditing& e) {
             e.Insert(u"ab\ncd");
             e.MoveTo({1, 0}, false);
             Backspace(e);
         },
         "abcd",
         {0, 2}},
        {"Backspace takes a letter with its accent and a surrogate pair whole",
         [](TextBoxEditing& e) {
             // "x", then e with a combining accent (two units), then an emoji as a surrogate pair
             // (two units): each Backspace removes two units.
             e.Insert(QStringLiteral("xe\u0301\U0001F600"));
             Backspace(e);
             Backspace(e);
         },
         "x",
         {0, 1}},
        {"the whole text set anew keeps no undo",
         [](TextBoxEditing& e) {
             // SetText drops the history, so Undo cannot bring back "ab" and the cursor stays at
             // the start.
             TypeEach(e, "ab");
             e.SetText(u"new");
             e.Undo();
         },
         "new",
         {0, 0}},
    };
    for (const EditingRow& row : rows) {
        // A fresh Box per row keeps one row's text and undo history from reaching the next.
        Box box;
        row.actions(box.editing);
        EXPECT_EQ(box.lines.Text(), row.text) << row.name;
        EXPECT_EQ(box.editing.Cursor(), row.cursor) << row.name;
    }
}

TEST(TextBoxEditing, UndoOfATypedOverSelectionSelectsWhatItGaveBack) {
    Box box;
    box.editing.Insert(u"hello world");
    box.editing.MoveTo({0, 0}, false);
    box.editing.MoveTo({0, 5}, true);
    box.editing.Type(u"b");
    box.editing.Undo();
    EXPECT_EQ(box.editing.SelectedText(), QStringLiteral("hello"));
}

TEST(TextBoxEditing, MovesByCharacterAndByWord) {
    Box box;
    box.editing.Insert(QStringLiteral("foo  bar, baz\ne\u0301\U0001F600"));
    const TextBoxEditing& e = box.editing;
    const struct {
        const char* name;
        std::function<TextPosition()> move;
        TextPosition expected;
    } rows[] = {
        {"next word: past the word and the blanks after it",
         [&] {
             return e.NextWord({0, 0});
         },
         {0, 5}},
        {"next word from a blank",
         [&] {
             return e.NextWord({0, 3});
         },
         {0, 5}},
        {"next word: signs are a word of their own",
         [&] {
             // From column 5 the move stops at 8, the end of "bar", because the comma right after
             // it starts a word of its own.
             return e.NextWord({0, 5});
         },
         {0, 8}},
        {"next word at a line's end goes to the next line",
         [&] {
             return e.NextWord({0, 13});
         },
         {1, 0}},
        {"previous word: back over blanks to the word's start",
         [&] {
             return e.PreviousWord({0, 5});
         },
         {0, 0}},
        {"previous word from inside a word",
         [&] {
             // Column 12 is inside "baz", which starts at 10.
             return e.PreviousWord({0, 12});
         },
         {0, 10}},
        {"previous word at a line's start goes to the line before",
         [&] {
             return e.PreviousWord({1, 0});
         },
         {0, 13}},
        {"a letter with its accent is one character",
         [&] {
             return e.NextCharacter({1, 0});
         },
         {1, 2}},
        {"a surrogate pair is one character",
         [&] {
             return e.NextCharacter({1, 2});
         },
         {1, 4}},
        {"back over a surrogate pair",
         [&] {
             return e.PreviousCharacter({1, 4});
         },
         {1, 2}},
        {"back over a letter with its accent",
         [&] {
             return e.PreviousCharacter({1, 2});
         },
         {1, 0}},
        {"at the end, nothing further",
         [&] {
             return e.NextCharacter({1, 4});
         },
         {1, 4}},
    };
    // The moves are asked through a const reference, so they report positions without moving the
    // cursor.
    for (const auto& row : rows) EXPECT_EQ(row.move(), row.expected) << row.name;
}

TEST(TextBoxEditing, SelectsAWordOrALine) {
    Box box;
    box.editing.Insert(QStringLiteral("say привет, world\nnext"));
    const struct {
        const char* name;
        std::function<void(TextBoxEditing&)> select;
        const char* selected;
    } rows[] = {
        {"a word in Cyrillic",
         [](TextBoxEditing& e) {
             e.SelectWordAt({0, 6});
         },
         "привет"},
        {"at the word's end",
         [](TextBoxEditing& e) {
             // Column 17 is the line's end, just after "world", so the word before it is taken.
             e.SelectWordAt({0, 17});
         },
         "world"},
        {"the signs after a word",
         [](TextBoxEditing& e) {
             e.SelectWordAt({0, 10});
         },
         ","},
        {"a line with its break", [](TextBoxEditing& e) { e.SelectLine(0); },
         "say привет, world\n"},
        {"the last line", [](TextBoxEditing& e) { e.SelectLine(1); }, "next"},
    };
    // The rows share one box, so each selection must replace the one before.
    for (const auto& row : rows) {
        row.select(box.editing);
        EXPECT_EQ(box.editing.SelectedText(), QString::fromUtf8(row.selected)) << row.name;
    }
}

}  // namespace
}  // namespace skorvane::testing
