#include "app/background_run.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/progress.h"
#include "platform/application.h"
#include "platform/form.h"
#include "platform/look.h"
#include "platform/services.h"

namespace skorvane::app {
namespace {

constexpr int kProgressAfterMs = 500;
constexpr int kRefreshMs = 100;

// Drops what the user gives a window while it must take no input: clicks, keys, the wheel.
// Painting and everything else go on. A request to close the window is taken as a request
// to stop the run, after which the window closes. The program's other windows (the list
// window) take no input meanwhile either, and stay open; the progress window alone does.
class InputBlocker : public QObject {
  public:
    InputBlocker(QWidget* window, std::function<void()> onCloseRequest)
        : window_(window), onCloseRequest_(std::move(onCloseRequest)) {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    bool CloseRequested() const { return closeRequested_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsInput(event->type())) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !Blocked(widget->window())) return false;
        if (event->type() == QEvent::Close) {
            event->ignore();  // the window stays until the run has stopped
            if (watched == window_ && !closeRequested_) {
                closeRequested_ = true;
                onCloseRequest_();
            }
        }
        return true;
    }

  private:
    bool Blocked(const QWidget* window) const {
        if (window == window_) return true;
        return dynamic_cast<const vcl::TForm*>(window) &&
               !dynamic_cast<const TfrmProgress*>(window);
    }
    static bool IsInput(QEvent::Type type) {
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::Close:
                return true;
            default:
                return false;
        }
    }
    QWidget* window_;
    std::function<void()> onCloseRequest_;
    bool closeRequested_ = false;
};

// What the run's thread tells the window's thread.
class SharedProgress : public RunMonitor {
  public:
    explicit SharedProgress(std::size_t files) { progress_.files = files; }
    void SetBytesTotal(std::uint64_t bytes) {
        std::lock_guard lock(mutex_);
        progress_.bytesTotal = bytes;
    }
    RunProgress Snapshot() {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    void RequestStop() { stop_ = true; }

    void FileStarted(std::size_t index, const std::string& path) override {
        std::lock_guard lock(mutex_);
        progress_.file = index + 1;
        progress_.path = path;
    }
    void FileDone(std::size_t, const std::string&, const FileOutcome& file) override {
        std::lock_guard lock(mutex_);
        progress_.bytesDone += file.bytesRead;
        ++progress_.filesDone;
        if (file.kind == FileOutcome::Kind::kChanged) ++progress_.changed;
    }
    bool StopRequested() override { return stop_; }

  private:
    std::mutex mutex_;
    RunProgress progress_;  // guarded by `mutex_`: written by the run, read by the window
    std::atomic<bool> stop_{false};
};

}  // namespace

RunResult RunInBackground(QWidget* window, std::string folder, std::vector<std::string> names,
                          EncodedBlocks blocks, TMemoStrings& work, RunOptions options,
                          bool* windowClosing) {
    return WorkInBackground(
        window, names.size(), [&] { return ListedBytes(folder, names); },
        [&](RunMonitor& monitor) {
            return RunReplace(folder, names, blocks, work, &monitor, options);
        },
        {}, windowClosing);
}

void TellStoppedRun(std::size_t changed) {
    const QString text = QStringLiteral(
                             "Замена прервана. Изменено файлов: %1; остальные файлы остались как "
                             "были. Отменить сделанное можно командой «Отменить последнюю "
                             "замену».")
                             .arg(changed);
    vcl::TheServices().showErrorBox(
        {vcl::ApplicationTitle(), text, QMessageBox::Information, QMessageBox::Ok});
}

RunResult WorkInBackground(QWidget* window, std::size_t files,
                           const std::function<std::uint64_t()>& bytes,
                           const std::function<RunResult(RunMonitor&)>& work,
                           const ProgressWords& words, bool* windowClosing) {
    SharedProgress shared(files);
    InputBlocker blocker(window, [&shared] { shared.RequestStop(); });
    BusyScope busy(&vcl::Hourglass());
    busy.Show();
    QEventLoop loop;
    RunResult result;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::thread run([&] {
        try {
            shared.SetBytesTotal(bytes());
            result = work(shared);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });

    std::unique_ptr<TfrmProgress> progress;
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        if (progress) progress->Show(shared.Snapshot());
    });
    QTimer::singleShot(kProgressAfterMs, &loop, [&] {
        if (done) return;
        progress = std::make_unique<TfrmProgress>(window, words);
        progress->onStop = [&shared] { shared.RequestStop(); };
        progress->Show(shared.Snapshot());
        // Not modal: the main window takes no input anyway (the blocker drops it), and a
        // modal window would keep the main window's close request from ever reaching it.
        progress->show();
        refresh.start(kRefreshMs);
    });
    if (!done) loop.exec();
    run.join();
    refresh.stop();
    if (progress) progress->CloseForGood();
    progress.reset();
    if (error) std::rethrow_exception(error);  // shown, and the window stays
    if (windowClosing) *windowClosing = blocker.CloseRequested();
    if (blocker.CloseRequested()) {
        QTimer::singleShot(0, window, [window] { window->close(); });  // once the handler ends
    }
    return result;
}

}  // namespace skorvane::app
