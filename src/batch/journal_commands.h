#pragma once
// The batch driver's side of the journal: the list of runs, the undo, and the repair of what
// a run cut off by a crash left, each telling the user on stdout and stderr.

#include <cstdint>
#include <string>
#include <vector>

namespace skorvane {
class RunMonitor;
}

namespace skorvane::batch {

// One line a run, newest first: its id, time, folder, files changed, texts cut short and
// the group it is part of.
int PrintHistory(const std::string& journal);
// Takes back the run `id` (the newest where empty): 0 when every file was restored, 1 where
// some were left as they are (listed on stderr).
int UndoFromJournal(const std::string& journal, const std::string& id, RunMonitor* monitor);
// Takes back every run of `group`, newest first, as one undo: the exit code as UndoFromJournal
// gives it; 1 too where the journal holds no run of the group.
int UndoGroupFromJournal(const std::string& journal, const std::string& group, RunMonitor* monitor);
// Repairs what runs cut off earlier left, and says so once on stderr. A journal that is not
// the user's own is not touched: a command that uses it says so when it does.
void RepairCutOffRuns(const std::string& journal);
// Whether the journal can keep the old texts of files of `bytes` in all; where it cannot, a
// line on stderr says both sizes.
bool JournalCanHold(const std::string& journal, std::uint64_t bytes);

}  // namespace skorvane::batch
