#include "batch/listed_bytes_count.h"

#include <algorithm>
#include <new>
#include <span>
#include <system_error>

#include "core/address_space.h"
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
        names_ = names;
        nextSlice_ = 0;
        counting_ = std::jthread([this] { threadTotal_ = CountSlices(); });
    } catch (const std::system_error&) {
        names_.clear();
    } catch (const std::bad_alloc&) {
        names_.clear();
    }
}

std::uint64_t ListedBytesCount::CountSlices() {
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t first = nextSlice_.fetch_add(kSliceNames);
        if (first >= names_.size()) return total;
        const std::size_t end = std::min(names_.size(), first + kSliceNames);
        total += ListedBytes(folder_, std::span(names_).subspan(first, end - first));
    }
}

std::uint64_t ListedBytesCount::Total(const std::string& folder,
                                      const std::vector<std::string>& names) {
    if (!counting_.joinable()) return ListedBytes(folder, names);
    const std::uint64_t mine = CountSlices();
    counting_.join();
    if (folder != folder_ || names.size() != names_.size()) return ListedBytes(folder, names);
    return mine + threadTotal_;
}

}  // namespace skorvane::batch
