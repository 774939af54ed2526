#pragma once
// A window with a fixed dialog border: a title bar with only a close button, not resizable,
// of a given client size, centred on the screen the first time it is shown and left where
// the user moved it afterwards. No button is its default (Enter) or cancel (Escape) button.

#include <QDialog>
#include <functional>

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

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CentreOnScreen();
    bool shownBefore_ = false;
};

}  // namespace skorvane::vcl
