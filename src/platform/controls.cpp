/*
 * Thin Qt controls that take their parent, place and caption when built and set their geometry
 * through Place. TButton records key releases and the time stamp of each press, so that one
 * gesture gives one press. A key's repeats are ignored, and a mouse press that comes within the
 * double-click interval of the last press is dropped together with its release. TEdit builds the
 * standard context menu, lets the window add entries, and runs it through the services; Shift+F10
 * opens it at the text cursor. TPanel paints its own bevels, and TImage masks out one colour.
 */
#include "platform/controls.h"

#include <QApplication>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <memory>

#include "platform/local_bytes.h"
#include "platform/services.h"

namespace skorvane::vcl {

void Place(QWidget* control, const Bounds& bounds) {
    control->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
}

TButton::TButton(QWidget* parent, const Bounds& bounds, const QString& caption)
    : QPushButton(caption, parent) {
    // Neither default nor auto-default, so Enter presses the button only through its own
    // keyPressEvent, while it has the focus.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    Place(this, bounds);
}

void TButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The desktop's other key for a context menu, as the Menu key.
        const QPoint at = rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
        QCoreApplication::sendEvent(this, &menu);
        return;
    }
    // A press counts as a repeat if Qt flags it, or if it has the same key and time stamp as the
    // last release, which is how X reports a held key.
    const bool repeat = event->isAutoRepeat() ||
                        (event->key() == releasedKey_ && event->timestamp() == releasedAt_);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter with Shift (or Ctrl, Alt) is no press: the window may give it a meaning of
        // its own, and it must never run what the button runs.
        const Qt::KeyboardModifiers pressing = event->modifiers() & ~Qt::KeypadModifier;
        if (pressing != Qt::NoModifier) {
            event->ignore();
            return;
        }
        if (!repeat) {
            // The stamp is recorded so that a mouse click coming right after a keyboard press is
            // dropped by TooSoonAfterLastPress.
            lastPressed_ = event->timestamp();
            click();
        }
        return;
    }
    // Only the first Space goes on to QPushButton, which presses on release.
    if (repeat && event->key() == Qt::Key_Space) return;
    QPushButton::keyPressEvent(event);
}

void TButton::keyReleaseEvent(QKeyEvent* event) {
    releasedKey_ = event->key();
    releasedAt_ = event->timestamp();
    // Space completes its press on release, so the time is taken here; the releases of repeats are
    // left out.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) lastPressed_ = event->timestamp();
    QPushButton::keyReleaseEvent(event);
}

bool TButton::TooSoonAfterLastPress(const QMouseEvent* event) const {
    const auto interval = static_cast<quint64>(QApplication::doubleClickInterval());
    // With an interval of 400 and a last press at 1000, a click at 1300 is dropped and one at 1400
    // is not. The >= test keeps an earlier stamp from wrapping the unsigned difference.
    return lastPressed_ && event->timestamp() >= *lastPressed_ &&
           event->timestamp() - *lastPressed_ < interval;
}

void TButton::mousePressEvent(QMouseEvent* event) {
    // Set on every press, so a flag from an earlier press never lingers; only the left button is
    // ever dropped.
    droppingClick_ = event->button() == Qt::LeftButton && TooSoonAfterLastPress(event);
    if (droppingClick_) {
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void TButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double-click arrives here, not as a press, so it is routed through the
    // same too-soon test.
    mousePressEvent(event);  // as a press: dropped where it comes too soon
}

void TButton::mouseReleaseEvent(QMouseEvent* event) {
    // The release of a dropped press is swallowed too, so QPushButton never sees half a gesture.
    if (droppingClick_ && event->button() == Qt::LeftButton) {
        droppingClick_ = false;
        event->accept();
        return;
    }
    // Only a release that will click, while down and over the button, counts as a press for the
    // interval.
    if (event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint())) {
        lastPressed_ = event->timestamp();
    }
    QPushButton::mouseReleaseEvent(event);
}

TGroupBox::TGroupBox(QWidget* parent, const Bounds& bounds, const QString& caption)
    : QGroupBox(caption, parent) {
    setFocusPolicy(Qt::NoFocus);
    Place(this, bounds);
}

std::string TEdit::TextBytes() const {
    return ToLocalBytes(text());
}

TEdit::TEdit(QWidget* parent, const Bounds& bounds, const QString& text) : QLineEdit(text, parent) {
    Place(this, bounds);
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The caller owns the menu that createStandardContextMenu returns; the unique_ptr deletes it
    // once runMenu returns.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (extendContextMenu) extendContextMenu(*menu);
    TheServices().runMenu(*menu, event->globalPos());
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // A menu opened from the keyboard appears at the text cursor, not at the mouse.
        const QPoint at = cursorRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
        contextMenuEvent(&menu);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TLabel::TLabel(QWidget* parent, int left, int top, const QString& caption, int width)
    : QLabel(caption, parent) {
    constexpr int kHeight = 13;
    setAutoFillBackground(false);
    setContentsMargins(0, 0, 0, 0);
    setTextFormat(Qt::PlainText);
    // A width of zero or less takes the caption's advance in the label's font; the height is
    // always 13.
    Place(this, {left, top, width > 0 ? width : fontMetrics().horizontalAdvance(caption), kHeight});
}

TPanel::TPanel(QWidget* parent, const Bounds& bounds, const QColor& colour) : QFrame(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    setFocusPolicy(Qt::NoFocus);
    Place(this, bounds);
}

void TPanel::paintEvent(QPaintEvent*) {
    // Outer bevel raised, inner bevel lowered, one pixel each.
    QPainter painter(this);
    // Shrunk by one pixel so that the right and bottom lines fall inside the widget.
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    auto bevel = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    // Light at the top left raises the outer bevel; the inner one swaps the colours and looks
    // lowered.
    bevel(outer, light, dark);
    bevel(inner, dark, light);
}

TImage::TImage(QWidget* parent, int left, int top, const QImage& picture) : QLabel(parent) {
    QPixmap pixmap = QPixmap::fromImage(picture);
    if (!picture.isNull()) {
        // Every pixel of the lower-left pixel's colour becomes transparent, wherever it stands in
        // the picture.
        const QColor transparent = picture.pixelColor(0, picture.height() - 1);
        pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    }
    setPixmap(pixmap);
    setAttribute(Qt::WA_TranslucentBackground);
    Place(this, {left, top, picture.width(), picture.height()});
}

}  // namespace skorvane::vcl
