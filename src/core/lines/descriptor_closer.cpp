/*
 * Descriptors are closed on a worker thread that the first Close starts, taking them in order from
 * a queue of at most `most_`. If no thread can be started, each descriptor is closed within Close
 * instead. WaitUntilClosed waits until the queue is empty and no close is under way, and the
 * destructor lets the worker empty the queue before joining it.
 */
#include "core/lines/descriptor_closer.h"

#include <system_error>

namespace skorvane {

DescriptorCloser::~DescriptorCloser() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void DescriptorCloser::Close(Fd fd) {
    if (!fd.valid()) return;
    std::unique_lock lock(mutex_);
    if (!thread_.joinable() && !inline_) {
        try {
            thread_ = std::thread([this] { CloseAll(); });
        } catch (const std::system_error&) {
            inline_ = true;  // no thread to be had: closed here and now
        }
    }
    if (inline_) return;  // `fd` closes as it goes
    // A full queue holds the caller here until the worker takes one, so the close queue never
    // grows beyond `most_`.
    changed_.wait(lock, [&] { return waiting_.size() < most_; });
    waiting_.push_back(std::move(fd));
    lock.unlock();
    changed_.notify_all();
}

void DescriptorCloser::WaitUntilClosed() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_.empty() && !closing_; });
}

void DescriptorCloser::CloseAll() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return ending_ || !waiting_.empty(); });
        if (waiting_.empty()) return;  // ending, and nothing left
        Fd fd = std::move(waiting_.front());
        waiting_.pop_front();
        // Set before the lock is dropped, so that WaitUntilClosed cannot return while this
        // descriptor, already out of the queue, is still open.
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
