#include "core/journal/run_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>
#include <system_error>

#include "core/disk/save_file.h"
#include "core/disk/write_all.h"
#include "core/errors.h"
#include "core/journal/journal_files.h"
#include "core/paths.h"

namespace skorvane {
namespace {

using journal_files::CopyContent;

FileStamp StampOfFd(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EWriteError(kStreamWrite, errno);
    return StampOf(st);
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

RunJournal::RunJournal(const std::string& journal, RunHeader header) {
    if (char* cwd = ::getcwd(nullptr, 0)) {
        workingDirectory_ = cwd;
        std::free(cwd);
    }
    journal_ = JournalFolder::Open(journal, true);
    run_ = journal_->NewRun();
    try {
        Start(std::move(header));
    } catch (...) {
        // A run folder that never held a log would be read ever after as no run of ours.
        log_ = skorvane::Fd();
        const std::string id = run_->Id();
        run_.reset();  // its descriptor too: the process may have none to spare
        journal_->RemoveRun(id);
        throw;
    }
    StartRemovingDropped();
}

RunJournal::~RunJournal() {
    if (pruning_.joinable()) {
        pruning_.request_stop();
        pruning_.join();
    }
}

void RunJournal::Start(RunHeader header) {
    log_ = run_->CreateLog();
    if (!log_.valid()) Fail(errno);
    // Held while the run lives (and given up by the system when it dies): a repair leaves a
    // run that is still at work alone, and so does the pruning of other runs.
    if (::flock(log_.get(), LOCK_EX | LOCK_NB) != 0) Fail(errno);
    device_ = StampOfFd(log_.get()).device;
    header.time = static_cast<std::int64_t>(std::time(nullptr));
    header.folder = Absolute(header.folder);
    // Written now, so that a journal that cannot take the run is found before the first file
    // is read; made durable with the first batch's new files (or by an in-place save's own
    // sync), which is still before the first file is touched. A run that changes nothing
    // leaves no run to sync.
    Append(writer_.Start(header));
}

// The runs dropped before are removed while this one works: removing a run's files takes
// as long as removing the old files did before there was a journal.
void RunJournal::StartRemovingDropped() {
    try {
        pruning_ = std::jthread([this, journal = &*journal_](std::stop_token stop) {
            try {
                if (journal->DroppedBeyondLimits()) droppedBeyondLimits_ = true;
                journal->RemoveDropped(stop);
            } catch (const std::bad_alloc&) {
                // What is left waits for a later run.
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: what was dropped waits, within the limits, for a later run.
    }
}

void RunJournal::FinishRemovingDropped() {
    if (pruning_.joinable()) {
        // What was dropped beyond the limits is removed before the run ends, so that dropped
        // runs never pile up; within them, it is left for the next run. Asked in this order:
        // a thread that removed anything before the count here said whether it had found
        // too much before it did.
        const bool beyondNow = journal_->DroppedBeyondLimits();
        if (!beyondNow && !droppedBeyondLimits_) pruning_.request_stop();
        pruning_.join();
    } else if (journal_->DroppedBeyondLimits()) {
        journal_->RemoveDropped(std::stop_token());
    }
}

std::string RunJournal::Absolute(const std::string& path) const {
    if (path.starts_with('/') || workingDirectory_.empty()) return path;
    return JoinPath(workingDirectory_, path, Separator::kUnlessThere);
}

void RunJournal::Fail(int error) const {
    throw EFCreateError(FormatMessage(kCannotWriteJournal, run_ ? run_->Path() : journal_->Path()),
                        error);
}

void RunJournal::Append(const std::string& records) {
    if (const int error = WriteAll(log_.get(), records.data(), records.size())) Fail(error);
}

void RunJournal::Sync() {
    if (::fdatasync(log_.get()) != 0 || ::fsync(run_->Descriptor()) != 0) Fail(errno);
    folderDurable_ = true;
}

int RunJournal::FolderToMakeDurable() const {
    return folderDurable_ ? -1 : run_->Descriptor();
}

void RunJournal::MadeDurable() {
    folderDurable_ = true;
    touched_ = true;  // the batch's files take their places now
}

std::uint64_t RunJournal::NumberOf(const LoadedFile& file) {
    const auto [at, added] = numbers_.try_emplace(file.Stamp(), numbers_.size() + 1);
    return at->second;
}

LoggedFile RunJournal::EntryOf(const LoadedFile& file) {
    LoggedFile f;
    f.number = NumberOf(file);
    f.path = Absolute(file.Path());
    f.old = file.Stamp();
    f.throughLink = IsLink(f.path);
    return f;
}

void RunJournal::CopyOldText(const LoadedFile& file, std::uint64_t number, bool durable) {
    skorvane::Fd copy = run_->CreateText(run_->OldTextName(number));
    if (!copy.valid() || !CopyContent(file.ReadFd(), copy.get())) Fail(errno);
    if (durable && ::fdatasync(copy.get()) != 0) Fail(errno);
    if (!copy.Close()) Fail(errno);
    files_[number] = true;
    keptBytes_ += static_cast<std::uint64_t>(file.Stamp().size);
    Append(writer_.Kept(number));
}

void RunJournal::HiddenNameComing(const LoadedFile& file, const std::string& hidden) {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = NumberOf(file);
    Append(writer_.Hidden(number, Absolute(file.Path()), file.Stamp(), hidden));
}

void RunJournal::RenamesComing(const std::vector<Rename>& renames) {
    std::lock_guard lock(mutex_);
    std::string records;
    for (const Rename& r : renames) {
        LoggedFile f = EntryOf(*r.file);
        f.newFile = r.newFile;
        f.hidden = r.hidden;
        records += writer_.Coming(f);
        files_.try_emplace(f.number, false);
    }
    Append(records);
    // Where the old file cannot come into the journal by a rename, its text is copied now,
    // and is made durable before any new file takes its place: one copy by a sync of its
    // own, more by one sync of the journal's file system, as a batch syncs its new files;
    // their names with the run's folder, which the batch syncs with its files.
    const auto copied = [this](const Rename& r) { return r.file->Stamp().device != device_; };
    const auto copies = std::count_if(renames.begin(), renames.end(), copied);
    if (copies == 0) return;
#ifdef __linux__
    const bool oneSync = copies > 1;
#else
    const bool oneSync = false;
#endif
    for (const Rename& r : renames) {
        if (copied(r)) CopyOldText(*r.file, NumberOf(*r.file), !oneSync);
    }
    if (oneSync && ::syncfs(log_.get()) != 0) Fail(errno);
    folderDurable_ = false;
}

bool RunJournal::Exchanged(const LoadedFile& file, const std::string& hidden, int placed) {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = NumberOf(file);
    bool taken = false;
    if (!files_[number]) {
        const std::string name = run_->OldTextName(number);
        taken = ::renameat(file.FolderFd(), hidden.c_str(), run_->Descriptor(), name.c_str()) == 0;
        if (taken) {
            files_[number] = true;
            keptBytes_ += static_cast<std::uint64_t>(file.Stamp().size);
            Append(writer_.Kept(number));
        } else {
            CopyOldText(file, number, true);  // another mount, or not ours to move
        }
    }
    RecordPlaced(number, placed);
    return taken;
}

void RunJournal::BeforePlainRename(const LoadedFile& file) {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = NumberOf(file);
    if (!files_[number]) CopyOldText(file, number, true);
}

void RunJournal::Renamed(const LoadedFile& file, int placed) {
    std::lock_guard lock(mutex_);
    RecordPlaced(NumberOf(file), placed);
}

void RunJournal::RecordPlaced(std::uint64_t number, int placed) {
    Append(writer_.Placed(number, StampOfFd(placed)));
}

void RunJournal::InPlaceComing(const LoadedFile& file, const TextSource& text) {
    std::lock_guard lock(mutex_);
    LoggedFile f = EntryOf(file);
    f.inPlace = true;
    Append(writer_.Coming(f));
    CopyOldText(file, f.number, true);
    skorvane::Fd copy = run_->CreateText(run_->NewTextName(f.number));
    int error = copy.valid() ? 0 : errno;
    text.ForEachRun([&](std::string_view run) {
        if (error == 0) error = WriteAll(copy.get(), run.data(), run.size());
    });
    if (error == 0 && (::fdatasync(copy.get()) != 0 || !copy.Close())) error = errno;
    if (error != 0) Fail(error);
    keptBytes_ += text.Size();
    Append(writer_.NewKept(f.number));
}

void RunJournal::InPlaceBegun(const LoadedFile& file) {
    std::lock_guard lock(mutex_);
    Append(writer_.Begun(NumberOf(file)));
    Sync();
    touched_ = true;
}

void RunJournal::InPlaceDone(const LoadedFile& file, int written) {
    std::lock_guard lock(mutex_);
    RecordPlaced(NumberOf(file), written);
    Sync();
}

void RunJournal::Close() {
    if (closed_) return;
    closed_ = true;
    // A run that touched no file (it stopped before its first batch took its place) leaves
    // no entry, whatever it had begun to keep.
    if (files_.empty() || !touched_) {
        if (pruning_.joinable()) {
            pruning_.request_stop();
            pruning_.join();
        }
        log_ = skorvane::Fd();
        journal_->RemoveRun(run_->Id());
        return;
    }
    Sync();
    run_->MarkClosed(keptBytes_);
    FinishRemovingDropped();
    journal_->Prune(run_->Id());
}

}  // namespace skorvane
