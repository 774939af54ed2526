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

// A thread helps where a second core can run it, and a few names are counted faster alone.
bool HelperThreadWorthIt(std::size_t names) {
    return names > kSliceNames && std::thread::hardware_concurrency() > 1 &&
           AddressSpaceUnlimited();
}

}  // namespace

ListedBytesCount::~ListedBytesCount() {
    nextSlice_ = names_.size();  // what is left is not counted
}

void ListedBytesCount::Begin(const std::string& folder, const std::vector<std::string>& names) {
    if (counting_.joinable() || !HelperThreadWorthIt(names.size())) return;
    try {
        folder_ = folder;
        at_ = OpenFolderPath(folder);  // once, for every slice
        names_ = names;
        nextSlice_ = 0;
        counting_ = std::jthread([this] {
            try {
                threadSizes_ = CountSlices();
            } catch (const std::bad_alloc&) {
                failed_ = true;
            }
        });
    } catch (const std::system_error&) {
        names_.clear();
    } catch (const std::bad_alloc&) {
        names_.clear();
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
    if (!counting_.joinable()) return ListedBytes(folder, names);
    std::vector<ListedSize> sizes = CountSlices();
    counting_.join();
    if (failed_ || folder != folder_ || names.size() != names_.size()) {
        return ListedBytes(folder, names);
    }
    sizes.insert(sizes.end(), threadSizes_.begin(), threadSizes_.end());
    return BytesOfDistinct(std::move(sizes));
}

}  // namespace skorvane::batch
