#include "platform/form.h"

#include <QShowEvent>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "platform/application.h"
#include "platform/frame_extents.h"

namespace skorvane::vcl {

TForm::TForm(const QString& caption, int clientWidth, int clientHeight) : QDialog(nullptr) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(caption);
    setFixedSize(clientWidth, clientHeight);
    setSizeGripEnabled(false);
    if (TApplication* app = Application()) app->FormCreated(this);
}

TForm::~TForm() {
    if (TApplication* app = Application()) app->FormDestroyed(this);
}

void TForm::KeepAbove(const QWidget* owner) {
    create();  // the native window, to be given its owner before it is first mapped
    if (owner) windowHandle()->setTransientParent(owner->window()->windowHandle());
}

int TForm::ShowModal() {
    setWindowModality(Qt::ApplicationModal);
    return exec() == QDialog::Rejected ? mrCancel : result();
}

void TForm::setVisible(bool visible) {
    const bool first = visible && !shownBefore_;
    if (!visible && isVisible() && windowHandle()) {
        lastFrame_ = windowHandle()->framePosition();  // where the user left it
    }
    if (first) {
        shownBefore_ = true;
        frameInAdvance_ = FrameExtentsInAdvance(this);
        CentreOnScreen();
    }
    QDialog::setVisible(visible);
    if (first) CentreOnScreen();  // again, now that the platform knows the frame's size
    // A later showing puts the frame back exactly where it was: shown anew, the window
    // would be placed by its inner position, off by the frame's height.
    if (visible && !first && lastFrame_ && windowHandle()) {
        windowHandle()->setFramePosition(*lastFrame_);
    }
}

void TForm::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = centreOver_ ? centreOver_->frameGeometry() : screen->geometry();
    const QSize outer = frameInAdvance_ ? size().grownBy(LogicalFrame()) : frameGeometry().size();
    const QPoint frame(std::max(0, area.x() + (area.width() - outer.width()) / 2),
                       std::max(0, area.y() + (area.height() - outer.height()) / 2));
    if (frameInAdvance_ && windowHandle()) {
        windowHandle()->setFramePosition(frame);  // the frame's corner, as the manager sees it
    } else {
        move(frame);
    }
}

// The window manager tells the frame in the screen's pixels; the window's size is in
// pixels of the scaled interface (QT_SCALE_FACTOR).
QMargins TForm::LogicalFrame() const {
    const qreal ratio = devicePixelRatioF();
    const QMargins& m = *frameInAdvance_;
    const auto scaled = [ratio](int pixels) { return qRound(pixels / ratio); };
    return {scaled(m.left()), scaled(m.top()), scaled(m.right()), scaled(m.bottom())};
}

void TForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous() && onShow) onShow();
}

void TForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->ignore();  // no cancel and no default button
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TForm::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    TApplication* app = Application();
    if (event->isAccepted() && app && app->MainForm() == this) app->Terminate();
}

}  // namespace skorvane::vcl
