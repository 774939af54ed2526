/*
 * Shows the planned changes of a previewed run and applies the chosen ones. PreviewInBackground
 * plans the run in the background and returns it unless stopped; TfrmPreview then lists its files
 * in a PreviewModel and the current file's changes in a ChangesModel. Choices flow both ways
 * through onChosen: a file's check refreshes the change list when it is the shown file, a change's
 * check refreshes that file's row, and both recount the totals. Apply writes the plan through
 * WorkInBackground, marks the window applied, reports files left as they were and closes.
 */
#include "app/preview.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>

#include "app/background_run.h"
#include "app/chosen_changes.h"
#include "app/russian_counts.h"
#include "app/undo_entry.h"
#include "core/errors.h"
#include "core/replace/file_changes.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "platform/local_bytes.h"
#include "platform/services.h"

namespace skorvane::app {
namespace {

// "Изменятся: 2 файла, замен: 3.", and where the user dropped some, "Изменится: 1 файл из 2,
// замен: 2 из 3."
QString Totals(const RunCounts& c, const ChosenCounts& chosen) {
    // With 3 changed files of which 2 are chosen, the files part is FilesInRussian(2) followed by
    // " из 3".
    QString files = FilesInRussian(chosen.files);
    if (chosen.files != c.changed) files += QStringLiteral(" из %1").arg(c.changed);
    QString changes = QString::number(chosen.changes);
    if (chosen.changes != chosen.planned) changes += QStringLiteral(" из %1").arg(chosen.planned);
    QString text =
        QStringLiteral("%1: %2, замен: %3.")
            .arg(FormFor(chosen.files, {"Изменится", "Изменятся", "Изменятся"}), files, changes);
    // The files left as they were are added only when their sum is nonzero; 1 skipped and 2
    // unreadable give a total of 3 with each part listed.
    const std::size_t left = c.skipped + c.pageCannotHold + c.unreadable;
    if (left == 0) return text;
    return text + QStringLiteral(
                      " Оставлены как есть: %1 (с байтом NUL: %2, кодировка не "
                      "вмещает тексты: %3, не читаются: %4).")
                      .arg(left)
                      .arg(c.skipped)
                      .arg(c.pageCannotHold)
                      .arg(c.unreadable);
}

}  // namespace

TfrmPreview::TfrmPreview(const QWidget* owner, PreviewedRun run, TMemoStrings& work)
    : TForm(QStringLiteral("Просмотр изменений"), 640, 560), run_(std::move(run)), work_(work) {
    CentreOver(owner);
    // Both models are made once run_ holds the moved run, since PreviewModel is given run_.
    model_ = new PreviewModel(run_, this);
    changes_ = new ChangesModel(this);
    PlaceControls();
    setTabOrder(lstFiles, lstChanges);
    setTabOrder(lstChanges, cmdRepl);
    setTabOrder(cmdRepl, cmdClose);
    connect(lstFiles->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            vcl::Handler([this](const QModelIndex& current, const QModelIndex&) {
                ShowChangesOf(current);
            }));
    // A file's check changes what the change list shows only when it is the current file.
    model_->onChosen = [this](int row) {
        if (row == lstFiles->currentIndex().row()) changes_->ChoiceChanged();
        ChoiceMade();
    };
    changes_->onChosen = [this] {
        // A change's check alters only the current file, so only its row is refreshed.
        model_->ChoiceChanged(lstFiles->currentIndex().row());
        ChoiceMade();
    };
    connect(cmdRepl, &QPushButton::clicked, this, vcl::Handler([this] { Apply(); }));
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
    ConnectKeys();
    // The totals and the button state are set once before any choice is made.
    ChoiceMade();
    // Making the first file current fires currentRowChanged, connected above, which fills the
    // change list.
    if (model_->rowCount() > 0) lstFiles->setCurrentIndex(model_->index(0, 0));
    lstFiles->setFocus();
}

void TfrmPreview::PlaceControls() {
    lstFiles = new QTableView(this);
    vcl::Place(lstFiles, {8, 8, 624, 150});
    lstFiles->setModel(model_);
    lstFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstFiles->setShowGrid(false);
    lstFiles->setWordWrap(false);
    // Tab leaves the list for the window's next part, as in every dialog.
    lstFiles->setTabKeyNavigation(false);
    lstFiles->verticalHeader()->hide();
    // Fixed row heights: the view never measures its rows, however many.
    lstFiles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the font, with 2 pixels to spare.
    lstFiles->verticalHeader()->setDefaultSectionSize(lstFiles->fontMetrics().height() + 2);
    lstFiles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstFiles->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    lstFiles->horizontalHeader()->resizeSection(1, 60);
    lblTotals = new vcl::TLabel(this, 8, 162, QString(), 624);
    lblTotals->setWordWrap(true);
    vcl::Place(lblTotals, {8, 162, 624, 30});
    lblTotals->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lstChanges = new QListView(this);
    vcl::Place(lstChanges, {8, 196, 624, 323});
    lstChanges->setModel(changes_);
    lstChanges->setItemDelegate(new ChangeDelegate(*changes_, lstChanges));
    lstChanges->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // One height for every row: the view never asks a row more than the first.
    lstChanges->setUniformItemSizes(true);
    lstChanges->setSelectionMode(QAbstractItemView::SingleSelection);
    lstChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstChanges->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstChanges->setTabKeyNavigation(false);
    cmdRepl = new vcl::TButton(this, {476, 527, 75, 25}, QStringLiteral("Заменить"));
    cmdClose = new vcl::TButton(this, {557, 527, 75, 25}, QStringLiteral("Закрыть"));
}

void TfrmPreview::ConnectKeys() {
    // Escape closes the window wherever the focus is (the list would keep the key).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
    // Ctrl+A keeps every change of the current file and Ctrl+Shift+A drops them all.
    auto* keepAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    connect(keepAll, &QShortcut::activated, this,
            vcl::Handler([this] { KeepAllOfFileAtHand(true); }));
    auto* dropAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
    connect(dropAll, &QShortcut::activated, this,
            vcl::Handler([this] { KeepAllOfFileAtHand(false); }));
    // Home and End go to the first and the last file, not to the row's first and last
    // column; Space keeps or leaves the file whichever column is current.
    lstFiles->installEventFilter(this);
    // No search by typing in the changes: it would make the text of every row (seconds for
    // a file of 200,000 changes) where only the rows in sight are made.
    lstChanges->installEventFilter(this);
}

bool TfrmPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstChanges && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Printable keys other than Space are swallowed; Space and keys with no text, such as
        // arrows, still reach the list.
        if (!typed.isEmpty() && typed[0].isPrint() && typed != QStringLiteral(" ")) return true;
    }
    if (watched == lstFiles && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int rows = model_->rowCount();
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            key->modifiers() == Qt::NoModifier && rows > 0) {
            // End goes to the last file and Home to the first, both in column 0.
            lstFiles->setCurrentIndex(model_->index(key->key() == Qt::Key_End ? rows - 1 : 0, 0));
            return true;
        }
        const QModelIndex current = lstFiles->currentIndex();
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
            current.isValid()) {
            // Space keeps the whole file when its check is in any state but Checked, and drops it
            // only when fully checked.
            model_->KeepFile(
                current.row(),
                FileCheck(run_.plan.changes[static_cast<std::size_t>(current.row())]) !=
                    Qt::Checked);
            return true;
        }
    }
    // Every other event goes on as usual.
    return TForm::eventFilter(watched, event);
}

void TfrmPreview::keyPressEvent(QKeyEvent* event) {
    // Escape closes with any modifiers when the window itself gets the key.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TForm::keyPressEvent(event);
}

void TfrmPreview::KeepAllOfFileAtHand(bool keep) {
    const QModelIndex current = lstFiles->currentIndex();
    if (current.isValid()) model_->KeepFile(current.row(), keep);
}

void TfrmPreview::ChoiceMade() {
    const ChosenCounts chosen = Chosen(run_.plan);
    lblTotals->setText(Totals(run_.counts, chosen));
    // Replace stays off once an apply has run and while no file is chosen.
    cmdRepl->setEnabled(!applied_ && chosen.files > 0);
}

void TfrmPreview::ShowChangesOf(const QModelIndex& index) {
    // Any earlier note is cleared first, even when no file is current.
    changes_->ShowNote({});
    if (!index.isValid()) return;
    PlannedFile& planned = run_.plan.changes[static_cast<std::size_t>(index.row())];
    // The current file is read again with the run's blocks and line breaks; an absent result is
    // treated below as a file changed since the preview.
    std::optional<FileChanges> file = WithinMemory([&] {
        return ChangesOf(run_.folder, run_.names[planned.index], run_.blocks, run_.options.breaks,
                         work_);
    });
    // The apply writes a file only while it is as the preview read it: any other changes
    // shown now would never be made.
    if (!file || file->read != planned.read || file->changes.size() != planned.replaced) {
        model_->MarkChangedSince(index.row());
        changes_->ShowNote(QStringLiteral("Файл уже не изменится: он изменён после просмотра."));
        return;
    }
    // A file with no text changes still differs, but only in its line breaks.
    if (file->changes.empty()) {
        changes_->ShowNote(QStringLiteral("Изменятся только переводы строк."));
        return;
    }
    WithinMemory([&] { changes_->Show(std::move(*file), planned); });
    // The first change becomes current so the list has a cursor for keys.
    lstChanges->setCurrentIndex(changes_->index(0));
}

namespace {

// The files of one reason, under a line that says it; nothing where there are none.
QString LeftOfOneReason(const std::vector<LeftSincePreview>& left, bool gone,
                        const QString& reason) {
    // gone picks one of the two groups; the reason's %1 receives the file count.
    QStringList paths;
    for (const LeftSincePreview& file : left) {
        if (file.gone == gone) paths << vcl::FromLocalBytes(file.path);
    }
    if (paths.isEmpty()) return {};
    return reason.arg(FilesInRussian(static_cast<std::size_t>(paths.size()))) + QLatin1Char('\n') +
           paths.join(QLatin1Char('\n'));
}

}  // namespace

void TfrmPreview::Apply() {
    // Cleared so that only this apply's leftovers are reported.
    leftSincePreview_.clear();
    AppliedPlan applied;
    const RunResult result = WorkInBackground(
        this, run_.plan.changes.size(), [] { return std::uint64_t{0}; },
        [&](RunMonitor& monitor) {
            applied = ApplyPlan(run_.folder, run_.names, run_.plan, run_.blocks, work_, &monitor,
                                run_.options);
            return applied.result;
        });
    // Each file the apply left is recorded with its full path and whether it is gone or merely
    // changed.
    for (const LeftUnapplied& file : applied.left) {
        leftSincePreview_.push_back({ListedFilePath(run_.folder, run_.names[file.index]),
                                     file.why == FileOutcome::Kind::kGoneSincePreview});
    }
    // What was seen is applied: another press could only find every file changed since.
    applied_ = true;
    cmdRepl->setEnabled(false);
    // A stopped apply is reported with the number of files changed before the stop.
    if (result.end == RunEnd::kStopped) TellStoppedRun(result.counts.changed);
    QStringList parts;
    for (const QString& part :
         {LeftOfOneReason(leftSincePreview_, false,
                          QStringLiteral("Изменены после просмотра и оставлены как есть: %1:")),
          LeftOfOneReason(leftSincePreview_, true,
                          QStringLiteral("Удалены или недоступны после просмотра, оставлены как "
                                         "есть: %1:"))}) {
        // Reasons with no files give an empty part and are left out, so the box lists only the
        // groups that occurred.
        if (!part.isEmpty()) parts << part;
    }
    if (!parts.isEmpty()) {
        vcl::TheServices().showErrorBox({vcl::ApplicationTitle(), parts.join(QLatin1Char('\n')),
                                         QMessageBox::Information, QMessageBox::Ok});
    }
    // The window closes after an apply, whether it finished, stopped or left files.
    close();
}

std::optional<PreviewedRun> PreviewInBackground(QWidget* window, PreviewedRun run,
                                                TMemoStrings& work) {
    PlannedRun planned;
    WorkInBackground(
        window, run.names.size(), [&] { return ListedBytes(run.folder, run.names); },
        [&](RunMonitor& monitor) {
            planned =
                PlanRun(run.folder, run.names, run.blocks, work, run.options.breaks, &monitor);
            return planned.result;
        });
    // A stopped plan is dropped and the caller gets no run.
    if (planned.result.end == RunEnd::kStopped) return std::nullopt;
    // Otherwise the run carries its plan and counts into the preview window.
    run.plan = std::move(planned.plan);
    run.counts = planned.result.counts;
    return run;
}

}  // namespace skorvane::app
