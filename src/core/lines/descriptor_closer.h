#pragma once
// Closing descriptors on a thread of its own.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include "core/lines/posix_file.h"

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

    void Close(Fd fd);
    // Returns once every descriptor handed in is closed (so that their space is free).
    void WaitUntilClosed();

  private:
    void CloseAll();

    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Fd> waiting_;
    bool closing_ = false;  // one taken from `waiting_` is being closed
    bool ending_ = false;
    bool inline_ = false;  // no thread could be started
    std::thread thread_;   // started with the first descriptor
};

}  // namespace skorvane
