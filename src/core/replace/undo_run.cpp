#include "core/replace/undo_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <optional>

#include "core/disk/loaded_file.h"
#include "core/disk/save_batch.h"
#include "core/disk/save_file.h"
#include "core/errors.h"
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

// Why the file at `path` is not what the run left there; nothing where it is.
std::optional<LeftBecause> ChangedSince(FolderEntry entry, const FileStamp& left) {
    struct stat st {};
    if (!entry.folder || !FollowLinks(entry) ||
        ::fstatat(entry.folder->get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? LeftBecause::kGoneSince : LeftBecause::kUnreachable;
    }
    if (!S_ISREG(st.st_mode) || StampOf(st) != left) return LeftBecause::kChangedSince;
    return std::nullopt;
}

// Restores one file; the reason where it is left as it is.
std::optional<LeftBecause> Restore(const std::string& journal, const std::string& id,
                                   const ChangedFile& file, Folders& folders, SaveBatch& batch,
                                   FileOutcome& outcome) {
    const std::string& path = file.first->path;
    const FolderEntry entry = folders.EntryOf(path);
    if (auto why = ChangedSince(entry, *file.last->placed)) return why;
    const ByteBuffer old = KeptOldText(journal, id, *file.first);
    LoadedText present = LoadFile(entry, path);
    if (present.file.Stamp() != *file.last->placed) return LeftBecause::kChangedSince;
    outcome.bytesRead = present.bytes.size();
    outcome.bytesWritten = old.size();
    SaveLoadedFile(std::move(present.file), BytesSource(old.view()), false, batch);
    return std::nullopt;
}

}  // namespace

const char* DescribeInEnglish(LeftBecause why) {
    switch (why) {
        case LeftBecause::kChangedSince:
            return "changed since";
        case LeftBecause::kGoneSince:
            return "removed or renamed since";
        case LeftBecause::kUnreachable:
            break;
    }
    return "cannot be reached";
}

UndoReport UndoRun(const std::string& journal, const std::string& id, RunObserver* observer) {
    const std::optional<RunLog> log = ReadRunLog(journal, id);
    if (!log) throw EFOpenError(FormatMessage(kCannotOpen, journal + "/" + id + "/log"));
    RunHeader header = log->header;
    std::swap(header.search, header.replacement);
    header.undoOf = id;
    RunJournal undo(journal, header);
    UndoReport report;
    SaveBatch batch;
    batch.SetLog(&undo);
    const std::vector<ChangedFile> files = ChangedFiles(*log);
    Folders folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (observer && observer->StopRequested()) {
            report.end = RunEnd::kStopped;
            break;
        }
        const std::string& path = files[i].first->path;
        if (observer) observer->FileStarted(i, path);
        FileOutcome outcome;
        if (const auto why = Restore(journal, id, files[i], folders, batch, outcome)) {
            report.left.emplace_back(path, *why);
        } else {
            report.restored.push_back(path);
            outcome.kind = FileOutcome::Kind::kChanged;
        }
        if (observer) observer->FileDone(i, path, outcome);
    }
    batch.Flush();
    undo.Close();
    if (undo.Files() > 0) report.undoRun = undo.Id();
    return report;
}

}  // namespace skorvane
