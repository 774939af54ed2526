#pragma once
// Taking a run back: the files it changed get their old texts from the journal.

#include <string>
#include <utility>
#include <vector>

#include "core/replace/run_monitor.h"

namespace skorvane {

// Why the undo left a file as it is.
enum class LeftBecause { kChangedSince, kGoneSince, kUnreachable, kOldTextDamaged };
const char* DescribeInEnglish(LeftBecause why);

struct UndoReport {
    RunEnd end = RunEnd::kDone;
    std::string undoRun;                // the journal entry of the undo itself
    std::vector<std::string> restored;  // in the run's order
    // Each file left as it is, with the reason.
    std::vector<std::pair<std::string, LeftBecause>> left;
    // What is wrong with the run's entry (read only as far as it is whole).
    std::vector<std::string> problems;
};

// Every file of the run `id` whose identity is exactly what the run left gets its old text
// back, by the same safe save as a run (identity check, lease, durable rename or in place);
// a file changed, moved or removed since is left as it is and listed. The undo is itself a
// run in the journal, so it can be taken back too. The monitor hears of each file and may
// stop the undo between two files. A file that was no link when the run saved it and is one
// now is left as it is. Throws EFOpenError ("No run ... in the undo journal") where `id`
// is none of the journal's runs, the journal's error where it is not the user's own, and
// the errors of a run's saves (the files before keep their old text again).
UndoReport UndoRun(const std::string& journal, const std::string& id,
                   RunMonitor* monitor = nullptr);
// The runs `ids` taken back one after another in that order (newest first), as one undo in
// the journal whose entry names `undoOf` as what it took back; each run as UndoRun takes it.
// Every run is checked before the first file is touched.
UndoReport UndoRuns(const std::string& journal, const std::vector<std::string>& ids,
                    const std::string& undoOf, RunMonitor* monitor = nullptr);

}  // namespace skorvane
