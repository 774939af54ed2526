/*
 * Finds the newest undo run in the journal and offers it as a menu entry captioned with its folder
 * and file count. On a confirmed request it runs UndoRun through WorkInBackground, then lists what
 * was restored and what was left in an information box. NewestRun is called both when the menu is
 * built and again when the undo is triggered, so the undo acts on the journal as it stands at that
 * moment. RepairCutOffRuns repairs the journal and gathers every finding into one message, shown
 * only when there is something to tell.
 */
#include "app/undo_entry.h"

#include <QAction>
#include <QWidget>
#include <optional>

#include "app/background_run.h"
#include "core/errors.h"
#include "core/journal/journal_folder.h"
#include "core/journal/journal_reading.h"
#include "core/journal/journal_repair.h"
#include "core/replace/undo_run.h"
#include "platform/application.h"
#include "platform/error_box.h"
#include "platform/services.h"

namespace skorvane::app {
namespace {

// Gives a run only when there is a journal path, the first entry listed is the journal's newest
// run id, and that run changed at least one file; any Exception while reading gives nothing.
std::optional<JournalEntry> NewestRun() {
    const std::string journal = JournalPath();
    if (journal.empty()) return std::nullopt;
    std::vector<JournalEntry> entries;
    try {
        entries = ListJournal(journal, nullptr, 1);
        // An older run than the newest, which cannot be read, is not the last replace.
        if (!entries.empty() && entries.front().id != NewestRunId(journal)) return std::nullopt;
    } catch (const Exception&) {
        return std::nullopt;  // a journal not the user's own holds nothing to undo
    }
    // A newest run that changed no file has nothing to take back.
    if (entries.empty() || entries.front().changed == 0) return std::nullopt;
    return std::move(entries.front());
}

// A long folder keeps its end, where its own name is.
QString ShortFolder(const std::string& folder) {
    // For example, a 60-character path shows as "…" and its last 47 characters, 48 in all.
    constexpr int kShown = 48;
    const QString path = QString::fromLocal8Bit(folder);
    return path.size() <= kShown ? path : QStringLiteral("…") + path.right(kShown - 1);
}

// kUnreachable leaves the switch and shares the closing text.
QString Reason(LeftBecause why) {
    switch (why) {
        case LeftBecause::kChangedSince:
            return QStringLiteral("изменён после замены");
        case LeftBecause::kGoneSince:
            return QStringLiteral("удалён или переименован");
        case LeftBecause::kOldTextDamaged:
            return QStringLiteral("прежний текст в журнале повреждён");
        case LeftBecause::kUnreachable:
            break;
    }
    return QStringLiteral("недоступен");
}

QMessageBox::StandardButton Ask(const QString& text) {
    return vcl::TheServices().askBox(
        {vcl::ApplicationTitle(), text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No});
}

void Tell(const QString& text) {
    vcl::TheServices().showErrorBox(
        {vcl::ApplicationTitle(), text, QMessageBox::Information, QMessageBox::Ok});
}

// The text has the restored count, a line when the run was stopped, and then each left file with
// its reason.
QString ReportOf(const UndoReport& report) {
    QString text = QStringLiteral("Восстановлен прежний текст: %1.")
                       .arg(FilesInRussian(report.restored.size()));
    if (report.end == RunEnd::kStopped) text += QStringLiteral("\nОтмена прервана.");
    if (report.left.empty()) return text;
    text += QStringLiteral("\nОставлены как есть: %1:").arg(FilesInRussian(report.left.size()));
    for (const auto& [path, why] : report.left) {
        text += QStringLiteral("\n%1 (%2)").arg(QString::fromLocal8Bit(path), Reason(why));
    }
    return text;
}

}  // namespace

void AddUndoEntry(QMenu& menu, QWidget* window) {
    menu.addSeparator();
    // Both the caption and the enabled state come from the journal as it is when the menu opens.
    const std::optional<JournalEntry> last = NewestRun();
    QString caption = QStringLiteral("Отменить последнюю замену");
    if (last) {
        caption += QStringLiteral(" (%1, %2)")
                       .arg(ShortFolder(last->header.folder), FilesInRussian(last->changed));
    }
    QAction* undo = menu.addAction(caption);
    undo->setShortcut(UndoShortcut());
    undo->setEnabled(last.has_value());
    QObject::connect(undo, &QAction::triggered, window,
                     vcl::Handler([window] { UndoLastReplace(window); }));
}

void UndoLastReplace(QWidget* window) {
    // The journal is read again here because the shortcut reaches this without the menu, and the
    // journal may have changed since the menu was built.
    const std::optional<JournalEntry> last = NewestRun();
    if (!last) return;
    // The three verb forms passed to FormFor are chosen by the count, as with FilesInRussian.
    const QString question = QStringLiteral(
                                 "Отменить последнюю замену в папке %1?\nПрежний текст %2 %3; "
                                 "файлы, изменённые после замены, останутся как есть.")
                                 .arg(QString::fromLocal8Bit(last->header.folder),
                                      FormFor(last->changed, {"получит", "получат", "получат"}),
                                      FilesInRussian(last->changed));
    if (Ask(question) != QMessageBox::Yes) return;
    const std::string journal = JournalPath();
    // The worker lambda fills `report`, `journal` and `last` by reference; `report` is read only
    // after WorkInBackground has returned.
    UndoReport report;
    WorkInBackground(
        window, last->changed, [] { return std::uint64_t{0}; },
        [&](RunMonitor& monitor) {
            report = UndoRun(journal, last->id, &monitor);
            // The run's end and the id of the undo run are handed back for the progress window.
            return RunResult{report.end, {}, report.undoRun};
        },
        {QStringLiteral("Отмена замены"), QStringLiteral("Восстановлено файлов")});
    // The report is shown even when the undo was stopped, since some files may already be
    // restored.
    Tell(ReportOf(report));
}

namespace {

// kCannotTell leaves the switch and shares the closing text.
QString WhyInRussian(LeftByRepair::Why why) {
    switch (why) {
        case LeftByRepair::Why::kChangedSince:
            return QStringLiteral("после этого он изменён");
        case LeftByRepair::Why::kCannotOpen:
            return QStringLiteral("сейчас его нельзя открыть");
        case LeftByRepair::Why::kCannotTell:
            break;
    }
    return QStringLiteral("журнал не может сказать, изменён ли он после этого");
}

}  // namespace

void RepairCutOffRuns() {
    const std::string journal = JournalPath();
    // Without a journal path there is nothing to repair or tell.
    if (journal.empty()) return;
    const RepairReport report = RepairJournal(journal);
    QString text;
    // Restored files come first, as a heading with one path per line; left, damaged, failed and
    // skipped runs follow, one line each.
    if (!report.restored.empty()) {
        text = QStringLiteral(
            "Сохранение этих файлов было прервано сбоем; им возвращён "
            "прежний текст:");
        for (const std::string& path : report.restored)
            text += QLatin1Char('\n') + QString::fromLocal8Bit(path);
    }
    // A line break goes only between lines, so the message never starts with an empty line.
    const auto addLine = [&](const QString& line) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += line;
    };
    for (const LeftByRepair& left : report.left) {
        addLine(QStringLiteral("Сохранение файла %1 было прервано сбоем, и %2; файл оставлен как "
                               "есть, его прежний текст сохранён в %3")
                    .arg(QString::fromLocal8Bit(left.path), WhyInRussian(left.why),
                         QString::fromLocal8Bit(left.kept)));
    }
    for (const std::string& run : report.damaged) {
        addLine(QStringLiteral("Запись журнала отмены %1 повреждена; прочитано то, что цело")
                    .arg(QString::fromLocal8Bit(run)));
    }
    for (const auto& [run, message] : report.failed) {
        addLine(
            QStringLiteral("Запись журнала отмены %1 не удалось восстановить сейчас; это будет "
                           "сделано при следующем запуске: %2")
                .arg(QString::fromLocal8Bit(run), QString::fromLocal8Bit(ErrorBoxText(message))));
    }
    for (const DamagedEntry& d : report.skipped) {
        addLine(QStringLiteral("Запись журнала отмены %1 (%2) повреждена и пропущена: %3")
                    .arg(QString::fromLocal8Bit(d.entry), QString::fromLocal8Bit(d.path),
                         QString::fromLocal8Bit(ErrorBoxText(d.message))));
    }
    // Shown once, and only when the repair found anything.
    if (!text.isEmpty()) Tell(text);
}

}  // namespace skorvane::app
