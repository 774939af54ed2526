#include "batch/listed_bytes_count.h"

#include <algorithm>
#include <new>
#include <span>
#include <system_error>

#include "core/address_space.h"
#include "core/disk/path_walk.h"
#include "core/replace/run_loop.h"

namespace skorvane::batch {
namespace {

constexpr std::size_t kSliceNames = 64;
constexpr std::size_t kMostThreads = 3;
// A thread costs about as much to start as this many names to count (1.2 ms against 2.5 us
// a name, seen on a virtual machine; far less on others, where the loss is as small).
constexpr std::size_t kNamesPerThread = 1024;

// Threads help where other cores can run them, and a few names are counted faster alone:
// one for each thousand names beyond the caller's first, on the cores the caller leaves.
std::size_t HelperThreads(std::size_t names) {
    const std::size_t cores = std::thread::hardware_concurrency();
    const std::size_t thousands = names / kNamesPerThread;
    if (thousands < 2 || cores < 2 || !AddressSpaceUnlimited()) return 0;
    return std::min({kMostThreads, cores - 1, thousands - 1});
}

}  // namespace

ListedBytesCount::~ListedBytesCount() {
    nextSlice_ = names_.size();  // what is left is not counted
}

void ListedBytesCount::Begin(const std::string& folder, const std::vector<std::string>& names) {
    const std::size_t threads = HelperThreads(names.size());
    if (!counting_.empty() || threads == 0) return;
    try {
        folder_ = folder;
        at_ = OpenFolderPath(folder);  // once, for every slice
        names_ = names;
        nextSlice_ = 0;
        counted_.resize(threads);
        counting_.reserve(threads);
    } catch (const std::bad_alloc&) {
        names_.clear();
        return;
    }
    StartThreads(threads);
}

void ListedBytesCount::StartThreads(std::size_t count) {
    try {
        for (std::size_t k = 0; k < count; ++k) {
            counting_.emplace_back([this, &counted = counted_[k]] {
                try {
                    counted.sizes = CountSlices();
                } catch (const std::bad_alloc&) {
                    counted.failed = true;
                }
            });
        }
    } catch (const std::system_error&) {
        // The threads started count on; where none could, the caller counts alone.
    }
}

std::vector<ListedSize> ListedBytesCount::CountSlices() {
    std::vector<ListedSize> sizes;
    for (;;) {
        const std::size_t first = nextSlice_.fetch_add(kSliceNames);
        if (first >= names_.size()) return sizes;
        const std::size_t end = std::min(names_.size(), first + kSliceNames);
        const std::vector<ListedSize> slice =
            ListedSizes(at_, std::span(names_).subspan(first, end - first));
        sizes.insert(sizes.end(), slice.begin(), slice.end());
    }
}

std::uint64_t ListedBytesCount::Total(const std::string& folder,
                                      const std::vector<std::string>& names) {
    if (counting_.empty()) return ListedBytes(folder, names);
    std::vector<ListedSize> sizes = CountSlices();
    for (std::jthread& thread : counting_) thread.join();
    const bool failed = std::any_of(counted_.begin(), counted_.begin() + counting_.size(),
                                    [](const Counted& c) { return c.failed; });
    if (failed || folder != folder_ || names.size() != names_.size()) {
        return ListedBytes(folder, names);
    }
    for (std::size_t k = 0; k < counting_.size(); ++k) {
        sizes.insert(sizes.end(), counted_[k].sizes.begin(), counted_[k].sizes.end());
    }
    return BytesOfDistinct(std::move(sizes));
}

}  // namespace skorvane::batch
