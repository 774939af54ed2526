#pragma once
// The window that a long replace run shows: how far it is, and a button that stops it.

#include <QProgressBar>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/controls.h"
#include "platform/form.h"

namespace skorvane::app {

struct RunProgress {
    std::size_t file = 0;  // the file at hand, from 1
    std::size_t files = 0;
    std::size_t filesDone = 0;
    std::size_t changed = 0;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;  // 0 where the work cannot tell: the bar goes by files
    std::string path;              // of the file at hand
};

// What the window says of the work: its title, and what the count of changed files counts.
struct ProgressWords {
    QString title = QStringLiteral("Замена");
    QString changed = QStringLiteral("Изменено файлов");
};

class TfrmProgress : public vcl::TForm {
  public:
    explicit TfrmProgress(const QWidget* owner, ProgressWords words = {});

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
    ProgressWords words_;
    bool closing_ = false;
};

}  // namespace skorvane::app
