#include "core/disk/save_batch.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "core/errors.h"

namespace skorvane {
namespace {

// Open descriptors of this process, as far as it can tell.
std::size_t OpenDescriptors() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return 32;
    std::size_t count = 0;
    while (::readdir(dir)) ++count;
    ::closedir(dir);
    return count;
}

}  // namespace

// A run over many folders syncs a batch's folders once more than a few wait, so that it
// holds no descriptor for every folder it met.
SaveBatch::Sizes SaveBatch::SizesByDescriptorLimit() {
    constexpr std::size_t kMaxPending = 128, kMostFolders = 16;
    constexpr std::size_t kSpare = 16;  // for loading the next file and for the caller
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return {kMaxPending, kMostFolders};
    }
    const std::size_t inUse = OpenDescriptors() + kSpare;
    const std::size_t free = limit.rlim_cur > inUse ? limit.rlim_cur - inUse : 0;
    const std::size_t folders = std::clamp<std::size_t>(free / 8, 1, kMostFolders);
    // Two batches of two descriptors a file, and one a file waiting to be closed (the files'
    // folders and the folders waiting fit in what the second batch, seldom full, leaves).
    return {std::clamp<std::size_t>(free / 5, 1, kMaxPending), folders};
}

std::size_t MakeDurable(const std::vector<NewFileOn>& files) {
    std::size_t syncs = 0;
#ifdef __linux__
    // A file system that holds two of the files at most (a file and the journal's log, as
    // a rule) has them synced one by one: a syncfs would wait for whatever else other
    // programs left to write there.
    constexpr std::ptrdiff_t kFewFiles = 2;
    std::vector<std::uint64_t> synced;
    for (const NewFileOn& file : files) {
        if (std::find(synced.begin(), synced.end(), file.device) != synced.end()) continue;
        synced.push_back(file.device);
        const auto onDevice = [&](const NewFileOn& other) { return other.device == file.device; };
        const auto fileOnDevice = [&](const NewFileOn& other) {
            return onDevice(other) && !other.folder;
        };
        if (std::count_if(files.begin(), files.end(), fileOnDevice) > kFewFiles) {
            if (::syncfs(file.fd) != 0) throw EWriteError(kStreamWrite, errno);
            ++syncs;
            continue;
        }
        for (const NewFileOn& few : files) {
            if (!onDevice(few)) continue;
            if (::fsync(few.fd) != 0) throw EWriteError(kStreamWrite, errno);
            ++syncs;
        }
    }
#else
    for (const NewFileOn& file : files) {
        if (::fsync(file.fd) != 0) throw EWriteError(kStreamWrite, errno);
        ++syncs;
    }
#endif
    return syncs;
}

SaveBatch::SaveBatch() : SaveBatch(SizesByDescriptorLimit()) {}

SaveBatch::SaveBatch(const Sizes& sizes)
    : capacity_(sizes.files), foldersWaiting_(sizes.folders), closer_(capacity_) {}

SaveBatch::~SaveBatch() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();  // after the batch at hand, if any; what waits is dropped
    }
}

bool SaveBatch::HasPending() const {
    if (!pending_.empty()) return true;
    std::lock_guard lock(mutex_);
    return working_;
}

void SaveBatch::Add(LoadedFile file, NewFile content) {
    pending_.push_back({std::move(file), std::move(content)});
    if (pending_.size() >= capacity_) HandOff();
}

void SaveBatch::WaitForWorker() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !working_; });
    if (!workerError_) return;
    pending_.clear();  // the files after the failed one keep their old content
    std::rethrow_exception(std::exchange(workerError_, nullptr));
}

void SaveBatch::HandOff() {
    WaitForWorker();
    {
        std::lock_guard lock(mutex_);
        handedOff_ = std::exchange(pending_, {});
        working_ = true;
    }
    if (!worker_.joinable()) {
        try {
            worker_ = std::jthread([this](std::stop_token stop) { Work(stop); });
        } catch (const std::system_error&) {
            FinishHandedOff();  // no thread to be had: finished here, in the same order
            WaitForWorker();
            return;
        }
    }
    changed_.notify_all();
}

void SaveBatch::Work(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, stop, [&] { return working_; });
        if (!working_) return;  // asked to stop, with no batch at hand
        lock.unlock();
        FinishHandedOff();
        lock.lock();
    }
}

void SaveBatch::FinishHandedOff() noexcept {
    std::exception_ptr error;
    try {
        WithinMemory([&] { Finish(handedOff_); });
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        handedOff_.clear();
        workerError_ = error;
        working_ = false;
    }
    changed_.notify_all();
}

void SaveBatch::Flush() {
    struct FoldersSynced {
        SaveBatch& batch;
        ~FoldersSynced() { batch.SyncFolders(); }
    } synced{*this};
    WaitForWorker();
    Files files = std::exchange(pending_, {});
    Finish(files);
    closer_.WaitUntilClosed();
}

void SaveBatch::Finish(Files& files) {
    if (files.empty()) return;  // nothing to sync, and nothing for the log to record
    std::vector<NewFileOn> newFiles;
    for (const Pending& p : files) {
        newFiles.push_back({p.content.fd(), static_cast<std::uint64_t>(p.file.Status().st_dev)});
    }
    if (log_) {
        // Every hidden name and every old text is known to the log, durably, before the
        // first file is moved.
        std::vector<SaveLog::Rename> renames;
        for (Pending& p : files) {
            struct stat st {};
            if (::fstat(p.content.fd(), &st) != 0) throw EWriteError(kStreamWrite, errno);
            renames.push_back(
                {&p.file, StampOf(st), p.content.PlanHiddenName(p.file.Entry().name)});
        }
        log_->RenamesComing(renames);
        newFiles.push_back({log_->Fd(), log_->Device()});
        if (const int folder = log_->FolderToMakeDurable(); folder >= 0) {
            newFiles.push_back({folder, log_->Device(), true});
        }
    }
    MakeDurable(newFiles);
    if (log_) log_->MadeDurable();
    for (Pending& p : files) {
        // Checked at the last moment: a program that wrote the file or put another in its
        // place since it was loaded keeps what it did.
        if (!p.content.TakePlaceOf(p.file, log_)) {
            throw EFCreateError(FormatMessage(kCannotCreate, p.file.Path()), errno);
        }
        const FolderRef& folder = p.file.Entry().folder;
        if (std::find(renamedIn_.begin(), renamedIn_.end(), folder) == renamedIn_.end()) {
            renamedIn_.push_back(folder);
        }
        closer_.Close(p.file.TakeDescriptor());
    }
    if (renamedIn_.size() > foldersWaiting_) SyncFolders();
}

// The renames made durable too. Until then a crash can only undo a rename, which leaves
// the old text whole.
void SaveBatch::SyncFolders() noexcept {
    for (const FolderRef& folder : renamedIn_) ::fsync(folder->get());
    renamedIn_.clear();
}

}  // namespace skorvane
