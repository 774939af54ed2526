#include "core/replace/undo_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "core/disk/loaded_file.h"
#include "core/disk/save_batch.h"
#include "core/disk/save_file.h"
#include "core/errors.h"
#include "core/journal/journal_folder.h"
#include "core/journal/journal_reading.h"
#include "core/journal/run_journal.h"
#include "core/paths.h"

namespace skorvane {
namespace {

// The folders of the files, each opened once: the batch keeps every folder it renamed in
// open until the end, one descriptor each.
class Folders {
  public:
    FolderEntry EntryOf(const std::string& path) {
        const std::string folder = FolderOf(path);
        auto [at, added] = opened_.try_emplace(folder);
        if (added) at->second = OpenFolderRef(folder);
        return {at->second, NameOf(path)};
    }

  private:
    std::map<std::string, FolderRef> opened_;
};

// Why the file at the entry is not what the run left there; nothing where it is. A name
// that was no link when the run saved it is not followed now.
std::optional<LeftBecause> ChangedSince(FolderEntry& entry, const LoggedFile& saved,
                                        bool linksKnown) {
    struct stat st {};
    if (!entry.folder ||
        ::fstatat(entry.folder->get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? LeftBecause::kGoneSince : LeftBecause::kUnreachable;
    }
    if (S_ISLNK(st.st_mode)) {
        if (linksKnown && !saved.throughLink) return LeftBecause::kChangedSince;
        if (!FollowLinks(entry) ||
            ::fstatat(entry.folder->get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? LeftBecause::kGoneSince : LeftBecause::kUnreachable;
        }
    }
    return std::nullopt;
}

class Undo {
  public:
    Undo(const RunFolder& run, const RunLog& log, SaveBatch& batch)
        : run_(run), linksKnown_(log.version > 1), batch_(batch) {}

    // Restores one file; the reason where it is left as it is.
    std::optional<LeftBecause> Restore(const ChangedFile& file, FileOutcome& outcome) {
        const std::string& path = file.first->path;
        FolderEntry entry = folders_.EntryOf(path);
        if (auto why = ChangedSince(entry, *file.last, linksKnown_)) return why;
        ByteBuffer old;
        try {
            old = run_.ReadOldText(*file.first);
        } catch (const EReadError&) {
            return LeftBecause::kOldTextDamaged;
        } catch (const EFOpenError&) {
            return LeftBecause::kOldTextDamaged;
        }
        LoadedText present = LoadFile(entry, path);
        if (present.file.Stamp() != *file.last->placed || present.file.Entry().name != entry.name ||
            present.file.Entry().folder != entry.folder) {
            return LeftBecause::kChangedSince;  // another file, or a link put there meanwhile
        }
        outcome.bytesRead = present.bytes.size();
        outcome.bytesWritten = old.size();
        SaveLoadedFile(std::move(present.file), BytesSource(old.view()), false, batch_);
        return std::nullopt;
    }

  private:
    const RunFolder& run_;
    bool linksKnown_;
    SaveBatch& batch_;
    Folders folders_;
};

// Each file the undo restored has what an earlier run left on it, with a new stamp: that
// run learns it, so that undoing one run after another takes each back.
void TellEarlierRuns(const JournalFolder& journal, const RunLog& undone, const RunJournal& undo) {
    std::map<FileStamp, FileStamp> readBy;  // what `undone` left: what it had read
    for (const ChangedFile& f : ChangedFiles(undone)) readBy[*f.last->placed] = f.first->old;
    const std::optional<RunFolder> run = journal.OpenRun(undo.Id());
    const std::optional<RunLog> log = run ? run->ReadLog() : std::nullopt;
    if (!log) return;
    std::vector<std::pair<FileStamp, FileStamp>> restamped;
    for (const ChangedFile& f : ChangedFiles(*log)) {
        const auto before = readBy.find(f.first->old);
        if (before != readBy.end()) restamped.emplace_back(before->second, *f.last->placed);
    }
    TellRunsThatLeft(journal, std::move(restamped), undo.Id());
}

}  // namespace

const char* DescribeInEnglish(LeftBecause why) {
    switch (why) {
        case LeftBecause::kChangedSince:
            return "changed since";
        case LeftBecause::kGoneSince:
            return "removed or renamed since";
        case LeftBecause::kOldTextDamaged:
            return "its old text in the journal is damaged";
        case LeftBecause::kUnreachable:
            break;
    }
    return "cannot be reached";
}

namespace {

struct UndoneRun {
    std::optional<RunFolder> folder;
    std::optional<RunLog> log;
};

// The runs to take back, each checked: one of the journal's, a run log, no run at work.
std::vector<UndoneRun> OpenRuns(const std::optional<JournalFolder>& journal,
                                const std::vector<std::string>& ids) {
    std::vector<UndoneRun> runs;
    const std::vector<std::string> known = journal ? journal->Runs() : std::vector<std::string>();
    for (const std::string& id : ids) {
        UndoneRun run;
        if (std::find(known.begin(), known.end(), id) != known.end()) {
            run.folder = journal->OpenRun(id);
        }
        if (!run.folder) throw EFOpenError(FormatMessage(kNoSuchRun, id));
        run.log = run.folder->ReadLog();
        if (!run.log) throw EFOpenError(FormatMessage(kNotARun, run.folder->Path()));
        if (run.folder->AtWork()) throw EInvalidOperation(FormatMessage(kRunAtWork, id));
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace

UndoReport UndoRun(const std::string& journal, const std::string& id, RunMonitor* monitor) {
    return UndoRuns(journal, {id}, id, monitor);
}

UndoReport UndoRuns(const std::string& journal, const std::vector<std::string>& ids,
                    const std::string& undoOf, RunMonitor* monitor) {
    const std::optional<JournalFolder> folder = JournalFolder::Open(journal, false);
    std::vector<UndoneRun> runs = OpenRuns(folder, ids);
    if (runs.empty()) throw EFOpenError(FormatMessage(kNoSuchRun, undoOf));
    RunHeader header = runs.front().log->header;
    std::swap(header.search, header.replacement);
    header.undoOf = undoOf;
    header.group.clear();  // the undo is a change of its own
    RunJournal undo(journal, header);
    // What fails leaves what was restored in the journal, and no entry where nothing was;
    // after the batch has ended, which may still log.
    struct CloseOnError {
        RunJournal& undo;
        bool done = false;
        ~CloseOnError() {
            if (done) return;
            try {
                undo.Close();
            } catch (const Exception&) {
            }
        }
    } closeOnError{undo};
    UndoReport report;
    SaveBatch batch;
    batch.SetLog(&undo);
    std::size_t index = 0, r = 0;
    for (; r < runs.size() && report.end == RunEnd::kDone; ++r) {
        if (r > 0) runs[r].log = runs[r].folder->ReadLog();  // it may have learnt new stamps
        if (!runs[r].log) throw EFOpenError(FormatMessage(kNotARun, runs[r].folder->Path()));
        const RunLog& log = *runs[r].log;
        if (log.damaged) report.problems.push_back(DamagedRun(*runs[r].folder));
        const std::vector<ChangedFile> files = ChangedFiles(log);
        Undo restore(*runs[r].folder, log, batch);
        for (std::size_t i = 0; i < files.size(); ++i, ++index) {
            if (monitor && monitor->StopRequested()) {
                report.end = RunEnd::kStopped;
                break;
            }
            const std::string& path = files[i].first->path;
            if (monitor) monitor->FileStarted(index, path);
            FileOutcome outcome;
            if (const auto why = restore.Restore(files[i], outcome)) {
                report.left.emplace_back(path, *why);
            } else {
                report.restored.push_back(path);
                outcome.kind = FileOutcome::Kind::kChanged;
            }
            if (monitor) monitor->FileDone(index, path, outcome);
        }
        batch.Flush();
        // The older runs still to be taken back learn what this one restored, so that a
        // file that two runs of a group changed is taken back by both.
        if (r + 1 < runs.size() && undo.Files() > 0) TellEarlierRuns(*folder, log, undo);
    }
    closeOnError.done = true;
    undo.Close();
    if (undo.Files() > 0) {
        report.undoRun = undo.Id();
        TellEarlierRuns(*folder, *runs[r - 1].log, undo);  // the last one taken back
    }
    return report;
}

}  // namespace skorvane
