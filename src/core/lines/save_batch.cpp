#include "core/lines/save_batch.h"

#include <unistd.h>

#include "core/errors.h"
#include "core/lines/posix_file.h"

namespace skorvane {

SaveBatch::~SaveBatch() {
    try {
        Flush();
    } catch (const Exception&) {
        // Reached only when an error already ends the run; the files are left whole.
    }
}

void SaveBatch::Add(int fd, std::string temp, std::string target, std::string path,
                    const FileStamp& file) {
    pending_.push_back(
        {fd, std::move(temp), std::move(target), std::move(path), file.device, file.inode});
    constexpr std::size_t kMaxPending = 128;  // open files held at once
    if (pending_.size() >= kMaxPending) Flush();
}

bool SaveBatch::Holds(const FileStamp& file) const {
    for (const Pending& p : pending_) {
        if (p.device == file.device && p.inode == file.inode) return true;
    }
    return false;
}

void SaveBatch::Discard(std::size_t from) noexcept {
    for (std::size_t i = from; i < pending_.size(); ++i) {
        if (pending_[i].fd >= 0) ::close(pending_[i].fd);
        ::unlink(pending_[i].temp.c_str());
    }
    pending_.clear();
}

void SaveBatch::Flush() {
    // The first sync waits for the data that all of them have been writing back meanwhile.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        const bool synced = ::fsync(p.fd) == 0;
        const bool closed = ::close(p.fd) == 0;
        p.fd = -1;
        if (!synced || !closed) {
            Discard(i);
            throw EWriteError(kStreamWrite);
        }
    }
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        if (::rename(p.temp.c_str(), p.target.c_str()) != 0) {
            const std::string path = p.path;
            Discard(i);
            throw EFCreateError(FormatMessage(kCannotCreate, path));
        }
        folders_.insert(FolderOf(p.target));
    }
    pending_.clear();
    for (const auto& folder : folders_) SyncFolder(folder);
    folders_.clear();
}

}  // namespace skorvane
