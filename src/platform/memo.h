#pragma once
// The multi-line text box: no wrapping, both scroll bars, its text offered as a line list.
//
// It draws only what the viewport shows of each line and measures lines by their
// characters' advances, so a paste of megabytes in one line shows at once and a key typed
// into such a line costs what the key changes. Its keys, mouse, context menu and undo are
// those of the desktop's plain text boxes.

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/lines/memo_strings.h"
#include "platform/bounds.h"
#include "platform/char_widths.h"
#include "platform/text_box_editing.h"
#include "platform/text_box_layouts.h"
#include "platform/text_box_lines.h"

namespace skorvane::vcl {

// An editable box's lines follow what the user typed, with every break as CR LF; a byte box
// (the working text) holds its lines as bytes only and never shows them.
class TMemo : public QAbstractScrollArea {
  public:
    enum class Storage { kWidget, kBytes };
    TMemo(QWidget* parent, const Bounds& bounds, Storage storage = Storage::kWidget);

    TMemoStrings& Lines();

    // Adds the window's own entries to the box's standard context menu.
    std::function<void(QMenu&)> extendContextMenu;
    // After each change of the text: typed, pasted, undone or set.
    std::function<void()> onChange;

    void setPlainText(const QString& text);
    QString toPlainText() const;
    void clear() { setPlainText({}); }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    TextPosition CursorPosition() const { return editing_.Cursor(); }
    QString selectedText() const { return editing_.SelectedText(); }
    const TextBoxLines& TextLines() const { return text_; }
    TextPosition Anchor() const { return editing_.Anchor(); }
    // The selection from `anchor` to the cursor at `cursor`.
    void Select(TextPosition anchor, TextPosition cursor);
    // [from, to) replaced by `text`, as a paste there would (a step of undo).
    void Replace(TextPosition from, TextPosition to, const QString& text);
    // Where the character at `at` is drawn, in the viewport, and the place at a point of it.
    QRect CharacterRect(TextPosition at) const;
    TextPosition PositionAt(QPointF point) const;
    // Where the cursor is drawn, in the viewport.
    QRect cursorRect() const;
    // The standard entries: undo, redo, cut, copy, paste, delete, select all.
    std::unique_ptr<QMenu> createStandardContextMenu();

    void undo();
    void redo();
    void cut();
    void copy() const;
    void paste();
    void selectAll();

  protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // Whether the key is one the box acts on (so that no shortcut of the window takes it),
    // and acting on it.
    bool TakesKey(const QKeyEvent* event) const;
    bool Moved(const QKeyEvent* event);
    TextPosition MoveTarget(QKeySequence::StandardKey move, bool select) const;
    bool Edited(const QKeyEvent* event);
    bool Typed(const QKeyEvent* event);
    void OpenMenuAtCursor();

    void MoveCursor(TextPosition to, bool select, bool keepColumnX = false);
    // After any change of the text or of the cursor: scroll bars, the cursor in sight, paint.
    void Changed();
    void UpdateScrollBars();
    // What a screen reader hears: the edits since the last change, the cursor and the
    // selection.
    void TellEdit(TextPosition from, TextPosition to, QStringView text);
    void TellScreenReader();
    void EnsureCursorVisible();
    void RestartBlinking();
    void CopyToSelection() const;

    qreal LineHeight() const { return widths_->Height(); }
    // Where a column stands from its line's start, and the column nearest to an x: from the
    // line's layout where it is laid out, else from its spans.
    qreal XOf(TextPosition at) const;
    qsizetype ColumnAtX(qsizetype line, qreal x) const;
    qreal WidestShown() const;  // of the lines in view, as drawn
    int FullRows() const;
    qreal ContentLeft() const;  // the text's x at the viewport's left edge
    QColor Colour(QPalette::ColorRole role) const;
    void DrawLine(QPainter& painter, qsizetype line, qreal top) const;
    void DrawLaidOutLine(QPainter& painter, qsizetype line, qreal top) const;
    // The columns of `line` that the selection holds, and whether it holds its break.
    bool SelectedIn(qsizetype line, qsizetype* start, qsizetype* end, bool* lineBreak) const;
    void DrawPreedit(QPainter& painter) const;

    Storage storage_;
    bool readOnly_ = false;
    QFont drawingFont_;
    std::shared_ptr<const CharWidths> widths_;
    TextBoxLines text_;
    TextBoxLayouts layouts_;
    TextBoxEditing editing_;
    qreal columnX_ = -1;  // where Up and Down keep the cursor; negative: where it stands
    QString preedit_;     // what an input method is composing, not yet in the text

    QTimer blink_;
    bool cursorShown_ = true;
    QTimer autoScroll_;
    QPoint lastMouse_;
    bool selecting_ = false;
    QElapsedTimer sinceDoubleClick_;
    QPoint doubleClickedAt_;

    struct ToldEdit {
        int offset;
        QString removed, inserted;
    };
    std::vector<ToldEdit> edits_;  // not yet told
    TextPosition toldAnchor_, toldCursor_;

    quint64 linesRevision_ = ~0ull;
    quint64 toldRevision_ = 0;  // of the last change onChange was told of
    TMemoStrings lines_;
};

}  // namespace skorvane::vcl
