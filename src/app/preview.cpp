#include "app/preview.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>

#include <optional>

#include "app/background_run.h"
#include "app/undo_entry.h"
#include "core/diff/unified_diff.h"
#include "core/replace/diff_sink.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "platform/local_bytes.h"
#include "platform/services.h"

namespace skorvane::app {
namespace {

// The unified diff of one file, as it would change now.
class DiffOfOne : public DiffSink {
  public:
    explicit DiffOfOne(std::string name) : name_(std::move(name)) {}
    std::string diff;
    std::optional<FileStamp> read;  // of the file, where it would change

  protected:
    void WouldChange(const ScannedFile& file) override {
        read = file.loaded.file.Stamp();
        DiffSink::WouldChange(file);
    }
    void Changes(const ListedFile&, std::string_view before, std::string_view after) override {
        diff = UnifiedDiff(before, after, name_);
    }

  private:
    std::string name_;
};

QString Totals(const RunCounts& c) {
    QString text = QStringLiteral("%1: %2, замен: %3.")
                       .arg(FormFor(c.changed, {"Изменится", "Изменятся", "Изменятся"}),
                            FilesInRussian(c.changed))
                       .arg(c.replaced);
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

PreviewModel::PreviewModel(const PreviewedRun& run, QObject* parent)
    : QAbstractTableModel(parent), run_(run), changedSince_(run.plan.changes.size(), false) {}

void PreviewModel::MarkChangedSince(int row) {
    if (changedSince_[static_cast<std::size_t>(row)]) return;
    changedSince_[static_cast<std::size_t>(row)] = true;
    emit dataChanged(index(row, 0), index(row, 1));
}

int PreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(run_.plan.changes.size());
}

int PreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PlannedFile& file = run_.plan.changes[static_cast<std::size_t>(index.row())];
    const bool changedSince = changedSince_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        const QString name = vcl::FromLocalBytes(run_.names[file.index]);
        if (index.column() == 0) {
            return changedSince ? name + QStringLiteral(
                                             " (изменён после просмотра, останется "
                                             "как есть)")
                                : name;
        }
        return changedSince ? QStringLiteral("—") : QString::number(file.replaced);
    }
    if (role == Qt::ForegroundRole && changedSince) {
        return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    }
    if (role == Qt::TextAlignmentRole && index.column() == 1) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Файл") : QStringLiteral("Замен");
}

TfrmPreview::TfrmPreview(const QWidget* owner, PreviewedRun run, TMemoStrings& work)
    : TForm(QStringLiteral("Просмотр изменений"), 560, 420), run_(std::move(run)), work_(work) {
    CentreOver(owner);
    model_ = new PreviewModel(run_, this);
    lstFiles = new QTableView(this);
    vcl::Place(lstFiles, {8, 8, 544, 150});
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
    lstFiles->verticalHeader()->setDefaultSectionSize(lstFiles->fontMetrics().height() + 2);
    lstFiles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstFiles->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    lstFiles->horizontalHeader()->resizeSection(1, 60);
    lblTotals = new vcl::TLabel(this, 8, 162, Totals(run_.counts), 544);
    lblTotals->setWordWrap(true);
    vcl::Place(lblTotals, {8, 162, 544, 30});
    lblTotals->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtChanges = new QPlainTextEdit(this);
    vcl::Place(txtChanges, {8, 196, 544, 186});
    txtChanges->setReadOnly(true);
    txtChanges->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtChanges->setTabChangesFocus(true);
    txtChanges->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    cmdRepl = new vcl::TButton(this, {396, 389, 75, 25}, QStringLiteral("Заменить"));
    cmdClose = new vcl::TButton(this, {477, 389, 75, 25}, QStringLiteral("Закрыть"));
    cmdRepl->setEnabled(!run_.plan.changes.empty());
    setTabOrder(lstFiles, txtChanges);
    setTabOrder(txtChanges, cmdRepl);
    setTabOrder(cmdRepl, cmdClose);
    connect(lstFiles->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            vcl::Handler([this](const QModelIndex& current, const QModelIndex&) {
                ShowChangesOf(current);
            }));
    connect(cmdRepl, &QPushButton::clicked, this, vcl::Handler([this] { Apply(); }));
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
    // Escape closes the window wherever the focus is (the list would keep the key).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
    // Home and End go to the first and the last file, not to the row's first and last column.
    lstFiles->installEventFilter(this);
    if (model_->rowCount() > 0) lstFiles->setCurrentIndex(model_->index(0, 0));
    lstFiles->setFocus();
}

bool TfrmPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstFiles && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int rows = model_->rowCount();
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            key->modifiers() == Qt::NoModifier && rows > 0) {
            lstFiles->setCurrentIndex(model_->index(key->key() == Qt::Key_End ? rows - 1 : 0, 0));
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

void TfrmPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TForm::keyPressEvent(event);
}

void TfrmPreview::ShowChangesOf(const QModelIndex& index) {
    txtChanges->clear();
    if (!index.isValid()) return;
    const std::string& name =
        run_.names[run_.plan.changes[static_cast<std::size_t>(index.row())].index];
    const std::vector<std::string> one{name};
    DiffOfOne diff(name);
    RunOver({run_.folder, one}, run_.blocks, run_.options.breaks, work_, diff);
    // The apply writes a file only while it is as the preview read it: any other changes
    // shown now would never be made.
    const FileStamp& previewed = run_.plan.changes[static_cast<std::size_t>(index.row())].read;
    if (!diff.read || *diff.read != previewed) {
        model_->MarkChangedSince(index.row());
        txtChanges->setPlainText(
            QStringLiteral("Файл уже не изменится: он изменён после просмотра."));
        return;
    }
    txtChanges->setPlainText(ChangesForDisplay(diff.diff));
}

namespace {

// The files of one reason, under a line that says it; nothing where there are none.
QString LeftOfOneReason(const std::vector<LeftSincePreview>& left, bool gone,
                        const QString& reason) {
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
    leftSincePreview_.clear();
    AppliedPlan applied;
    const RunResult result = WorkInBackground(
        this, run_.plan.changes.size(), [] { return std::uint64_t{0}; },
        [&](RunMonitor& monitor) {
            applied = ApplyPlan(run_.folder, run_.names, run_.plan, run_.blocks, work_, &monitor,
                                run_.options);
            return applied.result;
        });
    for (const LeftUnapplied& file : applied.left) {
        leftSincePreview_.push_back({ListedFilePath(run_.folder, run_.names[file.index]),
                                     file.why == FileOutcome::Kind::kGoneSincePreview});
    }
    // What was seen is applied: another press could only find every file changed since.
    cmdRepl->setEnabled(false);
    if (result.end == RunEnd::kStopped) TellStoppedRun(result.counts.changed);
    QStringList parts;
    for (const QString& part :
         {LeftOfOneReason(leftSincePreview_, false,
                          QStringLiteral("Изменены после просмотра и оставлены как есть: %1:")),
          LeftOfOneReason(leftSincePreview_, true,
                          QStringLiteral("Удалены или недоступны после просмотра, оставлены как "
                                         "есть: %1:"))}) {
        if (!part.isEmpty()) parts << part;
    }
    if (!parts.isEmpty()) {
        vcl::TheServices().showErrorBox({vcl::ApplicationTitle(), parts.join(QLatin1Char('\n')),
                                         QMessageBox::Information, QMessageBox::Ok});
    }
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
    if (planned.result.end == RunEnd::kStopped) return std::nullopt;
    run.plan = std::move(planned.plan);
    run.counts = planned.result.counts;
    return run;
}

namespace {

// One line of a diff as shown: its text, with a lone CR as "\r", and its break.
struct DiffLine {
    QString text;
    bool lineFeed = false;
    bool crLf = false;
    bool changed = false;  // a line taken out ('-') or put in ('+'), past the two names
};

std::vector<DiffLine> DiffLines(const std::string& diff) {
    std::vector<DiffLine> lines;
    std::size_t start = 0;
    for (int number = 0; start < diff.size(); ++number) {
        std::size_t end = diff.find('\n', start);
        DiffLine line;
        line.lineFeed = end != std::string::npos;
        if (!line.lineFeed) end = diff.size();
        std::string_view bytes(diff.data() + start, end - start);
        line.crLf = line.lineFeed && bytes.ends_with('\r');
        if (line.crLf) bytes.remove_suffix(1);
        line.changed = number >= 2 && (bytes.starts_with('-') || bytes.starts_with('+'));
        line.text = vcl::FromLocalBytes(std::string(bytes));
        line.text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Where the two lines' texts (past their marks) first differ.
qsizetype FirstDifference(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype at = 1;
    while (at < shorter && before[at] == after[at]) ++at;
    if (at < shorter && before[at].isLowSurrogate()) --at;  // a pair stays whole
    return at - 1;
}

// The line cut to `longest` from `from` (past its mark), with "…" where it goes on.
QString Cut(const QString& line, qsizetype from, int longest) {
    if (line.size() <= longest) return line;
    const bool changed = line.startsWith(QLatin1Char('-')) || line.startsWith(QLatin1Char('+'));
    const qsizetype mark = changed ? 1 : 0;
    if (from > 0 && line[mark + from].isLowSurrogate()) --from;
    QString shown = line.left(mark) + (from > 0 ? QStringLiteral("…") : QString());
    const qsizetype room = longest - mark;
    qsizetype length = std::min(room, line.size() - mark - from);
    if (length < line.size() - mark - from && line[mark + from + length].isLowSurrogate()) --length;
    shown += line.mid(mark + from, length);
    if (mark + from + length < line.size()) shown += QStringLiteral("…");
    return shown;
}

// Where each line is cut from: a line taken out and the line put in its place from a little
// before their first difference, so that the change shows however far along the line it is.
std::vector<qsizetype> CutStarts(const std::vector<DiffLine>& lines, int longest) {
    const qsizetype before = std::min(20, longest / 4);
    std::vector<qsizetype> starts(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size();) {
        if (!lines[i].changed || !lines[i].text.startsWith(QLatin1Char('-'))) {
            ++i;
            continue;
        }
        std::size_t taken = i;
        while (taken < lines.size() && lines[taken].changed &&
               lines[taken].text.startsWith(QLatin1Char('-'))) {
            ++taken;
        }
        std::size_t put = taken;
        while (put < lines.size() && lines[put].changed &&
               lines[put].text.startsWith(QLatin1Char('+'))) {
            ++put;
        }
        for (std::size_t k = 0; i + k < taken && taken + k < put; ++k) {
            const qsizetype first = FirstDifference(lines[i + k].text, lines[taken + k].text);
            starts[i + k] = starts[taken + k] = std::max<qsizetype>(0, first - before);
        }
        i = put;
    }
    return starts;
}

}  // namespace

QString ChangesForDisplay(const std::string& diff, int longest) {
    const std::vector<DiffLine> lines = DiffLines(diff);
    const std::vector<qsizetype> starts = CutStarts(lines, longest);
    QString shown;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DiffLine& line = lines[i];
        shown += Cut(line.text, starts[i], longest);
        // A changed line shows its break, so that a change of breaks alone can be seen.
        if (line.changed && line.lineFeed) {
            shown += line.crLf ? QStringLiteral("\\r\\n") : QStringLiteral("\\n");
        }
        shown += QLatin1Char('\n');
    }
    return shown;
}

}  // namespace skorvane::app
