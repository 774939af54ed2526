#pragma once
// Reading the journal: its runs, the files each changed, and the repair of what a crash or
// a kill left of a run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_buffer.h"
#include "core/journal/run_log.h"

namespace skorvane {

// A run as the journal holds it.
struct JournalEntry {
    std::string id;
    RunHeader header;
    std::size_t changed = 0;  // files whose new text took its place
};

// The runs, newest first, at most `most` of them. An entry that is no run log is left out,
// and one read only up to a damaged record told, each with a line in `problems`.
std::vector<JournalEntry> ListJournal(const std::string& journal,
                                      std::vector<std::string>* problems = nullptr,
                                      std::size_t most = SIZE_MAX);

// The run's log; nothing where it is missing or no run log.
std::optional<RunLog> ReadRunLog(const std::string& journal, const std::string& id);

// A file the run changed, once however often it was saved (a name listed twice): the
// first entry holds the old text, the last what the run left.
struct ChangedFile {
    const LoggedFile* first;
    const LoggedFile* last;
};
std::vector<ChangedFile> ChangedFiles(const RunLog& log);

// The old text the journal keeps for the entry. Throws EFOpenError or EReadError where it
// is missing or not as long as the old file was.
ByteBuffer KeptOldText(const std::string& journal, const std::string& id, const LoggedFile& file);

// What a run cut off by a crash or a kill left: an in-place save begun and not finished is
// undone (the file gets its old text back whole), and the hidden new files it named are
// removed (an old file found under such a name goes into the journal). One line for each
// file repaired; each is done once. Runs still at work are left alone.
std::vector<std::string> RepairJournal(const std::string& journal);

}  // namespace skorvane
