#pragma once
// A window with a fixed dialog border: a title bar with only a close button, not resizable,
// of a given client size, centred on the screen the first time it is shown and left where
// the user moved it afterwards. No button is its default (Enter) or cancel (Escape) button.

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <functional>
#include <optional>

namespace skorvane::vcl {

class TForm : public QDialog {
  public:
    // The result of a modal showing ended by closing the window.
    static constexpr int mrCancel = 2;

    TForm(const QString& caption, int clientWidth, int clientHeight);
    ~TForm() override;

    // Shows the window modally over the disabled other windows; returns its modal result.
    int ShowModal();
    void setVisible(bool visible) override;

    // The show event, each time the window is shown by the program.
    std::function<void()> onShow;
    // Centres the window over another one at its first showing, instead of on the screen.
    void CentreOver(const QWidget* owner) { centreOver_ = owner; }
    // Keeps the window above another one, as the window manager stacks a dialog over its
    // owner; a modal owner then lets it take input too.
    void KeepAbove(const QWidget* owner);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Centres by the outer size: the frame's size as the window manager told it in
    // advance, or as the toolkit knows it.
    void CentreOnScreen();
    QMargins LogicalFrame() const;
    bool shownBefore_ = false;
    std::optional<QMargins> frameInAdvance_;
    std::optional<QPoint> lastFrame_;  // the frame's place when last hidden
    const QWidget* centreOver_ = nullptr;
};

}  // namespace skorvane::vcl
