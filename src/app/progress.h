#pragma once
// The window that a long replace run shows: how far it is, and a button that stops it.

#include <QProgressBar>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/controls.h"
#include "platform/form.h"

namespace skorvane::app {

struct RunProgress {
    std::size_t file = 0;  // the file at hand, from 1
    std::size_t files = 0;
    std::size_t changed = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
    std::string path;  // of the file at hand
};

class TfrmProgress : public vcl::TForm {
  public:
    explicit TfrmProgress(const QWidget* owner);

    QProgressBar* barBytes;
    vcl::TLabel* lblFile;
    vcl::TLabel* lblChanged;
    vcl::TLabel* lblName;
    vcl::TButton* cmdStop;

    void Show(const RunProgress& progress);
    // "Прервать", Escape and the title bar's close button ask the run to stop.
    std::function<void()> onStop;
    // The window closes only when the run has ended.
    void CloseForGood();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool closing_ = false;
};

}  // namespace skorvane::app
