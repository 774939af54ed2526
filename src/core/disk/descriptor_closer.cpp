#include "core/disk/descriptor_closer.h"

#include <system_error>

namespace skorvane {

DescriptorCloser::~DescriptorCloser() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
}

void DescriptorCloser::Close(Fd fd) {
    if (!fd.valid()) return;
    std::unique_lock lock(mutex_);
    if (!thread_.joinable() && !inline_) {
        try {
            thread_ = std::jthread([this](std::stop_token stop) { CloseAll(stop); });
        } catch (const std::system_error&) {
            inline_ = true;
        }
    }
    if (inline_) return;  // `fd` closes as it goes
    changed_.wait(lock, [&] { return waiting_.size() < most_; });
    waiting_.push_back(std::move(fd));
    lock.unlock();
    changed_.notify_all();
}

void DescriptorCloser::WaitUntilClosed() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !closing_; });
}

// Closes what is handed in; asked to stop, closes what still waits and ends.
void DescriptorCloser::CloseAll(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, stop, [&] { return !waiting_.empty(); });
        if (waiting_.empty()) return;  // stopping, and nothing left
        Fd fd = std::move(waiting_.front());
        waiting_.pop_front();
        closing_ = true;
        lock.unlock();
        changed_.notify_all();
        fd = Fd();  // the close, outside the lock
        lock.lock();
        closing_ = false;
        changed_.notify_all();
    }
}

}  // namespace skorvane
