/*
 * The window shown during a long run. Show copies a RunProgress into the bar and the three labels.
 * The Stop button, Escape and the title bar's close button never close the window; each only calls
 * onStop. The window closes once the owner calls CloseForGood after the run has ended.
 */
#include "app/progress.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "platform/local_bytes.h"

namespace skorvane::app {

TfrmProgress::TfrmProgress(const QWidget* owner, ProgressWords words)
    : TForm(words.title, 353, 121), words_(std::move(words)) {
    CentreOver(owner);
    KeepAbove(owner);  // above the window whose work it shows, a modal one too
    barBytes = new QProgressBar(this);
    vcl::Place(barBytes, {8, 8, 337, 17});
    barBytes->setRange(0, 1000);
    barBytes->setTextVisible(false);
    lblFile = new vcl::TLabel(this, 8, 33, QString(), 337);
    lblChanged = new vcl::TLabel(this, 8, 49, QString(), 337);
    lblName = new vcl::TLabel(this, 8, 65, QString(), 337);
    cmdStop = new vcl::TButton(this, {272, 88, 75, 25}, QStringLiteral("Прервать"));
    connect(cmdStop, &QPushButton::clicked, this, [this] {
        if (onStop) onStop();
    });
    cmdStop->setFocus();
}

void TfrmProgress::Show(const RunProgress& p) {
    // The fraction goes by bytes where a total is known, otherwise by files, otherwise it is 0;
    // for example, 250 of 1000 bytes gives 0.25, and the bar shows 250 of its 1000 steps.
    const double done = p.bytesTotal ? static_cast<double>(p.bytesDone) / p.bytesTotal
                        : p.files    ? static_cast<double>(p.filesDone) / p.files
                                     : 0.0;
    barBytes->setValue(static_cast<int>(done * 1000));
    lblFile->setText(QStringLiteral("Файл %1 из %2").arg(p.file).arg(p.files));
    lblChanged->setText(QStringLiteral("%1: %2").arg(words_.changed).arg(p.changed));
    // The path is elided in the middle to the label's width, so that both its start and the file's
    // name stay visible.
    lblName->setText(lblName->fontMetrics().elidedText(vcl::FromLocalBytes(p.path), Qt::ElideMiddle,
                                                       lblName->width()));
}

void TfrmProgress::CloseForGood() {
    // The flag is set before close() so that closeEvent lets this close through.
    closing_ = true;
    close();
}

void TfrmProgress::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (onStop) onStop();
        return;
    }
    TForm::keyPressEvent(event);
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
    if (closing_) {
        TForm::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window open.
    event->ignore();  // the run ends first
    if (onStop) onStop();
}

}  // namespace skorvane::app
