#pragma once
// Closing descriptors on a thread of its own.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>

#include "core/disk/fd.h"

namespace skorvane {

// Closing the last descriptor of a file whose name a rename has taken frees its blocks;
// on a file system that discards freed blocks, that waits for the disk. Handed to this
// closer, the wait overlaps with the run's syncs and reads instead of adding to them.
class DescriptorCloser {
  public:
    // At most `most` descriptors wait to be closed; Close waits while that many do.
    explicit DescriptorCloser(std::size_t most) : most_(most) {}
    DescriptorCloser(const DescriptorCloser&) = delete;
    DescriptorCloser& operator=(const DescriptorCloser&) = delete;
    ~DescriptorCloser();  // closes what waits, then ends

    // From any thread.
    void Close(Fd fd);
    // Returns once every descriptor handed in is closed (so that their space is free).
    void WaitUntilClosed();

  private:
    void CloseAll(std::stop_token stop);

    const std::size_t most_;
    // Guarded by `mutex_`: what waits, whether one taken from it is being closed, and
    // whether no thread could be had (descriptors are then closed where they are handed in).
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Fd> waiting_;
    bool closing_ = false;
    bool inline_ = false;
    std::jthread thread_;  // started with the first descriptor; last, so it ends first
};

}  // namespace skorvane
