#include "platform/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QtMath>
#include <algorithm>
#include <array>
#include <climits>

#include "platform/local_bytes.h"
#include "platform/services.h"

namespace skorvane::vcl {
namespace {

constexpr int kMargin = 4;              // between the frame and the text, as in Qt's text boxes
constexpr qsizetype kRunLength = 256;   // a line is drawn in runs of at most this many units
constexpr qsizetype kImeWindow = 1000;  // what an input method is shown of the cursor's line
constexpr int kHorizontalStep = 20;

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

bool IsPrintable(const QString& text) {
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\t';
    });
}

// Ctrl makes a key a command, unless Alt comes with it (AltGr, on some keyboards).
bool IsCommand(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
}

// Without kerning, a line's parts measure the same apart as together.
QFont Unkerned(QFont font) {
    font.setKerning(false);
    return font;
}

// The runs a line is drawn in end at tabs (which the drawing would put at tab stops) and
// never split a surrogate pair.
qsizetype RunEnd(const QString& text, qsizetype from, qsizetype end) {
    if (text[from] == u'\t') return from + 1;
    qsizetype to = from;
    while (to < end && to - from < kRunLength && text[to] != u'\t') ++to;
    if (to < text.size() && text[to].isLowSurrogate() && to > from) --to;
    return to > from ? to : from + 1;
}

}  // namespace

TMemo::TMemo(QWidget* parent, const Bounds& bounds, Storage storage)
    : QAbstractScrollArea(parent),
      storage_(storage),
      drawingFont_(Unkerned(font())),
      widths_(std::make_unique<CharWidths>(drawingFont_)),
      text_(*widths_),
      editing_(text_) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(kHorizontalStep);
    Place(this, bounds);
    blink_.setInterval(std::max(QApplication::cursorFlashTime() / 2, 1));
    connect(&blink_, &QTimer::timeout, this, [this] {
        cursorShown_ = !cursorShown_;
        viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
    });
    autoScroll_.setInterval(50);
    connect(&autoScroll_, &QTimer::timeout, this,
            [this] { MoveCursor(PositionAt(lastMouse_), true); });
    UpdateScrollBars();
}

TMemoStrings& TMemo::Lines() {
    if (storage_ == Storage::kWidget && linesRevision_ != editing_.Revision()) {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(text_.Length() + text_.Count()));
        for (qsizetype i = 0; i < text_.Count(); ++i) {
            if (i > 0) bytes += "\r\n";
            bytes += ToLocalBytes(text_.Line(i));
        }
        lines_.SetText(std::move(bytes));
        linesRevision_ = editing_.Revision();
    }
    return lines_;
}

void TMemo::setPlainText(const QString& text) {
    editing_.SetText(text);
    columnX_ = -1;
    Changed();
}

QString TMemo::toPlainText() const {
    return text_.Text();
}

void TMemo::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

// --- What the box does ---

void TMemo::undo() {
    if (readOnly_) return;
    editing_.Undo();
    Changed();
}

void TMemo::redo() {
    if (readOnly_) return;
    editing_.Redo();
    Changed();
}

void TMemo::cut() {
    if (readOnly_ || !editing_.HasSelection()) return;
    copy();
    editing_.EraseSelection();
    Changed();
}

void TMemo::copy() const {
    if (editing_.HasSelection()) QGuiApplication::clipboard()->setText(editing_.SelectedText());
}

void TMemo::paste() {
    if (readOnly_) return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    editing_.Insert(text);
    Changed();
}

void TMemo::selectAll() {
    editing_.SelectAll();
    CopyToSelection();
    Changed();
}

void TMemo::CopyToSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && editing_.HasSelection()) {
        clipboard->setText(editing_.SelectedText(), QClipboard::Selection);
    }
}

void TMemo::MoveCursor(TextPosition to, bool select, bool keepColumnX) {
    if (!keepColumnX) columnX_ = -1;
    editing_.MoveTo(to, select);
    Changed();
}

void TMemo::Changed() {
    UpdateScrollBars();
    EnsureCursorVisible();
    RestartBlinking();
    viewport()->update();
}

// --- Geometry ---

int TMemo::FullRows() const {
    return std::max(1, static_cast<int>((viewport()->height() - kMargin) / LineHeight()));
}

qreal TMemo::ContentLeft() const {
    return horizontalScrollBar()->value() - kMargin;
}

void TMemo::UpdateScrollBars() {
    const int rows = FullRows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::max<qsizetype>(0, text_.Count() - rows)));
    vertical->setPageStep(rows);
    QScrollBar* horizontal = horizontalScrollBar();
    const qreal width = text_.MaxWidth() + 2 * kMargin + 1;
    const qreal beyond = std::min<qreal>(std::ceil(width) - viewport()->width(), INT_MAX / 2);
    horizontal->setRange(0, std::max(0, static_cast<int>(beyond)));
    horizontal->setPageStep(viewport()->width());
}

void TMemo::EnsureCursorVisible() {
    const TextPosition at = editing_.Cursor();
    QScrollBar* vertical = verticalScrollBar();
    const int rows = FullRows();
    if (at.line < vertical->value()) {
        vertical->setValue(static_cast<int>(at.line));
    } else if (at.line >= vertical->value() + rows) {
        vertical->setValue(static_cast<int>(at.line - rows + 1));
    }
    QScrollBar* horizontal = horizontalScrollBar();
    const qreal x = text_.X(at);
    const int width = viewport()->width();
    if (x < horizontal->value()) {
        horizontal->setValue(static_cast<int>(std::floor(x)));
    } else if (x + kMargin + 1 > horizontal->value() + width - kMargin) {
        horizontal->setValue(static_cast<int>(std::ceil(x + 2 * kMargin + 1 - width)));
    }
}

QRect TMemo::cursorRect() const {
    const TextPosition at = editing_.Cursor();
    const qreal top = kMargin + (at.line - verticalScrollBar()->value()) * LineHeight();
    const qreal x = text_.X(at) - ContentLeft();
    return QRectF(x, top, 1, LineHeight()).toAlignedRect();
}

TextPosition TMemo::PositionAt(QPointF point) const {
    const qsizetype row = static_cast<qsizetype>(std::floor((point.y() - kMargin) / LineHeight()));
    const qsizetype line =
        std::clamp<qsizetype>(verticalScrollBar()->value() + row, 0, text_.Count() - 1);
    return {line, text_.ColumnAt(line, point.x() + ContentLeft())};
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TMemo::scrollContentsBy(int, int) {
    viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        drawingFont_ = Unkerned(font());
        auto widths = std::make_unique<CharWidths>(drawingFont_);
        text_.MeasureWith(*widths);
        widths_ = std::move(widths);
        Changed();
    }
}

// --- Painting ---

QColor TMemo::Colour(QPalette::ColorRole role) const {
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    return palette().color(group, role);
}

void TMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(drawingFont_);
    const qsizetype first = verticalScrollBar()->value();
    for (qsizetype line = first; line < text_.Count(); ++line) {
        const qreal top = kMargin + (line - first) * LineHeight();
        if (top >= viewport()->height()) break;
        DrawLine(painter, line, top);
    }
    if (hasFocus() && cursorShown_ && !readOnly_) {
        painter.fillRect(cursorRect(), Colour(QPalette::Text));
    }
}

// Only the part of the line that the viewport shows is measured and drawn, run by run; the
// selected part is drawn once more over its highlight, clipped to it.
void TMemo::DrawLine(QPainter& painter, qsizetype line, qreal top) const {
    const QString& text = text_.Line(line);
    const qreal left = ContentLeft();
    const qreal right = left + viewport()->width();
    qreal x = 0;
    const qsizetype first = text_.ColumnFrom(line, left, &x);
    struct Run {
        qsizetype from, to;
        qreal x;
    };
    std::vector<Run> runs;
    for (qsizetype at = first; at < text.size() && x < right;) {
        const qsizetype end = RunEnd(text, at, text.size());
        const qreal width = widths_->Of(QStringView(text).mid(at, end - at));
        runs.push_back({at, end, x});
        x += width;
        at = end;
    }
    const qreal baseline = top + widths_->Ascent();
    const auto drawRuns = [&](const QColor& colour) {
        painter.setPen(colour);
        for (const Run& run : runs) {
            if (text[run.from] == u'\t') continue;
            // Left to right as stored, so that what is drawn stands where it is measured.
            const QString shown = QChar(0x202D) + text.mid(run.from, run.to - run.from);
            painter.drawText(QPointF(run.x - left, baseline), shown);
        }
    };
    drawRuns(Colour(QPalette::Text));

    const auto [from, to] = editing_.Selection();
    if (from == to || line < from.line || line > to.line) return;
    const qsizetype start = line == from.line ? from.column : 0;
    const qsizetype end = line == to.line ? to.column : text.size();
    const qreal startX = text_.X({line, start});
    // A selected break shows as the width of a space.
    const qreal endX = text_.X({line, end}) + (line < to.line ? widths_->Of(u" ") : 0);
    const QRectF selected(startX - left, top, endX - startX, LineHeight());
    painter.save();
    painter.setClipRect(selected);
    painter.fillRect(selected, Colour(QPalette::Highlight));
    drawRuns(Colour(QPalette::HighlightedText));
    painter.restore();
}

void TMemo::RestartBlinking() {
    cursorShown_ = true;
    if (hasFocus() && QApplication::cursorFlashTime() > 0) {
        blink_.start();
    } else {
        blink_.stop();
    }
}

void TMemo::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlinking();
    viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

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
    return IsPrintable(event->text()) && event->text() != u"\t" &&
           (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
}

bool TMemo::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (TakesKey(key) || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TMemo::Moved(const QKeyEvent* event) {
    for (const MoveKey& key : kMoveKeys) {
        const bool select = event->matches(key.select);
        if (!select && !event->matches(key.move)) continue;
        const TextPosition at = editing_.Cursor();
        const auto [from, to] = editing_.Selection();
        const qreal x = columnX_ >= 0 ? columnX_ : text_.X(at);
        const auto lineAt = [&](qsizetype line) -> TextPosition {
            line = std::clamp<qsizetype>(line, 0, text_.Count() - 1);
            return {line, text_.ColumnAt(line, x)};
        };
        TextPosition target = at;
        bool keepX = false;
        switch (key.move) {
            case QKeySequence::MoveToNextChar:
                target = editing_.HasSelection() && !select ? to : editing_.NextCharacter(at);
                break;
            case QKeySequence::MoveToPreviousChar:
                target = editing_.HasSelection() && !select ? from : editing_.PreviousCharacter(at);
                break;
            case QKeySequence::MoveToNextWord:
                target = editing_.NextWord(at);
                break;
            case QKeySequence::MoveToPreviousWord:
                target = editing_.PreviousWord(at);
                break;
            case QKeySequence::MoveToNextLine:
                target = at.line + 1 < text_.Count() ? lineAt(at.line + 1) : text_.End();
                keepX = true;
                break;
            case QKeySequence::MoveToPreviousLine:
                target = at.line > 0 ? lineAt(at.line - 1) : TextPosition{};
                keepX = true;
                break;
            case QKeySequence::MoveToNextPage:
                target = lineAt(at.line + FullRows());
                keepX = true;
                break;
            case QKeySequence::MoveToPreviousPage:
                target = lineAt(at.line - FullRows());
                keepX = true;
                break;
            case QKeySequence::MoveToStartOfLine:
                target = {at.line, 0};
                break;
            case QKeySequence::MoveToEndOfLine:
                target = {at.line, text_.Line(at.line).size()};
                break;
            case QKeySequence::MoveToStartOfDocument:
                target = {};
                break;
            default:
                target = text_.End();
                break;
        }
        if (keepX) columnX_ = x;
        MoveCursor(target, select, keepX);
        if (select) CopyToSelection();
        return true;
    }
    return false;
}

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
    columnX_ = -1;
    Changed();
    return true;
}

bool TMemo::Typed(const QKeyEvent* event) {
    const QString text = event->text();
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
    if (!event->commitString().isEmpty()) {
        editing_.Type(event->commitString());
        columnX_ = -1;
        Changed();
    }
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    const TextPosition at = editing_.Cursor();
    const QString& line = text_.Line(at.line);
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
    selecting_ = true;
    lastMouse_ = event->position().toPoint();
    MoveCursor(at, event->modifiers() & Qt::ShiftModifier);
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    lastMouse_ = event->position().toPoint();
    MoveCursor(PositionAt(event->position()), true);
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
    CopyToSelection();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return mousePressEvent(event);
    editing_.SelectWordAt(PositionAt(event->position()));
    columnX_ = -1;
    sinceDoubleClick_.start();
    doubleClickedAt_ = event->position().toPoint();
    CopyToSelection();
    Changed();
}

void TMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (!readOnly_ && event->mimeData()->hasText()) event->acceptProposedAction();
}

void TMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!readOnly_ && event->mimeData()->hasText()) event->acceptProposedAction();
}

void TMemo::dropEvent(QDropEvent* event) {
    if (readOnly_ || !event->mimeData()->hasText()) return;
    editing_.MoveTo(PositionAt(event->position()), false);
    editing_.Insert(event->mimeData()->text());
    event->acceptProposedAction();
    setFocus(Qt::MouseFocusReason);
    Changed();
}

// --- The context menu ---

std::unique_ptr<QMenu> TMemo::createStandardContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    const bool shortcuts = QGuiApplication::styleHints()->showShortcutsInContextMenus();
    const auto add = [&](const char* caption, QKeySequence::StandardKey key, bool enabled,
                         const char* name, auto act) {
        // Qt's own captions, so that Qt's translations give them in the program's language.
        QString text = QCoreApplication::translate("QWidgetTextControl", caption);
        if (shortcuts && key != QKeySequence::UnknownKey) {
            text += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
        }
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, act);
    };
    const bool editable = !readOnly_;
    const bool selected = editing_.HasSelection();
    add("&Undo", QKeySequence::Undo, editable && editing_.CanUndo(), "edit-undo",
        [this] { undo(); });
    add("&Redo", QKeySequence::Redo, editable && editing_.CanRedo(), "edit-redo",
        [this] { redo(); });
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, editable && selected, "edit-cut", [this] { cut(); });
    add("&Copy", QKeySequence::Copy, selected, "edit-copy", [this] { copy(); });
    const bool canPaste = editable && !QGuiApplication::clipboard()->text().isEmpty();
    add("&Paste", QKeySequence::Paste, canPaste, "edit-paste", [this] { paste(); });
    add("Delete", QKeySequence::UnknownKey, editable && selected, "edit-delete", [this] {
        editing_.EraseSelection();
        Changed();
    });
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, text_.Length() > 0, "select-all",
        [this] { selectAll(); });
    return menu;
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu = createStandardContextMenu();
    if (extendContextMenu) extendContextMenu(*menu);
    TheServices().runMenu(*menu, event->globalPos());
}

void TMemo::OpenMenuAtCursor() {
    const QPoint at = cursorRect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
    contextMenuEvent(&menu);
}

}  // namespace skorvane::vcl
