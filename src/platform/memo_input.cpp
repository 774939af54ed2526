// The text box's input: keys, an input method, the mouse, drops and the context menu.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <array>

#include "platform/memo.h"
#include "platform/services.h"

namespace skorvane::vcl {
namespace {

// An input method is given at most this many characters of the cursor's line, around the cursor,
// so no query copies a line that may be megabytes long.
constexpr qsizetype kImeWindow = 1000;  // what an input method is shown of the cursor's line

// The standard sequences that TakesKey claims and Edited acts on; matches() compares the whole key
// with its modifiers.
constexpr std::array kEditingKeys = {
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::Cut,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::SelectAll,
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::InsertParagraphSeparator,
    QKeySequence::InsertLineSeparator,
};

// Each move is paired with its Shift variant, so one table serves TakesKey, Moved and MoveTarget;
// MoveTarget switches on the move member only.
struct MoveKey {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
};
constexpr std::array kMoveKeys = {
    MoveKey{QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
    MoveKey{QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
    MoveKey{QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
    MoveKey{QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
    MoveKey{QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
    MoveKey{QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
    MoveKey{QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
    MoveKey{QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
    MoveKey{QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
    MoveKey{QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
    MoveKey{QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
    MoveKey{QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
};

// Non-empty text with no control character except tab. Enter gives "\r", a control character, so
// it never counts as typing and is handled as InsertParagraphSeparator instead. A lone tab passes
// here, and callers exclude it separately.
bool IsPrintable(const QString& text) {
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\t';
    });
}

// Ctrl makes a key a command, unless Alt comes with it (AltGr, on some keyboards).
bool IsCommand(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
}

}  // namespace

// --- Keys ---

bool TMemo::TakesKey(const QKeyEvent* event) const {
    for (const QKeySequence::StandardKey key : kEditingKeys) {
        if (event->matches(key)) return true;
    }
    for (const MoveKey& key : kMoveKeys) {
        if (event->matches(key.move) || event->matches(key.select)) return true;
    }
    // Plain typing is the box's; a character that comes with Ctrl or Alt may be a shortcut of
    // the window's (and is typed where none takes it: AltGr on some keyboards).
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The keypad modifier is masked off, so digits from the numeric keypad count as plain typing.
    // Tab is left to the window.
    return IsPrintable(event->text()) && event->text() != u"\t" &&
           (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
}

bool TMemo::event(QEvent* event) {
    // ShortcutOverride comes before the window's shortcuts are matched. Accepting it makes the key
    // arrive as a KeyPress to the box instead of firing a shortcut. Shift+F10 is claimed so that
    // keyPressEvent can open the menu.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (TakesKey(key) || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// The first table entry whose move or select sequence matches wins, and whether the select one
// matched decides whether the selection extends.
bool TMemo::Moved(const QKeyEvent* event) {
    for (const MoveKey& key : kMoveKeys) {
        const bool select = event->matches(key.select);
        if (!select && !event->matches(key.move)) continue;
        const bool byLine = key.move == QKeySequence::MoveToNextLine ||
                            key.move == QKeySequence::MoveToPreviousLine ||
                            key.move == QKeySequence::MoveToNextPage ||
                            key.move == QKeySequence::MoveToPreviousPage;
        // Up and Down keep to the x where a run of them began.
        if (byLine && columnX_ < 0) columnX_ = XOf(editing_.Cursor());
        MoveCursor(MoveTarget(key.move, select), select, byLine);
        // Each selecting move hands the new selection to CopyToSelection.
        if (select) CopyToSelection();
        return true;
    }
    return false;
}

TextPosition TMemo::MoveTarget(QKeySequence::StandardKey move, bool select) const {
    const TextPosition at = editing_.Cursor();
    const auto [from, to] = editing_.Selection();
    const auto lineAt = [this](qsizetype line) -> TextPosition {
        // lineAt clamps into the text, so a page move past either end lands on the first or last
        // line, at the kept x.
        line = std::clamp<qsizetype>(line, 0, text_.Count() - 1);
        return {line, ColumnAtX(line, columnX_)};
    };
    // Left or Right without Shift while text is selected collapse to the selection's start or end
    // instead of stepping a character. Word, line and page moves always go from the cursor.
    const bool collapse = editing_.HasSelection() && !select;
    switch (move) {
        case QKeySequence::MoveToNextChar:
            return collapse ? to : editing_.NextCharacter(at);
        case QKeySequence::MoveToPreviousChar:
            return collapse ? from : editing_.PreviousCharacter(at);
        case QKeySequence::MoveToNextWord:
            return editing_.NextWord(at);
        case QKeySequence::MoveToPreviousWord:
            return editing_.PreviousWord(at);
        case QKeySequence::MoveToNextLine:
            // Down on the last line goes to the text's end and Up on the first line to its start.
            return at.line + 1 < text_.Count() ? lineAt(at.line + 1) : text_.End();
        case QKeySequence::MoveToPreviousLine:
            return at.line > 0 ? lineAt(at.line - 1) : TextPosition{};
        case QKeySequence::MoveToNextPage:
            return lineAt(at.line + FullRows());
        case QKeySequence::MoveToPreviousPage:
            return lineAt(at.line - FullRows());
        case QKeySequence::MoveToStartOfLine:
            return {at.line, 0};
        case QKeySequence::MoveToEndOfLine:
            return {at.line, text_.Line(at.line).size()};
        case QKeySequence::MoveToStartOfDocument:
            return {};
        // From kMoveKeys only MoveToEndOfDocument reaches here.
        default:
            return text_.End();
    }
}

// Copy and SelectAll are tested before readOnly_ so that they work in a read-only box. Every
// branch after that check edits the text, and a read-only box refuses it by returning false, which
// leaves the key to keyPressEvent to ignore.
bool TMemo::Edited(const QKeyEvent* event) {
    const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };
    if (is(QKeySequence::Copy)) {
        copy();
    } else if (is(QKeySequence::SelectAll)) {
        selectAll();
    } else if (readOnly_) {
        return false;
    } else if (is(QKeySequence::Undo)) {
        undo();
    } else if (is(QKeySequence::Redo)) {
        redo();
    } else if (is(QKeySequence::Cut)) {
        cut();
    } else if (is(QKeySequence::Paste)) {
        paste();
    } else if (is(QKeySequence::InsertParagraphSeparator) ||
               is(QKeySequence::InsertLineSeparator)) {
        // Enter and Shift+Enter insert the same break.
        editing_.Type(u"\n");
    } else if (is(QKeySequence::DeleteEndOfWord)) {
        editing_.EraseTo(editing_.NextWord(editing_.Cursor()));
    } else if (is(QKeySequence::DeleteStartOfWord)) {
        editing_.EraseTo(editing_.PreviousWord(editing_.Cursor()));
    } else if (is(QKeySequence::Delete)) {
        editing_.EraseTo(editing_.NextCharacter(editing_.Cursor()));
    } else if (is(QKeySequence::Backspace) || event->key() == Qt::Key_Backspace) {
        editing_.EraseTo(editing_.PreviousCharacter(editing_.Cursor()));
    } else {
        return false;
    }
    // Any edit ends a run of Up or Down, so the next vertical move measures its x afresh.
    columnX_ = -1;
    Changed();
    return true;
}

bool TMemo::Typed(const QKeyEvent* event) {
    const QString text = event->text();
    // Typed runs only when no move or editing key matched. Ctrl without Alt marks a command, so an
    // unclaimed Ctrl+letter inserts nothing, while AltGr characters are typed.
    if (readOnly_ || !IsPrintable(text) || text == u"\t" || IsCommand(event->modifiers())) {
        return false;
    }
    editing_.Type(text);
    columnX_ = -1;
    Changed();
    return true;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    // Shift+F10 opens the context menu, as the Menu key does, on keyboards without one.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        OpenMenuAtCursor();
        return;
    }
    // Moves are tried before edits and edits before typing. An ignored key goes on to the parent
    // widget.
    if (Moved(event) || Edited(event) || Typed(event)) {
        event->accept();
        return;
    }
    event->ignore();
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (readOnly_) {
        event->ignore();
        return;
    }
    // Each event replaces the preedit, and an empty one clears it. It is drawn, but it is never
    // part of the text.
    preedit_ = event->preeditString();
    if (event->replacementLength() > 0 || event->replacementStart() != 0) {
        // The commit takes the place of text around the cursor (a correction), counted from
        // the cursor.
        const qsizetype at = text_.OffsetOf(editing_.Cursor()) + event->replacementStart();
        editing_.MoveTo(text_.PositionAt(at), false);
        editing_.MoveTo(text_.PositionAt(at + event->replacementLength()), true);
        if (event->commitString().isEmpty()) editing_.EraseSelection();
    }
    if (!event->commitString().isEmpty()) {
        editing_.Type(event->commitString());
        columnX_ = -1;
    }
    // Changed runs even when only the preedit changed, so that the new preedit is painted.
    Changed();
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    const TextPosition at = editing_.Cursor();
    const QString& line = text_.Line(at.line);
    // The excerpt is centred on the cursor where the line allows. At column 1800 it covers columns
    // 1300 to 2300 and the cursor is reported at 500; at column 200 it starts at 0 and the cursor
    // is reported at 200.
    const qsizetype windowStart = std::max<qsizetype>(0, at.column - kImeWindow / 2);
    switch (query) {
        case Qt::ImEnabled:
            return !readOnly_;
        case Qt::ImCursorRectangle:
            return QRectF(cursorRect());
        case Qt::ImFont:
            return drawingFont_;
        case Qt::ImSurroundingText:
            return line.mid(windowStart, kImeWindow);
        case Qt::ImCursorPosition:
            return static_cast<int>(at.column - windowStart);
        // An anchor on another line lies outside the excerpt, so it is reported at the cursor (no
        // selection); ImCurrentSelection is empty in that case as well.
        case Qt::ImAnchorPosition: {
            const TextPosition anchor = editing_.Anchor();
            return static_cast<int>(anchor.line == at.line ? anchor.column - windowStart
                                                           : at.column - windowStart);
        }
        case Qt::ImCurrentSelection:
            return editing_.Anchor().line == at.line ? editing_.SelectedText() : QString();
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- Mouse ---

void TMemo::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const TextPosition at = PositionAt(event->position());
    // The middle button pastes the platform's selection clipboard at the click, where one exists.
    // Changed follows even when it is empty, so the moved cursor is shown.
    if (event->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (readOnly_ || !clipboard->supportsSelection()) return;
        const QString text = clipboard->text(QClipboard::Selection);
        editing_.MoveTo(at, false);
        if (!text.isEmpty()) editing_.Insert(text);
        Changed();
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // A left press within the double-click interval and drag distance of the last double click
    // counts as a triple click and selects the line. The timer is invalidated on every press, so a
    // fourth press starts over.
    const bool tripleClick = sinceDoubleClick_.isValid() &&
                             sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
                             (event->position().toPoint() - doubleClickedAt_).manhattanLength() <
                                 QApplication::startDragDistance();
    sinceDoubleClick_.invalidate();
    if (tripleClick) {
        editing_.SelectLine(at.line);
        CopyToSelection();
        Changed();
        return;
    }
    // selecting_ marks a drag that began with a press here; a triple click does not set it, so
    // moves and releases after one are ignored. Shift extends from the existing anchor.
    selecting_ = true;
    lastMouse_ = event->position().toPoint();
    MoveCursor(at, event->modifiers() & Qt::ShiftModifier);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    lastMouse_ = event->position().toPoint();
    MoveCursor(PositionAt(event->position()), true);
    // autoScroll_ runs only while a drag is outside the viewport; it stops when the pointer comes
    // back and on release.
    if (viewport()->rect().contains(lastMouse_)) {
        autoScroll_.stop();
    } else {
        autoScroll_.start();
    }
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selecting_) return;
    selecting_ = false;
    autoScroll_.stop();
    // A drag's selection goes to CopyToSelection once, on release.
    CopyToSelection();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    // Double clicks of other buttons are handled as presses, so a quick second middle click pastes
    // again.
    if (event->button() != Qt::LeftButton) return mousePressEvent(event);
    editing_.SelectWordAt(PositionAt(event->position()));
    columnX_ = -1;
    // Starting the timer here is what lets the next press count as a triple click.
    sinceDoubleClick_.start();
    doubleClickedAt_ = event->position().toPoint();
    CopyToSelection();
    Changed();
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
    // Only text is accepted, and only by a writable box; dragMoveEvent repeats the test because
    // each move must be accepted again.
    if (!readOnly_ && event->mimeData()->hasText()) event->acceptProposedAction();
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!readOnly_ && event->mimeData()->hasText()) event->acceptProposedAction();
}

void TMemo::dropEvent(QDropEvent* event) {
    if (readOnly_ || !event->mimeData()->hasText()) return;
    // The drop goes in at the drop point: the cursor moves there without selecting, so a selection
    // elsewhere stays in the text.
    editing_.MoveTo(PositionAt(event->position()), false);
    editing_.Insert(event->mimeData()->text());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
    Changed();
}

// --- The context menu ---

std::unique_ptr<QMenu> TMemo::createStandardContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    // Whether entries show their shortcut follows the platform's style hint.
    const bool shortcuts = QGuiApplication::styleHints()->showShortcutsInContextMenus();
    const auto add = [&](const char* caption, QKeySequence::StandardKey key, bool enabled,
                         const char* name, auto act) {
        // Qt's own captions, so that Qt's translations give them in the program's language.
        QString text = QCoreApplication::translate("QWidgetTextControl", caption);
        // Delete has no standard key (UnknownKey), so it never shows a shortcut.
        if (shortcuts && key != QKeySequence::UnknownKey) {
            text += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
        }
        QAction* action = menu->addAction(text);
        // The object name stays the same whatever language the caption is in.
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        // The box is the connection's context, so a triggered action is not delivered once the box
        // is gone.
        connect(action, &QAction::triggered, this, act);
    };
    const bool editable = !readOnly_;
    // Enabled states are fixed when the menu is built.
    const bool selected = editing_.HasSelection();
    add("&Undo", QKeySequence::Undo, editable && editing_.CanUndo(), "edit-undo",
        [this] { undo(); });
    add("&Redo", QKeySequence::Redo, editable && editing_.CanRedo(), "edit-redo",
        [this] { redo(); });
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, editable && selected, "edit-cut", [this] { cut(); });
    add("&Copy", QKeySequence::Copy, selected, "edit-copy", [this] { copy(); });
    // Paste is enabled only if the clipboard holds text when the menu is built.
    const bool canPaste = editable && !QGuiApplication::clipboard()->text().isEmpty();
    add("&Paste", QKeySequence::Paste, canPaste, "edit-paste", [this] { paste(); });
    // Delete has no method of its own; it erases the selection and reports the change.
    add("Delete", QKeySequence::UnknownKey, editable && selected, "edit-delete", [this] {
        editing_.EraseSelection();
        Changed();
    });
    menu->addSeparator();
    // Select All needs only some text, so it stays enabled in a read-only box.
    add("Select All", QKeySequence::SelectAll, text_.Length() > 0, "select-all",
        [this] { selectAll(); });
    return menu;
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu = createStandardContextMenu();
    // The window's entries come after the standard ones.
    if (extendContextMenu) extendContextMenu(*menu);
    // From the keyboard, the menu opens at the cursor, wherever the event says.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? viewport()->mapToGlobal(cursorRect().center())
                          : event->globalPos();
    TheServices().runMenu(*menu, at);
}

void TMemo::OpenMenuAtCursor() {
    // The event's points are unused: the Keyboard reason makes contextMenuEvent open the menu at
    // the cursor.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    contextMenuEvent(&menu);
}

}  // namespace skorvane::vcl
