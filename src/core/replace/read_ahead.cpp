#include "core/replace/read_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace skorvane {
namespace {

constexpr std::size_t kFilesAhead = 8;

// Starts reading the file into the page cache and returns at once. A name that is a link,
// or no regular file, is left alone: the run finds out about it itself.
void AskFor(int folder, const std::string& name) {
#ifdef POSIX_FADV_WILLNEED
    const int fd =
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    ::close(fd);
#else
    (void)folder;
    (void)name;
#endif
}

}  // namespace

ReadAhead::ReadAhead(FolderRef folder, const std::vector<std::string>& names, std::size_t first)
    : folder_(std::move(folder)), names_(names), next_(first), reached_(first) {
    if (folder_ && folder_->valid() && first < names_.size()) {
        try {
            thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
        } catch (const std::system_error&) {
            // no thread to be had: the run reads without help
        }
    }
}

ReadAhead::~ReadAhead() = default;  // the thread is asked to stop and joined

void ReadAhead::Reached(std::size_t index) {
    {
        std::lock_guard lock(mutex_);
        reached_ = index;
    }
    changed_.notify_all();
}

void ReadAhead::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (next_ < names_.size() && !stop.stop_requested()) {
        if (!changed_.wait(lock, stop, [&] { return next_ <= reached_ + kFilesAhead; })) return;
        lock.unlock();
        AskFor(folder_->get(), names_[next_++]);
        lock.lock();
    }
}

}  // namespace skorvane
