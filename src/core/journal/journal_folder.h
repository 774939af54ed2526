#pragma once
// Where the journal of runs lies and how much it keeps: a folder of this user's own (mode
// 0700: it holds copies of the user's files), one folder per run in it, named so that
// names sort as the runs were made.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace skorvane {

// $XDG_STATE_HOME/skorvane/runs, by default ~/.local/state/skorvane/runs; empty where
// neither is set, or the home folder does not exist.
std::string JournalPath();
// The same for a run that is to keep a journal: throws EFCreateError ("Cannot write the
// undo journal ...") where there is none.
std::string JournalPathForRun();

// What the journal keeps: the last 20 runs, in at most 2 GB or a tenth of its file system's
// free space, whichever is less.
inline constexpr std::size_t kRunsKept = 20;
inline constexpr std::uint64_t kJournalBytes = 2ull << 30;
std::uint64_t JournalByteLimit(const std::string& journal);

// Made where missing, every folder on the way of mode 0700. Throws EFCreateError with the
// undo journal's message where it cannot be.
void MakeJournalFolder(const std::string& journal);

// The runs' folder names, oldest first; none where the journal does not exist.
std::vector<std::string> ListRuns(const std::string& journal);
// The bytes a run's folder takes on the disk: as its mark says, or else counted.
std::uint64_t RunBytes(const std::string& journal, const std::string& run);
// Drops the oldest runs, but never `keep`, until at most kRunsKept are left within the byte
// limit. A dropped run is only renamed out of the list here; RemoveDroppedRuns removes its
// files, later and on another thread while a run works (a run's files take as long to
// remove as its old files took before there was a journal), until asked to stop.
void PruneRuns(const std::string& journal, const std::string& keep);
void RemoveDroppedRuns(const std::string& journal, const std::stop_token& stop);
void RemoveRun(const std::string& journal, const std::string& run);
// A run that ended (or was repaired) is marked with the bytes it keeps, so that no repair
// reads it again and the pruning need not count it.
void MarkClosed(const std::string& runFolder, std::uint64_t bytes);
bool IsClosed(const std::string& runFolder);

}  // namespace skorvane
