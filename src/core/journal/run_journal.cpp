#include "core/journal/run_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/errors.h"
#include "core/journal/journal_folder.h"
#include "core/paths.h"

namespace skorvane {
namespace {

// "20261216-235959-123456": sorts as the runs were made.
std::string NewRunId() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    const std::time_t seconds = micros / 1000000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char id[64];
    const std::size_t n = std::strftime(id, sizeof id, "%Y%m%d-%H%M%S", &local);
    std::snprintf(id + n, sizeof id - n, "-%06lld", static_cast<long long>(micros % 1000000));
    return id;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// The whole content of `from` (read from its start) into `to`.
bool CopyContent(int from, int to) {
    off_t in = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &in, to, nullptr, 1 << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return false;
        }
        break;  // no kernel copy between these two: by hand
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, in);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(to, buffer, static_cast<std::size_t>(n))) return false;
        in += n;
    }
}

FileStamp StampOfFd(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EWriteError(kStreamWrite);
    return StampOf(st);
}

}  // namespace

RunJournal::RunJournal(const std::string& journal, RunHeader header) : journal_(journal) {
    if (char* cwd = ::getcwd(nullptr, 0)) {
        workingDirectory_ = cwd;
        std::free(cwd);
    }
    MakeJournalFolder(journal_);
    for (int attempt = 0;; ++attempt) {
        id_ = NewRunId();
        if (attempt > 0) id_.append(1, '-').append(std::to_string(attempt));
        folder_ = journal_ + "/" + id_;
        if (::mkdir(folder_.c_str(), 0700) == 0) break;
        if (errno != EEXIST || attempt == 100) Fail();
    }
    folderFd_ = skorvane::Fd(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    log_ = skorvane::Fd(
        ::openat(folderFd_.get(), "log", O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600));
    if (!folderFd_.valid() || !log_.valid()) Fail();
    // Held while the run lives (and given up by the system when it dies): a repair leaves a
    // run that is still at work alone.
    if (::flock(log_.get(), LOCK_EX | LOCK_NB) != 0) Fail();
    device_ = StampOfFd(log_.get()).device;
    header.time = static_cast<std::int64_t>(std::time(nullptr));
    header.folder = Absolute(header.folder);
    Append(RunLogWriter::Start(header));
    // A journal that cannot take the run is found before the first file is touched.
    Sync();
    // The runs dropped before are removed while this one works: removing a run's files
    // takes as long as removing the old files did before there was a journal.
    pruning_ = std::jthread(
        [journal = journal_](std::stop_token stop) { RemoveDroppedRuns(journal, stop); });
}

std::string RunJournal::Absolute(const std::string& path) const {
    if (path.starts_with('/') || workingDirectory_.empty()) return path;
    return JoinPath(workingDirectory_, path, Separator::kUnlessThere);
}

void RunJournal::Fail() const {
    throw EFCreateError(FormatMessage(kCannotWriteJournal, folder_.empty() ? journal_ : folder_));
}

void RunJournal::Append(const std::string& records) {
    if (!WriteAll(log_.get(), records.data(), records.size())) Fail();
}

void RunJournal::Sync() {
    if (::fdatasync(log_.get()) != 0 || ::fsync(folderFd_.get()) != 0) Fail();
}

std::uint64_t RunJournal::NumberOf(const LoadedFile& file) {
    const auto [at, added] = numbers_.try_emplace(file.Stamp(), numbers_.size() + 1);
    return at->second;
}

void RunJournal::CopyOldText(const LoadedFile& file, std::uint64_t number, bool durable) {
    const std::string name = OldTextName(number);
    ::unlinkat(folderFd_.get(), name.c_str(), 0);
    skorvane::Fd copy(
        ::openat(folderFd_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!copy.valid() || !CopyContent(file.ReadFd(), copy.get())) Fail();
    if (durable && ::fdatasync(copy.get()) != 0) Fail();
    if (!copy.Close()) Fail();
    files_[number] = true;
    keptBytes_ += static_cast<std::uint64_t>(file.Stamp().size);
    Append(RunLogWriter::Kept(number));
}

void RunJournal::HiddenNameComing(const LoadedFile& file, const std::string& hidden) {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = NumberOf(file);
    Append(RunLogWriter::Hidden(number, Absolute(file.Path()), file.Stamp(), hidden));
}

void RunJournal::RenamesComing(const std::vector<Rename>& renames) {
    std::lock_guard lock(mutex_);
    std::string records;
    for (const Rename& r : renames) {
        LoggedFile f;
        f.number = NumberOf(*r.file);
        f.path = Absolute(r.file->Path());
        f.old = r.file->Stamp();
        f.newFile = r.newFile;
        f.hidden = r.hidden;
        records += RunLogWriter::Coming(f);
        files_.try_emplace(f.number, false);
    }
    Append(records);
    // Where the old file cannot come into the journal by a rename, its text is copied now,
    // and is made durable with the batch's new files, before any of them takes its place.
    for (const Rename& r : renames) {
        if (r.file->Stamp().device != device_) CopyOldText(*r.file, NumberOf(*r.file), false);
    }
}

bool RunJournal::Exchanged(const LoadedFile& file, const std::string& hidden, int placed) {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = NumberOf(file);
    bool taken = false;
    if (!files_[number]) {
        const std::string name = OldTextName(number);
        taken = ::renameat(file.FolderFd(), hidden.c_str(), folderFd_.get(), name.c_str()) == 0;
        if (taken) {
            files_[number] = true;
            keptBytes_ += static_cast<std::uint64_t>(file.Stamp().size);
            Append(RunLogWriter::Kept(number));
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
    Append(RunLogWriter::Placed(number, StampOfFd(placed)));
}

void RunJournal::InPlaceComing(const LoadedFile& file) {
    std::lock_guard lock(mutex_);
    LoggedFile f;
    f.number = NumberOf(file);
    f.path = Absolute(file.Path());
    f.old = file.Stamp();
    f.inPlace = true;
    Append(RunLogWriter::Coming(f));
    CopyOldText(file, f.number, true);
}

void RunJournal::InPlaceBegun(const LoadedFile& file) {
    std::lock_guard lock(mutex_);
    Append(RunLogWriter::Begun(NumberOf(file)));
    Sync();
}

void RunJournal::InPlaceDone(const LoadedFile& file, int written) {
    std::lock_guard lock(mutex_);
    RecordPlaced(NumberOf(file), written);
    Sync();
}

void RunJournal::StopRemovingDropped() {
    if (!pruning_.joinable()) return;
    pruning_.request_stop();
    pruning_.join();
}

void RunJournal::Close() {
    if (closed_) return;
    closed_ = true;
    if (files_.empty()) {
        StopRemovingDropped();
        log_ = skorvane::Fd();
        folderFd_ = skorvane::Fd();
        RemoveRun(journal_, id_);
        return;
    }
    Sync();
    MarkClosed(folder_, keptBytes_);
    StopRemovingDropped();
    PruneRuns(journal_, id_);
}

}  // namespace skorvane
