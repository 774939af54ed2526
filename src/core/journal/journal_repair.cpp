#include "core/journal/journal_repair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "core/disk/loaded_file.h"
#include "core/disk/save_batch.h"
#include "core/disk/save_file.h"
#include "core/errors.h"
#include "core/journal/journal_files.h"
#include "core/journal/journal_folder.h"
#include "core/journal/journal_reading.h"

namespace skorvane {
namespace {

using namespace journal_files;

bool SameFile(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode;
}

// The same file with the same content as far as a rename can tell: a rename sets the
// change time of the file it moves.
bool SameUnchanged(const FileStamp& a, const FileStamp& b) {
    return SameFile(a, b) && a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
           a.modifiedNanoseconds == b.modifiedNanoseconds;
}

// Whether `now` is what an in-place save of `neu` over `old` may have left when it was
// cut off: the new text's first bytes, then the old text's (or the zeros of the space
// reserved past it), at the old length or the new.
bool AsACutOffSaveLeftIt(std::string_view now, std::string_view old, std::string_view neu) {
    if (now.size() != old.size() && now.size() != neu.size()) return false;
    std::size_t prefix = 0;
    const std::size_t most = std::min(now.size(), neu.size());
    while (prefix < most && now[prefix] == neu[prefix]) ++prefix;
    std::size_t tail = now.size();
    while (tail > 0 && now[tail - 1] == (tail - 1 < old.size() ? old[tail - 1] : '\0')) --tail;
    return tail <= prefix;
}

// Hears what the repair's save placed at the path.
class PlacedStamp : public SaveLog {
  public:
    explicit PlacedStamp(int folder) : folder_(folder) {
        struct stat st {};
        if (::fstat(folder, &st) == 0) device_ = st.st_dev;
    }
    std::optional<FileStamp> placed;

    void RenamesComing(const std::vector<Rename>&) override {}
    void HiddenNameComing(const LoadedFile&, const std::string&) override {}
    int Fd() const override { return folder_; }
    std::uint64_t Device() const override { return device_; }
    bool Exchanged(const LoadedFile&, const std::string&, int fd) override {
        Record(fd);
        return false;
    }
    void BeforePlainRename(const LoadedFile&) override {}
    void Renamed(const LoadedFile&, int fd) override { Record(fd); }
    void InPlaceComing(const LoadedFile&, const TextSource&) override {}
    void InPlaceBegun(const LoadedFile&) override {}
    void InPlaceDone(const LoadedFile&, int fd) override { Record(fd); }

  private:
    void Record(int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) placed = StampOf(st);
    }
    int folder_;
    std::uint64_t device_ = 0;
};

class RunRepair {
  public:
    RunRepair(const JournalFolder& journal, const RunFolder& run, const RunLog& log,
              RepairReport& report)
        : journal_(journal), run_(run), log_(log), writer_(log), report_(report) {}

    void File(const LoggedFile& f) {
        if (f.restored) return;
        try {
            if (f.placed) {
                if (!f.inPlace) RemoveOldFileLeft(f);
            } else if (f.inPlace && f.begun && f.oldKept) {
                InPlace(f);
            } else if (!f.inPlace) {
                CompleteRename(f);
            }
        } catch (const EReadError& e) {
            Damaged(f, e);
        } catch (const EFOpenError& e) {
            Damaged(f, e);
        }
        // A write that fails (a full disk, a limit) goes up: the run is left open.
    }
    const std::string& Records() const { return records_; }

  private:
    void Damaged(const LoggedFile& f, const Exception& e) {
        report_.skipped.push_back(
            {run_.Path() + "/" + run_.OldTextName(f.number), f.path, e.Message()});
    }
    // `error`: the errno of the call that failed.
    [[noreturn]] void CannotWrite(int error) const {
        throw EFCreateError(FormatMessage(kCannotWriteJournal, run_.Path()), error);
    }
    void Leave(const LoggedFile& f, LeftByRepair::Why why) {
        report_.left.push_back({f.path, why, run_.Path() + "/" + run_.OldTextName(f.number)});
    }

    // Gives the file its old text back where it is still exactly as the save left it.
    void InPlace(const LoggedFile& f) {
        if (!f.newKept) return Leave(f, LeftByRepair::Why::kCannotTell);
        const ByteBuffer old = run_.ReadOldText(f);
        const ByteBuffer neu = run_.ReadNewText(f);
        LoadedText present;
        try {
            present = LoadFile(f.path);
        } catch (const EFOpenError&) {
            return Leave(f, LeftByRepair::Why::kCannotOpen);
        }
        if (!SameFile(present.file.Stamp(), f.old) ||
            !AsACutOffSaveLeftIt(present.bytes.view(), old.view(), neu.view())) {
            return Leave(f, LeftByRepair::Why::kChangedSince);
        }
        PlacedStamp placed(run_.Descriptor());
        placed.placed = present.file.Stamp();  // as it stays where nothing is to be written
        SaveBatch batch;
        batch.SetLog(&placed);
        const bool same = present.bytes.view() == old.view();
        SaveLoadedFile(std::move(present.file), BytesSource(old.view()), same, batch);
        batch.Flush();
        records_ += writer_.Restored(f.number);
        report_.restored.push_back(f.path);
        // An undo's save cut off: the file has what the run it undid left, with a new stamp.
        if (!log_.header.undoOf.empty())
            TellRunsThatLeft(journal_, {{f.old, *placed.placed}}, run_.Id());
    }

    // A rename save the run did not see to its end. Under its hidden name: the new file
    // (the run died before the exchange), removed; or the old file (after it), taken into
    // the journal. What the name holds is recorded where it is the run's new file.
    void CompleteRename(const LoggedFile& f) {
        FolderEntry entry = EntryOfPath(f.path);
        if (!entry.folder || !FollowLinks(entry)) return;
        const int folder = entry.folder->get();
        const std::string kept = run_.OldTextName(f.number);
        bool oldKept = f.oldKept;
        struct stat st {};
        if (!f.hidden.empty() &&
            ::fstatat(folder, f.hidden.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode)) {
            const FileStamp hidden = StampOf(st);
            if (SameFile(hidden, f.old)) {
                if (!oldKept) oldKept = TakeOldFile(folder, f);
                if (oldKept) RemoveHidden(folder, f);
            } else if (SameFile(hidden, f.newFile)) {
                ::unlinkat(folder, f.hidden.c_str(), 0);
                ::fsync(folder);
            }
        } else if (!oldKept &&
                   ::fstatat(run_.Descriptor(), kept.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISREG(st.st_mode) && SameFile(StampOf(st), f.old)) {
            oldKept = true;  // moved in before the run could record it
            records_ += writer_.Kept(f.number);
        }
        struct stat now {};
        if (oldKept && f.newFile.inode != 0 &&
            ::fstatat(folder, entry.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameUnchanged(StampOf(now), f.newFile)) {
            records_ += writer_.Placed(f.number, StampOf(now));
        }
    }

    // A rename save done, but for the removal of the old file that the journal copied (it
    // lies on another file system): the old file, still at its hidden name, goes.
    void RemoveOldFileLeft(const LoggedFile& f) {
        FolderEntry entry = EntryOfPath(f.path);
        if (!f.oldKept || f.hidden.empty() || !entry.folder || !FollowLinks(entry)) return;
        const int folder = entry.folder->get();
        struct stat st {};
        if (::fstatat(folder, f.hidden.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && SameUnchanged(StampOf(st), f.old)) {
            RemoveHidden(folder, f);
        }
    }

    // The old file at its hidden name into the journal: moved where it can be, else
    // copied (the journal on another file system).
    bool TakeOldFile(int folder, const LoggedFile& f) {
        const std::string kept = run_.OldTextName(f.number);
        if (::renameat(folder, f.hidden.c_str(), run_.Descriptor(), kept.c_str()) == 0) {
            ::fsync(folder);
            ::fsync(run_.Descriptor());
            records_ += writer_.Kept(f.number);
            return true;
        }
        const Fd from = OpenRegular(folder, f.hidden, O_RDONLY);
        if (!from.valid()) CannotWrite(errno);
        Fd copy = run_.CreateText(kept);
        if (!copy.valid() || !CopyContent(from.get(), copy.get()) || ::fdatasync(copy.get()) != 0 ||
            !copy.Close()) {
            CannotWrite(errno);
        }
        ::fsync(run_.Descriptor());
        records_ += writer_.Kept(f.number);
        return true;
    }

    // The hidden old file goes once the journal holds its whole text.
    void RemoveHidden(int folder, const LoggedFile& f) {
        struct stat st {};
        if (::fstatat(folder, f.hidden.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        (void)run_.ReadOldText(f);  // throws where the journal's copy is not whole
        ::unlinkat(folder, f.hidden.c_str(), 0);
        ::fsync(folder);
    }

    const JournalFolder& journal_;
    const RunFolder& run_;
    const RunLog& log_;
    RunLogWriter writer_;
    RepairReport& report_;
    std::string records_;
};

}  // namespace

const char* DescribeInEnglish(LeftByRepair::Why why) {
    switch (why) {
        case LeftByRepair::Why::kChangedSince:
            return "has changed since";
        case LeftByRepair::Why::kCannotOpen:
            return "cannot be opened now";
        case LeftByRepair::Why::kCannotTell:
            break;
    }
    return "may have changed since (the journal cannot tell)";
}

RepairReport RepairJournal(const std::string& journal) {
    RepairReport report;
    std::optional<JournalFolder> folder;
    try {
        folder = JournalFolder::Open(journal, false);
    } catch (const Exception&) {
        return report;  // not the user's own: nothing in it is repaired; a run says why
    }
    if (!folder) return report;
    // A run that died before its log held its first record is no entry, which every start
    // would otherwise name as no run of this program; it is left a minute, for a run that has
    // just begun may not have made or locked its log yet.
    constexpr std::int64_t kLeftFor = 60;
    for (const std::string& id : folder->Runs()) {
        const std::optional<RunFolder> run = folder->OpenRun(id);
        if (!run || run->Closed()) continue;
        if (run->DiedBeforeItsLog(kLeftFor)) {
            folder->RemoveRun(id);
            continue;
        }
        // A run still at work holds its log locked; a run that died gave the lock up.
        Fd lock;
        if (run->AtWork(&lock) || !lock.valid()) continue;
        const std::optional<RunLog> log = run->ReadLog();
        if (!log) {
            if (run->DiedBeforeItsFirstRecord(kLeftFor)) folder->RemoveRun(id);
            continue;
        }
        if (log->files.empty() && !log->damaged) {
            // It died before its first save was logged, so before it touched any file: no
            // entry, which an undo would take for the run before.
            folder->RemoveRun(id);
            continue;
        }
        if (log->damaged) report.damaged.push_back(DamagedRun(*run));
        RunRepair repair(*folder, *run, *log, report);
        try {
            for (const LoggedFile& f : log->files) repair.File(f);
        } catch (const Exception& e) {
            report.failed.emplace_back(run->Path(), e.Message());
            continue;  // not closed: tried again at the next start
        }
        if (!repair.Records().empty()) run->AppendToLog(repair.Records());
        run->MarkClosed(run->Bytes());
    }
    return report;
}

}  // namespace skorvane
