#pragma once
// Reading the journal: its runs and the files each changed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/journal/journal_folder.h"
#include "core/journal/run_log.h"

namespace skorvane {

// A run as the journal holds it.
struct JournalEntry {
    std::string id;
    RunHeader header;
    std::size_t changed = 0;  // files whose new text took its place
};

// The runs, newest first, at most `most` of them. An entry that is no run log is left out,
// and one read only up to a damaged record told, each with a line in `problems`. None
// where there is no journal; the journal's error where it is not the user's own.
std::vector<JournalEntry> ListJournal(const std::string& journal,
                                      std::vector<std::string>* problems = nullptr,
                                      std::size_t most = SIZE_MAX);
// The id of the newest run in the journal, readable or not; empty where there is none.
std::string NewestRunId(const std::string& journal);
// The line that tells of a damaged run.
std::string DamagedRun(const RunFolder& run);

// A file the run changed, once however often it was saved (a name listed twice): the
// first entry holds the old text, the last what the run left.
struct ChangedFile {
    const LoggedFile* first;
    const LoggedFile* last;
};
std::vector<ChangedFile> ChangedFiles(const RunLog& log);

// Our own saves gave files that runs left as `first` (their new texts) new stamps, `second`:
// an undo of a later run, or the repair of such an undo. For each, the newest run but
// `except` that left it so learns the new stamp, so that it can still be undone. Each log is
// read once.
void TellRunsThatLeft(const JournalFolder& journal,
                      std::vector<std::pair<FileStamp, FileStamp>> restamped,
                      const std::string& except);

}  // namespace skorvane
