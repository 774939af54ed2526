#pragma once
// What a user does in a text box, on its lines: the cursor and the selection, typing,
// erasing and inserting, the moves by character and by word, and undo and redo. Each step
// of undo is one edit, except that characters typed one after another are one step, and so
// are Backspaces (or Deletes) in a row, as in the text boxes of the desktop.

#include <QString>
#include <QStringView>
#include <functional>
#include <utility>
#include <vector>

#include "platform/text_box_lines.h"

namespace skorvane::vcl {

// The text with every line break it may hold (CR LF, CR, LF, the Unicode line and paragraph
// separators) made '\n'.
QString WithPlainBreaks(QStringView text);

class TextBoxEditing {
  public:
    explicit TextBoxEditing(TextBoxLines& lines) : lines_(lines) {}

    // Told of every change of the text just before it is made, with [from, to) in order:
    // what a screen reader is to hear of it.
    std::function<void(TextPosition from, TextPosition to, QStringView text)> beforeChange;

    TextPosition Cursor() const { return cursor_; }
    TextPosition Anchor() const { return anchor_; }
    bool HasSelection() const { return cursor_ != anchor_; }
    std::pair<TextPosition, TextPosition> Selection() const;
    QString SelectedText() const;
    // Changes with every change of the text.
    quint64 Revision() const { return revision_; }

    // Puts the cursor there; with `select`, the anchor stays where it was. Ends a run of
    // typing.
    void MoveTo(TextPosition at, bool select);
    void SelectAll();
    void SelectWordAt(TextPosition at);
    void SelectLine(qsizetype line);

    // Text typed at the cursor, in place of the selection. Typing in a row is one step.
    void Type(QStringView text);
    // Text put in at the cursor (a paste), in place of the selection: a step of its own.
    void Insert(QStringView text);
    // Erases the selection, or else from the cursor to `to` (before it for Backspace, after
    // it for Delete).
    void EraseTo(TextPosition to);
    void EraseSelection();
    // The whole text anew, with no undo; the cursor at its start.
    void SetText(QStringView text);

    bool CanUndo() const { return !done_.empty(); }
    bool CanRedo() const { return !undone_.empty(); }
    void Undo();
    void Redo();

    // Where the cursor goes from `at`: a user-perceived character on (a letter with its
    // accents, a surrogate pair), a word on (to the start of the next word), a word back.
    TextPosition NextCharacter(TextPosition at) const;
    TextPosition PreviousCharacter(TextPosition at) const;
    TextPosition NextWord(TextPosition at) const;
    TextPosition PreviousWord(TextPosition at) const;

  private:
    enum class Kind { kTyping, kErasingBack, kErasingForward, kOther };
    struct Step {
        TextPosition from;
        QString removed;
        QString inserted;
        TextPosition cursorBefore;
        TextPosition anchorBefore;
        Kind kind;
    };

    void Change(TextPosition from, TextPosition to, QString text, Kind kind);
    // The one place that changes the lines.
    TextPosition Replace(TextPosition from, TextPosition to, QStringView text);
    bool MergedInto(Step& last, TextPosition from, TextPosition to, const QString& removed,
                    const QString& text, Kind kind) const;
    static TextPosition EndOf(TextPosition from, const QString& text);

    TextBoxLines& lines_;
    TextPosition cursor_;
    TextPosition anchor_;
    std::vector<Step> done_;
    std::vector<Step> undone_;
    bool merging_ = false;  // the next edit of the same kind may join the last step
    quint64 revision_ = 0;
};

}  // namespace skorvane::vcl
