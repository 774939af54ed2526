/*
 * Implements the multi-line cell editor of the pair table and the delegate that creates, fills,
 * reads and places it. A bare Enter in the editor calls onCommit, which the delegate wires to
 * commitData and then closeEditor, so the text reaches setModelData and the model's setData as one
 * plain string with line breaks. Shift or Ctrl with Enter inserts a line break instead; other
 * Enter combinations are ignored and go on to the parent.
 */
#include "app/pair_text_delegate.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <algorithm>

namespace skorvane::app {
namespace {

// The editor is at least this many lines tall, whatever the row height.
constexpr int kLinesShown = 4;

bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

PairLinesEditor::PairLinesEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves focus out of the editor instead of inserting a tab character.
    setTabChangesFocus(true);
    setFrameShape(QFrame::Box);
}

void PairLinesEditor::keyPressEvent(QKeyEvent* event) {
    if (!IsEnter(event)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Keypad Enter carries KeypadModifier; masking it makes it act as Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier) {
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
        return;
    }
    // Without onCommit, a bare Enter is ignored like the other combinations.
    if (modifiers == Qt::NoModifier && onCommit) {
        onCommit();
        return;
    }
    event->ignore();
}

QWidget* PairTextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex&) const {
    auto* editor = new PairLinesEditor(parent);
    editor->onCommit = [this, editor] {
        // createEditor is const while the signals are not; the lambda holds the editor by pointer,
        // and it is used only while that editor is open.
        auto* self = const_cast<PairTextDelegate*>(this);
        emit self->commitData(editor);
        emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    };
    return editor;
}

void PairTextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* lines = static_cast<PairLinesEditor*>(editor);
    lines->setPlainText(index.data(Qt::EditRole).toString());
    // The cursor starts after the last character, ready to append.
    lines->moveCursor(QTextCursor::End);
}

void PairTextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    model->setData(index, static_cast<PairLinesEditor*>(editor)->toPlainText(), Qt::EditRole);
}

void PairTextDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const {
    auto* lines = static_cast<PairLinesEditor*>(editor);
    // With a line spacing of 16, a frame width of 1 and a margin of 4, the height is 16 * 4 + 2 *
    // (1 + 4) = 74.
    const int height =
        lines->fontMetrics().lineSpacing() * kLinesShown +
        2 * (lines->frameWidth() + static_cast<int>(lines->document()->documentMargin()));
    QRect place = option.rect;
    place.setHeight(std::max(place.height(), height));
    // Near the view's bottom the editor opens upwards, so that all of it shows.
    if (const QWidget* view = editor->parentWidget(); view && place.bottom() > view->height()) {
        // In a parent 300 high, a cell at 280 with a 74-high editor would end at 353; moving the
        // bottom to 299 puts the top at 226. The max keeps the cell's own bottom where that is
        // lower.
        place.moveBottom(std::max(option.rect.bottom(), view->height() - 1));
    }
    editor->setGeometry(place);
}

}  // namespace skorvane::app
