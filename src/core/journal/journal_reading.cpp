#include "core/journal/journal_reading.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>

#include "core/disk/loaded_file.h"
#include "core/errors.h"
#include "core/journal/journal_folder.h"

namespace skorvane {

std::optional<RunLog> ReadRunLog(const std::string& journal, const std::string& id) {
    try {
        return ParseRunLog(ReadWholeFile(journal + "/" + id + "/log").view());
    } catch (const Exception&) {
        return std::nullopt;
    }
}

namespace {

bool SameFile(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode;
}

}  // namespace

std::vector<ChangedFile> ChangedFiles(const RunLog& log) {
    // The chains by what their last entry left: a later entry that read exactly that
    // continues the chain.
    std::vector<ChangedFile> chains;
    std::map<FileStamp, std::size_t> byLast;
    for (const LoggedFile& f : log.files) {
        if (!f.placed || f.restored) continue;
        const auto continued = byLast.find(f.old);
        if (continued != byLast.end()) {
            const std::size_t chain = continued->second;
            byLast.erase(continued);
            chains[chain].last = &f;
            byLast[*f.placed] = chain;
        } else if (f.oldKept) {
            byLast[*f.placed] = chains.size();
            chains.push_back({&f, &f});
        }
    }
    return chains;
}

ByteBuffer KeptOldText(const std::string& journal, const std::string& id, const LoggedFile& f) {
    ByteBuffer text = ReadWholeFile(journal + "/" + id + "/" + std::to_string(f.number));
    if (static_cast<std::int64_t>(text.size()) != f.old.size) {
        throw EReadError(kStreamRead);
    }
    return text;
}

namespace {

// Appends records to a run's log, durably.
void AppendToLog(const std::string& journal, const std::string& id, const std::string& records) {
    Fd log(::open((journal + "/" + id + "/log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!log.valid() ||
        ::write(log.get(), records.data(), records.size()) !=
            static_cast<ssize_t>(records.size()) ||
        ::fdatasync(log.get()) != 0) {
        throw EFCreateError(FormatMessage(kCannotWriteJournal, journal + "/" + id));
    }
}

}  // namespace

std::vector<JournalEntry> ListJournal(const std::string& journal,
                                      std::vector<std::string>* problems, std::size_t most) {
    std::vector<JournalEntry> entries;
    const std::vector<std::string> runs = ListRuns(journal);
    for (auto it = runs.rbegin(); it != runs.rend() && entries.size() < most; ++it) {
        const std::optional<RunLog> log = ReadRunLog(journal, *it);
        if (!log) {
            if (problems) problems->push_back(journal + "/" + *it + " is no run of this program");
            continue;
        }
        if (log->damaged && problems) {
            problems->push_back(journal + "/" + *it + " is damaged; read as far as it is whole");
        }
        JournalEntry entry{*it, log->header, 0};
        entry.changed = ChangedFiles(*log).size();
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// Writes the old text back over a file whose in-place save was cut off, where the file is
// still the one that save began on.
bool RestoreInPlace(const std::string& journal, const std::string& id, const LoggedFile& f) {
    FolderEntry entry = EntryOfPath(f.path);
    if (!entry.folder || !FollowLinks(entry)) return false;
    Fd fd(::openat(entry.folder->get(), entry.name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !SameFile(StampOf(st), f.old)) return false;
    const ByteBuffer old = KeptOldText(journal, id, f);
    std::size_t done = 0;
    while (done < old.size()) {
        const ssize_t put =
            ::pwrite(fd.get(), old.data() + done, old.size() - done, static_cast<off_t>(done));
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return ::ftruncate(fd.get(), static_cast<off_t>(old.size())) == 0 && ::fsync(fd.get()) == 0;
}

// A rename save the run did not see to its end. Under its hidden name: the new file (the
// run died before the exchange), removed; or the old file (after it), taken into the
// journal. Where the old file is in the journal already and the name holds the new file,
// what the name holds is recorded, so that the file can be undone.
std::string CompleteRename(const std::string& journal, const std::string& id, const LoggedFile& f) {
    FolderEntry entry = EntryOfPath(f.path);
    if (!entry.folder || !FollowLinks(entry)) return {};
    const int folder = entry.folder->get();
    const std::string number = std::to_string(f.number);
    Fd runFolder(::open((journal + "/" + id).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!runFolder.valid()) return {};
    std::string records;
    struct stat st {};
    if (!f.hidden.empty() && ::fstatat(folder, f.hidden.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
        if (!SameFile(StampOf(st), f.old)) {
            ::unlinkat(folder, f.hidden.c_str(), 0);
            ::fsync(folder);
            return {};
        }
        if (::renameat(folder, f.hidden.c_str(), runFolder.get(), number.c_str()) != 0) {
            return {};  // left where it is: it is the file's old text
        }
        ::fsync(folder);
        records += RunLogWriter::Kept(f.number);
    } else if (!f.oldKept) {
        if (::fstatat(runFolder.get(), number.c_str(), &st, 0) != 0 ||
            !SameFile(StampOf(st), f.old)) {
            return {};  // the run died before the exchange: nothing of ours is left
        }
        records += RunLogWriter::Kept(f.number);
    }
    struct stat now {};
    if (f.newFile.inode != 0 &&
        ::fstatat(folder, entry.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(StampOf(now), f.newFile)) {
        records += RunLogWriter::Placed(f.number, StampOf(now));
    }
    return records;
}

}  // namespace

std::vector<std::string> RepairJournal(const std::string& journal) {
    std::vector<std::string> repaired;
    for (const std::string& id : ListRuns(journal)) {
        const std::string folder = journal + "/" + id;
        if (IsClosed(folder)) continue;
        // A run still at work holds its log locked; a run that died gave the lock up.
        Fd lock(::open((folder + "/log").c_str(), O_RDONLY | O_CLOEXEC));
        if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) continue;
        const std::optional<RunLog> log = ReadRunLog(journal, id);
        if (!log) continue;
        std::string records;
        for (const LoggedFile& f : log->files) {
            if (f.placed || f.restored) continue;
            if (f.inPlace && f.begun && f.oldKept) {
                if (RestoreInPlace(journal, id, f)) {
                    records += RunLogWriter::Restored(f.number);
                    repaired.push_back(f.path);
                }
            } else if (!f.inPlace) {
                records += CompleteRename(journal, id, f);
            }
        }
        if (!records.empty()) AppendToLog(journal, id, records);
        MarkClosed(folder, RunBytes(journal, id));
    }
    return repaired;
}

}  // namespace skorvane
