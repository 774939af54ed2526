#pragma once
// The bytes of the files a run lists, which the journal's check needs before the run starts:
// counted on a few threads of its own while the list is put in order, and by the caller too
// once it asks for the total.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/disk/fd.h"
#include "core/replace/run_loop.h"

namespace skorvane::batch {

class ListedBytesCount {
  public:
    ListedBytesCount() = default;
    ListedBytesCount(const ListedBytesCount&) = delete;
    ListedBytesCount& operator=(const ListedBytesCount&) = delete;
    ~ListedBytesCount();  // a count under way is given up and waited for

    // Begins to count the files `names` of `folder` on threads; does nothing where no
    // thread, or no memory for the names, can be had.
    void Begin(const std::string& folder, const std::vector<std::string>& names);
    // The bytes of the files `names` of `folder`, the names begun with in any order: the
    // count begun, finished together with the threads, else one made now.
    std::uint64_t Total(const std::string& folder, const std::vector<std::string>& names);

  private:
    // What one thread counts.
    struct Counted {
        std::vector<ListedSize> sizes;
        bool failed = false;  // no memory for them
    };
    // Takes slices of the names until none is left.
    std::vector<ListedSize> CountSlices();
    void StartThreads(std::size_t count);

    std::string folder_;
    Fd at_;
    std::vector<std::string> names_;
    std::atomic<std::size_t> nextSlice_{0};
    std::vector<Counted> counted_;        // one a thread, made before any starts
    std::vector<std::jthread> counting_;  // last: they end before what they read goes
};

}  // namespace skorvane::batch
