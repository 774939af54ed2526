#pragma once
// The repair of what a crash or a kill left of a run: an in-place save begun and not
// finished is undone where the file is still exactly as that save left it, and the rename
// saves are seen to their end, so that every file of the run can be undone and nothing of
// ours stays beside the user's files.

#include <string>
#include <vector>

namespace skorvane {

// A file whose save was cut off and that the repair left as it is, its old text kept in
// the journal at `kept`.
struct LeftByRepair {
    enum class Why { kChangedSince, kCannotOpen, kCannotTell };
    std::string path;
    Why why;
    std::string kept;
};
const char* DescribeInEnglish(LeftByRepair::Why why);

// A damaged entry, skipped: the journal's file, the user's file it was for, what was wrong.
struct DamagedEntry {
    std::string entry, path, message;
};

struct RepairReport {
    std::vector<std::string> restored;  // the files that have their old text again
    std::vector<LeftByRepair> left;
    std::vector<std::string> damaged;  // whole runs read only as far as they are whole
    std::vector<DamagedEntry> skipped;
    // Runs whose repair could not write (a full disk, a file no longer writable): each with
    // the error; such a run is repaired again at the next start.
    std::vector<std::pair<std::string, std::string>> failed;
};

// Each run is repaired once; runs still at work are left alone, and so is a journal that is
// not the user's own. A run whose repair fails to write is told and left for the next start.
RepairReport RepairJournal(const std::string& journal);

}  // namespace skorvane
