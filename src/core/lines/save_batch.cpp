#include "core/lines/save_batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include "core/errors.h"

namespace skorvane {
namespace {

// Naming an unnamed file goes through /proc/self/fd; without it, new files get a hidden
// name from the start.
bool CanNameUnnamedFiles() {
#ifdef O_TMPFILE
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
#else
    return false;
#endif
}

// ".NAME.skorvane-XXXXXX": the start tells whose file it is, cut so that a long name fits.
std::string HiddenNameFor(const std::string& name) {
    static thread_local std::mt19937_64 random{std::random_device{}() ^
                                               static_cast<std::uint64_t>(::getpid())};
    constexpr std::size_t kNameStart = 96;
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string hidden(1, '.');
    hidden.append(name, 0, kNameStart).append(".skorvane-");
    for (int i = 0; i < 6; ++i) hidden += kLetters[random() % (sizeof kLetters - 1)];
    return hidden;
}

bool NoUnnamedFilesHere(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Open descriptors of this process, as far as it can tell.
std::size_t OpenDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return 32;
    std::size_t count = 0;
    while (::readdir(dir)) ++count;
    ::closedir(dir);
    return count;
}

std::size_t CapacityByDescriptorLimit() {
    constexpr std::size_t kMaxPending = 128;
    constexpr std::size_t kSpare = 16;  // for loading the next file and for the caller
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kMaxPending;
    }
    const std::size_t inUse = OpenDescriptors() + kSpare;
    const std::size_t free = limit.rlim_cur > inUse ? limit.rlim_cur - inUse : 0;
    // Two batches of two descriptors a file, and one a file waiting to be closed.
    return std::clamp<std::size_t>(free / 5, 1, kMaxPending);
}

}  // namespace

std::size_t MakeDurable(const std::vector<NewFileOn>& files) {
    std::size_t syncs = 0;
#ifdef __linux__
    std::vector<std::uint64_t> synced;
    for (const NewFileOn& file : files) {
        if (std::find(synced.begin(), synced.end(), file.device) != synced.end()) continue;
        if (::syncfs(file.fd) != 0) throw EWriteError(kStreamWrite);
        synced.push_back(file.device);
        ++syncs;
    }
#else
    for (const NewFileOn& file : files) {
        if (::fsync(file.fd) != 0) throw EWriteError(kStreamWrite);
        ++syncs;
    }
#endif
    return syncs;
}

NewFile NewFile::Create(const FolderRef& folder, const std::string& forName, mode_t mode) {
    NewFile file;
    file.folder_ = folder;
#ifdef O_TMPFILE
    if (CanNameUnnamedFiles()) {
        file.fd_ = Fd(::openat(folder->get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file.valid() || !NoUnnamedFilesHere(errno)) return file;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.hidden_ = HiddenNameFor(forName);
        file.fd_ = Fd(::openat(folder->get(), file.hidden_.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.valid() || errno != EEXIST) break;
    }
    if (!file.valid()) file.hidden_.clear();
    return file;
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        Discard();
        folder_ = std::move(other.folder_);
        fd_ = std::move(other.fd_);
        hidden_ = std::move(other.hidden_);
        other.hidden_.clear();
    }
    return *this;
}

bool NewFile::GiveHiddenName(const std::string& forName) {
    if (!hidden_.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = HiddenNameFor(forName);
        if (::linkat(AT_FDCWD, self.c_str(), folder_->get(), hidden.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            hidden_ = std::move(hidden);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Checked, then the new file and the old one change names in one step, then what came out
// of the place is checked again: a program that saved its own file there just before the
// exchange gets it back by a second exchange. Where the file system cannot exchange, the
// first check is the last, just before a plain rename.
bool NewFile::TakePlaceOf(const LoadedFile& file) {
    const int folder = folder_->get();
    if (!file.StillAsLoaded() || !GiveHiddenName(file.Entry().name)) return false;
#ifdef RENAME_EXCHANGE
    if (::renameat2(folder, hidden_.c_str(), folder, file.Name(), RENAME_EXCHANGE) == 0) {
        if (!file.StillAsLoadedAt(folder, hidden_.c_str())) {
            if (::renameat2(folder, hidden_.c_str(), folder, file.Name(), RENAME_EXCHANGE) != 0) {
                hidden_.clear();  // the hidden name holds the other file now: it stays
            }
            Discard();
            return false;
        }
        ::unlinkat(folder, hidden_.c_str(), 0);  // the old file; its descriptor still reads it
        hidden_.clear();
        fd_ = Fd();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
    if (::renameat(folder, hidden_.c_str(), folder, file.Name()) != 0) return false;
    hidden_.clear();
    fd_ = Fd();
    return true;
}

void NewFile::Discard() noexcept {
    if (!hidden_.empty() && folder_) ::unlinkat(folder_->get(), hidden_.c_str(), 0);
    hidden_.clear();
    fd_ = Fd();
}

SaveBatch::SaveBatch() : capacity_(CapacityByDescriptorLimit()), closer_(capacity_) {}

SaveBatch::~SaveBatch() {
    if (background_.joinable()) background_.join();
    // What waits is dropped with `pending_`; a background error was the caller's to take.
}

void SaveBatch::Add(LoadedFile file, NewFile content) {
    pending_.push_back({std::move(file), std::move(content)});
    if (pending_.size() >= capacity_) HandOff();
}

bool SaveBatch::Holds(const FileStamp& file) const {
    const auto same = [&](std::uint64_t device, std::uint64_t inode) {
        return device == file.device && inode == file.inode;
    };
    return std::any_of(pending_.begin(), pending_.end(),
                       [&](const Pending& p) {
                           return same(p.file.Stamp().device, p.file.Stamp().inode);
                       }) ||
           std::any_of(handedOffIds_.begin(), handedOffIds_.end(),
                       [&](const Identity& id) { return same(id.device, id.inode); });
}

void SaveBatch::WaitForBackground() {
    if (background_.joinable()) background_.join();
    handedOff_.clear();
    handedOffIds_.clear();
    if (!backgroundError_) return;
    pending_.clear();  // the files after the failed one keep their old content
    std::exception_ptr error = std::exchange(backgroundError_, nullptr);
    std::rethrow_exception(error);
}

void SaveBatch::HandOff() {
    WaitForBackground();
    handedOff_ = std::move(pending_);
    pending_.clear();
    for (const Pending& p : handedOff_) {
        handedOffIds_.push_back({p.file.Stamp().device, p.file.Stamp().inode});
    }
    try {
        background_ = std::thread([this] { FinishInBackground(); });
    } catch (const std::system_error&) {
        FinishInBackground();  // no thread to be had: finished here, in the same order
        WaitForBackground();
    }
}

void SaveBatch::FinishInBackground() {
    try {
        Finish(handedOff_);
    } catch (const std::bad_alloc&) {
        backgroundError_ = std::make_exception_ptr(EInvalidOperation(kTooLarge));
    } catch (...) {
        backgroundError_ = std::current_exception();
    }
}

void SaveBatch::Flush() {
    struct FoldersSynced {
        SaveBatch& batch;
        ~FoldersSynced() { batch.SyncFolders(); }
    } synced{*this};
    WaitForBackground();
    Files files = std::move(pending_);
    pending_.clear();
    Finish(files);
    closer_.WaitUntilClosed();
}

void SaveBatch::Finish(Files& files) {
    std::vector<NewFileOn> newFiles;
    for (const Pending& p : files) {
        newFiles.push_back({p.content.fd(), static_cast<std::uint64_t>(p.file.Status().st_dev)});
    }
    MakeDurable(newFiles);
    for (Pending& p : files) {
        // Checked at the last moment: a program that wrote the file or put another in its
        // place since it was loaded keeps what it did.
        if (!p.content.TakePlaceOf(p.file)) {
            throw EFCreateError(FormatMessage(kCannotCreate, p.file.Path()));
        }
        const FolderRef& folder = p.file.Entry().folder;
        if (std::find(renamedIn_.begin(), renamedIn_.end(), folder) == renamedIn_.end()) {
            renamedIn_.push_back(folder);
        }
        closer_.Close(p.file.TakeDescriptor());
    }
}

// The renames made durable too. Until then a crash can only undo a rename, which leaves
// the old text whole.
void SaveBatch::SyncFolders() noexcept {
    for (const FolderRef& folder : renamedIn_) ::fsync(folder->get());
    renamedIn_.clear();
}

}  // namespace skorvane
