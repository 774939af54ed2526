#pragma once
// Thin control types, so that the windows read like their layout tables: each takes its
// parent, its place (Left, Top, Width, Height in pixels) and its caption.

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>

#include "platform/bounds.h"
#include "platform/memo.h"

namespace skorvane::vcl {

// A push button. Enter and Space press it only while it has the focus. One gesture is one
// press: a held key's repeats never press it, and a click that follows the last press
// within the system's double-click interval (the second half of a double-click, or a click
// on a run that was over before the user saw it begin) is dropped.
class TButton : public QPushButton {
  public:
    TButton(QWidget* parent, const Bounds& bounds, const QString& caption);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    bool TooSoonAfterLastPress(const QMouseEvent* event) const;
    std::optional<quint64> lastPressed_;  // the time stamp of the event that last pressed it
    bool droppingClick_ = false;          // a dropped press's release is dropped too
    int releasedKey_ = 0;                 // X reports a held key's repeats as a release
    quint64 releasedAt_ = 0;              // and a press with one time stamp
};

class TGroupBox : public QGroupBox {
  public:
    TGroupBox(QWidget* parent, const Bounds& bounds, const QString& caption);
};

class TEdit : public QLineEdit {
  public:
    TEdit(QWidget* parent, const Bounds& bounds, const QString& text);
    // The text as bytes in the system's 8-bit encoding.
    std::string TextBytes() const;

    // Adds the window's own entries to the box's standard context menu.
    std::function<void(QMenu&)> extendContextMenu;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Shift+F10 opens the context menu, as the Menu key does.
    void keyPressEvent(QKeyEvent* event) override;
};

// A label that sizes itself to its text, 13 pixels high, unless a width is given.
class TLabel : public QLabel {
  public:
    TLabel(QWidget* parent, int left, int top, const QString& caption, int width = 0);
};

// A panel with a raised outer and a lowered inner bevel, one pixel each.
class TPanel : public QFrame {
  public:
    TPanel(QWidget* parent, const Bounds& bounds, const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A picture that takes its image's size; drawn transparent by its lower-left pixel's colour.
class TImage : public QLabel {
  public:
    TImage(QWidget* parent, int left, int top, const QImage& picture);
};

}  // namespace skorvane::vcl
