#pragma once
// Taking a run back from the journal, the journal's list of runs, and the repair of what a
// crash or a kill left of a run.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/journal/run_log.h"

namespace skorvane {

// A run as the journal holds it.
struct JournalEntry {
    std::string id;
    RunHeader header;
    std::size_t changed = 0;  // files whose new text took its place
};

// The runs, newest first. An entry that is no run log or damaged is left out, with a line
// for it in `problems`.
std::vector<JournalEntry> ListJournal(const std::string& journal,
                                      std::vector<std::string>* problems = nullptr);

struct UndoReport {
    std::string undoRun;                // the journal entry of the undo itself
    std::vector<std::string> restored;  // in the run's order
    // Each file left as it is, with the reason.
    std::vector<std::pair<std::string, std::string>> left;
};

// Every file of the run whose identity is exactly what the run left gets its old text back,
// by the same safe save as a run; a file changed, moved or removed since is left and listed.
// The undo is itself a run in the journal. Throws EFOpenError where the run is not in the
// journal or its log cannot be read, and the errors of a run's saves.
UndoReport UndoRun(const std::string& journal, const std::string& id);

// What a run cut off by a crash or a kill left: an in-place save begun and not finished is
// undone (the file gets its old text back whole), and the hidden new files it named are
// removed (an old file found under such a name goes into the journal). One line for each
// file repaired; each is done once.
std::vector<std::string> RepairJournal(const std::string& journal);

}  // namespace skorvane
