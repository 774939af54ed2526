#pragma once
// The bytes of the files a run lists, which the journal's check needs before the run starts:
// counted on a thread of its own while the list is put in order.

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace skorvane::batch {

class ListedBytesCount {
  public:
    ListedBytesCount() = default;
    ListedBytesCount(const ListedBytesCount&) = delete;
    ListedBytesCount& operator=(const ListedBytesCount&) = delete;
    ~ListedBytesCount() = default;  // a count under way is waited for, and dropped

    // Begins to count the files `names` of `folder` on a thread; does nothing where no
    // thread, or no memory for the names, can be had.
    void Begin(const std::string& folder, const std::vector<std::string>& names);
    // The bytes of the files `names` of `folder`, the names begun with in any order: the
    // count begun, else one made now.
    std::uint64_t Total(const std::string& folder, const std::vector<std::string>& names);

  private:
    std::string folder_;
    std::vector<std::string> names_;
    std::uint64_t total_ = 0;
    std::jthread counting_;  // last: it ends before what it reads goes
};

}  // namespace skorvane::batch
