/*
 * A plain-text edit box drawn by hand on a scroll area. text_ holds the lines and measures them
 * with the drawing font's widths, editing_ changes them and keeps the cursor, the anchor and a
 * revision, and layouts_ serves the lines that need Qt's text layout. Every action ends in
 * Changed, which resets the scroll ranges, scrolls the cursor into view, restarts blinking,
 * repaints, tells a screen reader what happened and calls onChange once per new revision. Painting
 * starts at the line given by the vertical scroll value. Lines() turns the text into CRLF-joined
 * local bytes, rebuilt only when the revision has moved.
 */
#include "platform/memo.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>

#include "platform/local_bytes.h"
#include "platform/memo_accessible.h"

namespace skorvane::vcl {
namespace {

constexpr int kMargin = 4;             // between the frame and the text, as in Qt's text boxes
constexpr qsizetype kRunLength = 256;  // a line is drawn in runs of at most this many units
// Pixels per click of the horizontal scroll bar's arrows.
constexpr int kHorizontalStep = 20;

// Without kerning, a line's parts measure the same apart as together.
QFont Unkerned(QFont font) {
    font.setKerning(false);
    return font;
}

// The runs a line is drawn in end at tabs (which the drawing would put at tab stops) and
// never split a surrogate pair.
qsizetype RunEnd(const QString& text, qsizetype from, qsizetype end) {
    // A tab is a run of its own.
    if (text[from] == u'\t') return from + 1;
    qsizetype to = from;
    while (to < end && to - from < kRunLength && text[to] != u'\t') ++to;
    // A run that would end between the two halves of a surrogate pair ends one unit earlier: from
    // 0 with no tab, a run stops at 256, or at 255 when unit 256 is a low surrogate.
    if (to < text.size() && text[to].isLowSurrogate() && to > from) --to;
    // At least one unit, so the caller's loop always moves on.
    return to > from ? to : from + 1;
}

}  // namespace

// text_ measures with *widths_, which is built from drawingFont_, and editing_ works on text_.
TMemo::TMemo(QWidget* parent, const Bounds& bounds, Storage storage)
    : QAbstractScrollArea(parent),
      storage_(storage),
      drawingFont_(Unkerned(font())),
      widths_(CharWidths::Shared(drawingFont_)),
      text_(*widths_),
      layouts_(font()),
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
    // Blinks at half the flash time, so a full on-off cycle takes one flash time; the floor of 1
    // ms keeps the interval valid. Each tick repaints only the cursor's rectangle, widened by a
    // pixel on each side.
    blink_.setInterval(std::max(QApplication::cursorFlashTime() / 2, 1));
    connect(&blink_, &QTimer::timeout, this, [this] {
        cursorShown_ = !cursorShown_;
        viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
    });
    autoScroll_.setInterval(50);
    // While the timer runs, each 50 ms tick extends the selection to the text under the last mouse
    // point, and Changed then scrolls toward it.
    connect(&autoScroll_, &QTimer::timeout, this,
            [this] { MoveCursor(PositionAt(lastMouse_), true); });
    UpdateScrollBars();
    TextBoxAccessible::Register();
    // Called before each change is applied, so TellEdit can still read the text being removed from
    // text_.
    editing_.beforeChange = [this](TextPosition from, TextPosition to, QStringView text) {
        TellEdit(from, to, text);
    };
}

TMemoStrings& TMemo::Lines() {
    // Only a widget-held box rebuilds the lines, and only when the revision differs from the last
    // rebuild; lines "ab" and "c" give "ab\r\nc". The reserve is only an estimate of the byte
    // count.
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
    // A new text drops the kept x column, as every move does unless MoveCursor is told to keep it.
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
    // A read-only box refuses undo, redo, cut, paste and Replace, but still selects and copies.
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
    // Copied first, while the selection still exists.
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
    // An empty clipboard makes no edit and no new revision.
    if (text.isEmpty()) return;
    editing_.Insert(text);
    Changed();
}

void TMemo::selectAll() {
    editing_.SelectAll();
    // Where the platform has a primary selection, selecting all also fills it.
    CopyToSelection();
    Changed();
}

void TMemo::CopyToSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only where the clipboard has a selection mode and something is selected.
    if (clipboard->supportsSelection() && editing_.HasSelection()) {
        clipboard->setText(editing_.SelectedText(), QClipboard::Selection);
    }
}

void TMemo::MoveCursor(TextPosition to, bool select, bool keepColumnX) {
    if (!keepColumnX) columnX_ = -1;
    // With select true the anchor stays, so the selection spans from it to the new cursor, as
    // Select relies on.
    editing_.MoveTo(to, select);
    Changed();
}

void TMemo::Changed() {
    // The ranges are set before scrolling, so EnsureCursorVisible sets values that the scroll bars
    // do not clamp to stale limits.
    UpdateScrollBars();
    EnsureCursorVisible();
    RestartBlinking();
    viewport()->update();
    TellScreenReader();
    // onChange fires only when the revision moved: a cursor move or a selection without an edit
    // stays silent, and several Changed calls after one edit fire it once.
    if (editing_.Revision() != toldRevision_) {
        toldRevision_ = editing_.Revision();
        if (onChange) onChange();
    }
}

void TMemo::TellEdit(TextPosition from, TextPosition to, QStringView text) {
    if (!TextBoxEvents::Listened()) return;  // nothing is copied where nobody listens
    // The offset of the edit's start in the whole text, the text it removes (still present) and
    // the text it inserts.
    edits_.push_back(
        {static_cast<int>(text_.OffsetOf(from)), text_.Text(from, to), text.toString()});
}

// As Qt's own text boxes tell it: each edit, then where the cursor went, then the selection
// where it changed.
void TMemo::TellScreenReader() {
    // The pending edits are taken and the list cleared before anything else, so each edit is told
    // once.
    std::vector<ToldEdit> edits = std::move(edits_);
    edits_.clear();
    const TextPosition anchor = editing_.Anchor();
    const TextPosition cursor = editing_.Cursor();
    // A move counts as a selection change only when a selection exists now or existed before:
    // anchor and cursor both at 0,3 after both at 0,2 is a plain cursor move, while anchor 0,2
    // with cursor 0,3 is a change.
    const bool selectionChanged = (anchor != toldAnchor_ || cursor != toldCursor_) &&
                                  (anchor != cursor || toldAnchor_ != toldCursor_);
    // The told positions are updated even when nobody listens, so a later listener is compared
    // against the present state.
    toldAnchor_ = anchor;
    toldCursor_ = cursor;
    if (!TextBoxEvents::Listened()) return;
    for (ToldEdit& edit : edits) {
        // An edit with nothing removed is an insertion, one with nothing inserted a removal, and
        // one with both a replacement.
        if (edit.removed.isEmpty()) {
            QAccessibleTextInsertEvent inserted(this, edit.offset, edit.inserted);
            TextBoxEvents::Send(inserted);
        } else if (edit.inserted.isEmpty()) {
            QAccessibleTextRemoveEvent removed(this, edit.offset, edit.removed);
            TextBoxEvents::Send(removed);
        } else {
            QAccessibleTextUpdateEvent updated(this, edit.offset, edit.removed, edit.inserted);
            TextBoxEvents::Send(updated);
        }
    }
    // The cursor event follows the edits, as an offset into the whole text.
    QAccessibleTextCursorEvent moved(this, static_cast<int>(text_.OffsetOf(cursor)));
    TextBoxEvents::Send(moved);
    if (selectionChanged) {
        const auto [from, to] = editing_.Selection();
        QAccessibleTextSelectionEvent selected(this, static_cast<int>(text_.OffsetOf(from)),
                                               static_cast<int>(text_.OffsetOf(to)));
        TextBoxEvents::Send(selected);
    }
}

// --- Geometry ---

int TMemo::FullRows() const {
    // Rows that fit whole below the top margin, at least 1: a 100-pixel viewport with 13-pixel
    // lines fits (100 - 4) / 13, cut to 7.
    return std::max(1, static_cast<int>((viewport()->height() - kMargin) / LineHeight()));
}

qreal TMemo::ContentLeft() const {
    // The content x that stands at the viewport's left edge: unscrolled it is -4, so content x 0
    // is drawn 4 pixels in.
    return horizontalScrollBar()->value() - kMargin;
}

void TMemo::UpdateScrollBars() {
    const int rows = FullRows();
    QScrollBar* vertical = verticalScrollBar();
    // The top line ranges so that the last line can reach the bottom row: 20 lines in 7 rows give
    // 0 to 13, and fewer lines than rows give 0.
    vertical->setRange(0, static_cast<int>(std::max<qsizetype>(0, text_.Count() - rows)));
    vertical->setPageStep(rows);
    QScrollBar* horizontal = horizontalScrollBar();
    // The content is as wide as the widest line, measured or laid out in view, plus a margin on
    // each side and a pixel for the cursor; the excess over the viewport is capped at INT_MAX / 2
    // so the conversion to int stays in range.
    const qreal width = std::max(text_.MaxWidth(), WidestShown()) + 2 * kMargin + 1;
    const qreal beyond = std::min<qreal>(std::ceil(width) - viewport()->width(), INT_MAX / 2);
    horizontal->setRange(0, std::max(0, static_cast<int>(beyond)));
    horizontal->setPageStep(viewport()->width());
}

void TMemo::EnsureCursorVisible() {
    const TextPosition at = editing_.Cursor();
    QScrollBar* vertical = verticalScrollBar();
    const int rows = FullRows();
    // Scrolls the least needed: the cursor's line becomes the first row when above the view, the
    // last full row when below it.
    if (at.line < vertical->value()) {
        vertical->setValue(static_cast<int>(at.line));
    } else if (at.line >= vertical->value() + rows) {
        vertical->setValue(static_cast<int>(at.line - rows + 1));
    }
    QScrollBar* horizontal = horizontalScrollBar();
    const qreal x = XOf(at);
    const int width = viewport()->width();
    // x is in content pixels, like the scroll value. With viewport 200, value 0 and x 250: 250 + 5
    // > 196, so the value becomes ceil(250 + 9 - 200) = 59, leaving the cursor and a margin inside
    // the right edge.
    if (x < horizontal->value()) {
        horizontal->setValue(static_cast<int>(std::floor(x)));
    } else if (x + kMargin + 1 > horizontal->value() + width - kMargin) {
        horizontal->setValue(static_cast<int>(std::ceil(x + 2 * kMargin + 1 - width)));
    }
}

void TMemo::Select(TextPosition anchor, TextPosition cursor) {
    editing_.MoveTo(anchor, false);
    editing_.MoveTo(cursor, true);
    columnX_ = -1;
    Changed();
}

void TMemo::Replace(TextPosition from, TextPosition to, const QString& text) {
    if (readOnly_) return;
    editing_.MoveTo(from, false);
    editing_.MoveTo(to, true);
    editing_.Insert(text);
    columnX_ = -1;
    Changed();
}

QRect TMemo::CharacterRect(TextPosition at) const {
    // Clamped so that positions past a line or past the text still give a rectangle; at a line's
    // end the character is a 1-pixel column like the cursor.
    at = text_.Clamp(at);
    const qreal top = kMargin + (at.line - verticalScrollBar()->value()) * LineHeight();
    const qreal x = XOf(at) - ContentLeft();
    const bool atLineEnd = at.column >= text_.Line(at.line).size();
    if (atLineEnd) return QRectF(x, top, 1, LineHeight()).toAlignedRect();
    // Right to left, the next character's start stands to the left.
    const qreal next = XOf(editing_.NextCharacter(at)) - ContentLeft();
    return QRectF(std::min(x, next), top, std::abs(next - x), LineHeight()).toAlignedRect();
}

QRect TMemo::cursorRect() const {
    const TextPosition at = editing_.Cursor();
    const qreal top = kMargin + (at.line - verticalScrollBar()->value()) * LineHeight();
    const qreal x = XOf(at) - ContentLeft();
    return QRectF(x, top, 1, LineHeight()).toAlignedRect();
}

TextPosition TMemo::PositionAt(QPointF point) const {
    // floor makes a point above the first row give row -1, and clamping keeps the line within the
    // text: with margin 4 and 13-pixel lines, y = 30 is row 2 below the top line.
    const qsizetype row = static_cast<qsizetype>(std::floor((point.y() - kMargin) / LineHeight()));
    const qsizetype line =
        std::clamp<qsizetype>(verticalScrollBar()->value() + row, 0, text_.Count() - 1);
    return {line, ColumnAtX(line, point.x() + ContentLeft())};
}

qreal TMemo::XOf(TextPosition at) const {
    at = text_.Clamp(at);
    const QString& text = text_.Line(at.line);
    // Lines that need no layout are measured by text_, the others by their QTextLayout.
    if (!TextBoxLayouts::LaysOut(text)) return text_.X(at);
    return layouts_.Of(at.line, text).cursorToX(static_cast<int>(at.column));
}

qsizetype TMemo::ColumnAtX(qsizetype line, qreal x) const {
    const QString& text = text_.Line(line);
    if (!TextBoxLayouts::LaysOut(text)) return text_.ColumnAt(line, x);
    // The layout's column is clamped to the line like any other position.
    return text_.Clamp({line, layouts_.Of(line, text).xToCursor(x)}).column;
}

qreal TMemo::WidestShown() const {
    qreal widest = 0;
    const qsizetype first = verticalScrollBar()->value();
    // Only laid-out lines in view count here, as MaxWidth covers the others; the extra row takes
    // in a part-shown line at the bottom.
    const qsizetype last = std::min(text_.Count(), first + FullRows() + 1);
    for (qsizetype line = first; line < last; ++line) {
        const QString& text = text_.Line(line);
        if (TextBoxLayouts::LaysOut(text)) {
            widest = std::max(widest, layouts_.Of(line, text).naturalTextWidth());
        }
    }
    return widest;
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TMemo::scrollContentsBy(int, int) {
    // Scroll values are read at paint time, so the offsets need not be applied; the whole viewport
    // repaints.
    viewport()->update();
}

void TMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        drawingFont_ = Unkerned(font());
        // The new widths are measured into text_ before widths_ is replaced, so the old widths
        // stay alive while text_ still uses them.
        std::shared_ptr<const CharWidths> widths = CharWidths::Shared(drawingFont_);
        text_.MeasureWith(*widths);
        widths_ = std::move(widths);
        layouts_.SetFont(font());
        Changed();
    }
}

// --- Painting ---

QColor TMemo::Colour(QPalette::ColorRole role) const {
    // Disabled takes precedence over active, so a disabled box in the active window draws in
    // disabled colours.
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
        // Rows start at kMargin and go down by a line height each; the first row that starts below
        // the viewport ends the loop.
        if (top >= viewport()->height()) break;
        DrawLine(painter, line, top);
    }
    if (!preedit_.isEmpty()) DrawPreedit(painter);
    if (hasFocus() && cursorShown_ && !readOnly_) {
        // While composing, the cursor stands after the composed text, shifted by its width.
        painter.fillRect(cursorRect().translated(static_cast<int>(widths_->Of(preedit_)), 0),
                         Colour(QPalette::Text));
    }
}

// What an input method is composing shows at the cursor, underlined, over the text after it.
void TMemo::DrawPreedit(QPainter& painter) const {
    const QRect cursor = cursorRect();
    const QRectF area(cursor.left(), cursor.top(), widths_->Of(preedit_), LineHeight());
    // The background is filled first, so the composed text covers the text under it.
    painter.fillRect(area, Colour(QPalette::Base));
    painter.setPen(Colour(QPalette::Text));
    // The same prefix as DrawLine's runs, so the composed text is drawn in stored order.
    painter.drawText(QPointF(area.left(), area.top() + widths_->Ascent()),
                     QChar(0x202D) + preedit_);
    // The underline lies half a pixel above the area's bottom edge, inside it.
    painter.drawLine(QPointF(area.left(), area.bottom() - 0.5),
                     QPointF(area.right(), area.bottom() - 0.5));
}

// Only the spans of the line that the viewport shows are drawn, each as it was measured: a
// simple one run by run from its first column in view, a shaped one whole; the selected part
// is drawn once more over its highlight, clipped to it.
void TMemo::DrawLine(QPainter& painter, qsizetype line, qreal top) const {
    const QString& text = text_.Line(line);
    if (TextBoxLayouts::LaysOut(text)) {
        DrawLaidOutLine(painter, line, top);
        return;
    }
    // left and right bound the viewport in content pixels.
    const qreal left = ContentLeft();
    const qreal right = left + viewport()->width();
    struct Run {
        qsizetype from, to;
        qreal x;
        bool shaped;
    };
    std::vector<Run> runs;
    // Only the spans between the viewport's edges are visited.
    for (const TextBoxLines::ShownSpan& span : text_.SpansBetween(line, left, right)) {
        const QStringView spanText = QStringView(text).mid(span.from, span.length);
        // A span that needs shaping is a single run, drawn whole at its measured x.
        if (!CharWidths::Simple(spanText)) {
            runs.push_back({span.from, span.from + span.length, span.x, true});
            continue;
        }
        qreal x = 0;
        // Drawing starts at the column where the viewport's left edge falls in the span, with x
        // set to that column's offset, instead of at the span's first column.
        qsizetype at = span.from + widths_->ColumnInSpan(spanText, left - span.x, false, &x);
        x += span.x;
        const qsizetype spanEnd = span.from + span.length;
        // Runs stop at the span's end, or once the next one would start past the right edge.
        while (at < spanEnd && x < right) {
            const qsizetype end = RunEnd(text, at, spanEnd);
            runs.push_back({at, end, x, false});
            x += widths_->Of(QStringView(text).mid(at, end - at));
            at = end;
        }
    }
    const qreal baseline = top + widths_->Ascent();
    // The same runs are drawn twice: once in the text colour, and once over the selection.
    const auto drawRuns = [&](const QColor& colour) {
        painter.setPen(colour);
        for (const Run& run : runs) {
            const QStringView runText = QStringView(text).mid(run.from, run.to - run.from);
            if (run.shaped) {
                widths_->DrawShapedSpan(painter, QPointF(run.x - left, baseline), runText);
                continue;
            }
            // A tab draws nothing; its width was already added when the runs were made.
            if (text[run.from] == u'\t') continue;
            // Left to right as stored, so that what is drawn stands where it is measured.
            painter.drawText(QPointF(run.x - left, baseline), QChar(0x202D) + runText.toString());
        }
    };
    drawRuns(Colour(QPalette::Text));

    qsizetype start = 0, end = 0;
    bool lineBreak = false;
    // Without a selection on this line, the one pass in the text colour is all.
    if (!SelectedIn(line, &start, &end, &lineBreak)) return;
    // Selection edges come from text_'s measured positions, as the runs do, so the highlight lines
    // up with the glyphs.
    const qreal startX = text_.X({line, start});
    // A selected break shows as the width of a space.
    const qreal endX = text_.X({line, end}) + (lineBreak ? widths_->Of(u" ") : 0);
    const QRectF selected(startX - left, top, endX - startX, LineHeight());
    painter.save();
    // Clipped to the highlight, the second pass redraws only the selected glyphs in highlighted
    // colours, even where a run crosses the selection's edge.
    painter.setClipRect(selected);
    painter.fillRect(selected, Colour(QPalette::Highlight));
    drawRuns(Colour(QPalette::HighlightedText));
    painter.restore();
}

bool TMemo::SelectedIn(qsizetype line, qsizetype* start, qsizetype* end, bool* lineBreak) const {
    const auto [from, to] = editing_.Selection();
    // An empty selection or a line outside it draws no highlight. Lines inside the selection are
    // selected whole, and a line gets a selected break when the selection goes on below it.
    if (from == to || line < from.line || line > to.line) return false;
    *start = line == from.line ? from.column : 0;
    *end = line == to.line ? to.column : text_.Line(line).size();
    *lineBreak = line < to.line;
    return true;
}

// The line as Qt's layout draws it, the selection in the highlight's colours; a selected
// break shows as the width of a space after the line's visual end.
void TMemo::DrawLaidOutLine(QPainter& painter, qsizetype line, qreal top) const {
    const QString& text = text_.Line(line);
    const QTextLayout& layout = layouts_.LayoutOf(line, text);
    const QTextLine laid = layout.lineAt(0);
    const qreal left = ContentLeft();
    QList<QTextLayout::FormatRange> selected;
    qsizetype start = 0, end = 0;
    bool lineBreak = false;
    const bool selection = SelectedIn(line, &start, &end, &lineBreak);
    // A selection of the break alone has no text range; only the break's rectangle shows.
    if (selection && end > start) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(start);
        range.length = static_cast<int>(end - start);
        range.format.setBackground(Colour(QPalette::Highlight));
        range.format.setForeground(Colour(QPalette::HighlightedText));
        selected.push_back(range);
    }
    if (selection && lineBreak) {
        // The break's highlight starts where the laid-out text ends.
        const QRectF breakRect(laid.naturalTextWidth() - left, top, widths_->Of(u" "),
                               LineHeight());
        painter.fillRect(breakRect, Colour(QPalette::Highlight));
    }
    // The baseline where the spans' drawing puts it, or lower where a fallback font of the
    // line rises higher, as in Qt's own boxes.
    const QPointF origin(-left, top + std::max<qreal>(0, widths_->Ascent() - laid.ascent()));
    painter.setPen(Colour(QPalette::Text));
    // The viewport's rectangle bounds what the layout draws.
    layout.draw(&painter, origin, selected, QRectF(viewport()->rect()));
}

void TMemo::RestartBlinking() {
    cursorShown_ = true;
    // A flash time of 0 means no blinking: the cursor stays shown.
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
    // With the focus gone paintEvent draws no cursor, so the repaint removes it.
    blink_.stop();
    viewport()->update();
}

}  // namespace skorvane::vcl
