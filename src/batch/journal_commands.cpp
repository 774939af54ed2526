/*
 * Formats the undo journal for the terminal and drives undo, group undo, repair after a crash and
 * the journal's size check. Entries come from ListJournal, newest first. The undo commands hand
 * the chosen run ids to UndoRun or UndoRuns and turn the report into an exit code through
 * TellUndo. Every path and text the user sees goes through ForTerminal first.
 */
#include "batch/journal_commands.h"

#include <cstdio>
#include <ctime>
#include <iostream>

#include "batch/terminal_text.h"
#include "core/errors.h"
#include "core/journal/journal_folder.h"
#include "core/journal/journal_reading.h"
#include "core/journal/journal_repair.h"
#include "core/replace/undo_run.h"

namespace skorvane::batch {
namespace {

// A box's text on one line, cut short: breaks shown as "⏎".
std::string Short(const std::string& text) {
    constexpr std::size_t kShown = 24;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            // Each CR LF pair becomes the three UTF-8 bytes of one symbol, so a box of several
            // lines reads as one.
            line += "\xE2\x8F\x8E";
            ++i;
        } else {
            line += text[i];
        }
    }
    // The limit counts bytes, not characters.
    if (line.size() <= kShown) return '"' + line + '"';
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return '"' + line.substr(0, cut) + "\"...";
}

std::string Bracketed(const std::string& options) {
    // No options add nothing, so a plain search shows no empty brackets.
    return options.empty() ? std::string() : "  [" + options + "]";
}

// "3 pairs: "cat" -> "dog", "dog" -> "cat", ...  [one pass]": the list's size, its first rows.
std::string PairsShown(const RunHeader& header) {
    constexpr std::size_t kRowsShown = 2;
    std::string shown = std::to_string(header.pairs.size()) + " pairs: ";
    // At most kRowsShown rows are listed; ", ..." below marks any more.
    for (std::size_t k = 0; k < header.pairs.size() && k < kRowsShown; ++k) {
        const LoggedPair& pair = header.pairs[k];
        if (k > 0) shown += ", ";
        shown += Short(pair.search) + " -> " + Short(pair.replacement);
        const std::string options = DescribeSearchOptions(pair.options);
        if (!options.empty()) shown += " (" + options + ")";
    }
    if (header.pairs.size() > kRowsShown) shown += ", ...";
    if (header.onePass) shown += "  [one pass]";
    return shown;
}

std::string LocalTime(std::int64_t seconds) {
    const auto t = static_cast<std::time_t>(seconds);
    // Seconds since the epoch, shown as local time; the 32-byte buffer holds the 19-character
    // stamp.
    std::tm local{};
    ::localtime_r(&t, &local);
    char shown[32];
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S", &local);
    return shown;
}

// Declared here so that the undo commands defined above it can use it.
int TellUndo(const UndoReport& report);

void TellProblems(const std::vector<std::string>& problems) {
    for (const std::string& p : problems) std::cerr << "mulzo-batch: " << ForTerminal(p) << "\n";
}

}  // namespace

int PrintHistory(const std::string& journal) {
    std::vector<std::string> problems;
    for (const JournalEntry& e : ListJournal(journal, &problems)) {
        // A run without a pair list shows its one search and replacement with their options; a run
        // with a list shows the list's size and its first rows.
        std::string what = e.header.pairs.empty()
                               ? Short(e.header.search) + " -> " + Short(e.header.replacement) +
                                     Bracketed(DescribeSearchOptions(e.header.options))
                               : PairsShown(e.header);
        // An undo run is named by the run it took back, in place of its texts; a group name is
        // added either way.
        if (!e.header.undoOf.empty()) what = "undo of " + e.header.undoOf;
        if (!e.header.group.empty()) what += "  group " + e.header.group;
        std::cout << e.id << "  " << LocalTime(e.header.time) << "  "
                  << ForTerminal(e.header.folder) << "  " << e.changed
                  << (e.changed == 1 ? " file  " : " files  ") << ForTerminal(what) << "\n";
    }
    TellProblems(problems);
    return 0;
}

int UndoFromJournal(const std::string& journal, const std::string& id, RunMonitor* monitor) {
    std::string run = id;
    if (run.empty()) {
        std::vector<std::string> problems;
        const std::vector<JournalEntry> entries = ListJournal(journal, &problems, 1);
        TellProblems(problems);
        if (entries.empty()) {
            std::cerr << "mulzo-batch: no run to undo\n";
            return 1;
        }
        // The newest run, not an older one, or none: the user means the last change.
        if (entries.front().id != NewestRunId(journal)) {
            std::cerr << "mulzo-batch: the newest run cannot be read; name the run to undo "
                         "(--undo RUN)\n";
            return 1;
        }
        // Only reached once the first entry is known to be the newest run.
        run = entries.front().id;
    }
    return TellUndo(UndoRun(journal, run, monitor));
}

int UndoGroupFromJournal(const std::string& journal, const std::string& group,
                         RunMonitor* monitor) {
    std::vector<std::string> problems, runs;
    for (const JournalEntry& e : ListJournal(journal, &problems)) {
        if (e.header.group == group) runs.push_back(e.id);  // newest first
    }
    TellProblems(problems);
    if (runs.empty()) {
        std::cerr << "mulzo-batch: no run of the group " << ForTerminal(group)
                  << " in the undo journal\n";
        return 1;
    }
    // Said before the undo starts, so the user knows how many runs are taken back together.
    std::cerr << "mulzo-batch: taking back " << runs.size() << (runs.size() == 1 ? " run" : " runs")
              << " of the group " << ForTerminal(group) << "\n";
    return TellUndo(UndoRuns(journal, runs, "group " + group, monitor));
}

namespace {

int TellUndo(const UndoReport& report) {
    TellProblems(report.problems);
    std::cerr << "mulzo-batch: restored " << report.restored.size()
              << (report.restored.size() == 1 ? " file" : " files");
    // Exit 0 needs both nothing left and no problems. Any file left makes the exit code 1, even
    // where no problem was reported.
    if (report.left.empty()) {
        std::cerr << "\n";
        return report.problems.empty() ? 0 : 1;
    }
    std::cerr << "; left " << report.left.size() << " as they are:\n";
    for (const auto& [path, why] : report.left) {
        std::cerr << "  " << ForTerminal(path) << ": " << DescribeInEnglish(why) << "\n";
    }
    return 1;
}

}  // namespace

void RepairCutOffRuns(const std::string& journal) {
    const RepairReport report = RepairJournal(journal);
    // Restored files come first, then files left as they are with where their old text is kept,
    // then damaged entries, runs to retry, and skipped entries.
    for (const std::string& path : report.restored) {
        std::cerr << "mulzo-batch: " << ForTerminal(path)
                  << " was being saved when a run was cut off; it has its old text again\n";
    }
    for (const LeftByRepair& left : report.left) {
        std::cerr << "mulzo-batch: " << ForTerminal(left.path)
                  << " was being saved when a run was cut off and " << DescribeInEnglish(left.why)
                  << "; it is left as it is, its old text kept in " << ForTerminal(left.kept)
                  << "\n";
    }
    TellProblems(report.damaged);
    for (const auto& [run, message] : report.failed) {
        std::cerr << "mulzo-batch: " << ForTerminal(run)
                  << " could not be repaired now and is tried again at the next start: "
                  << ForTerminal(ErrorBoxText(message)) << "\n";
    }
    for (const DamagedEntry& d : report.skipped) {
        std::cerr << "mulzo-batch: " << ForTerminal(d.entry) << " (" << ForTerminal(d.path)
                  << ") is damaged and was skipped: " << ForTerminal(d.message) << "\n";
    }
}

namespace {

// "512 bytes", "40.0 KB", "1.5 MB", "2.0 GB".
std::string Size(std::uint64_t bytes) {
    // Below 1024 bytes the exact count is shown. Above that, the size is divided by 1024 until it
    // is under 1024 or reaches TB. Example: 1572864 bytes gives 1536 KB, then 1.5 MB. Larger sizes
    // stay in TB, such as 5120.0 TB.
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double size = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (size >= 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.1f %s", size, units[unit]);
    return shown;
}

}  // namespace

bool JournalCanHold(const std::string& journal, std::uint64_t bytes) {
    const std::uint64_t limit = JournalByteLimit(journal);
    // A size exactly at the limit still fits.
    if (bytes <= limit) return true;
    // A limit below kJournalBytes is reported as coming from the file system's free space;
    // otherwise the journal's largest size is given as the reason.
    std::cerr << "mulzo-batch: the listed files (" << Size(bytes)
              << ") are more than the undo journal can keep (" << Size(limit)
              << (limit < kJournalBytes ? ", a tenth of its file system's free space"
                                        : ", its largest size")
              << "); this run cannot be undone\n";
    return false;
}

}  // namespace skorvane::batch
