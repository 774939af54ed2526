#pragma once
// The repair of what a crash or a kill left of a run: an in-place save begun and not
// finished is undone where the file is still exactly as that save left it, and the rename
// saves are seen to their end, so that every file of the run can be undone and nothing of
// ours stays beside the user's files.

#include <string>
#include <vector>

namespace skorvane {

struct RepairReport {
    std::vector<std::string> restored;  // the files that have their old text again
    // The files another program changed after their save was cut off: left as they are,
    // their old texts kept in the journal, each with a line that says where.
    std::vector<std::string> left;
    std::vector<std::string> problems;  // damaged entries, skipped, each named
};

// Each run is repaired once; runs still at work are left alone, and so is a journal that is
// not the user's own. Throws the errors of its saves (the run is then repaired again at the
// next start).
RepairReport RepairJournal(const std::string& journal);

}  // namespace skorvane
