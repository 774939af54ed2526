#include "batch/listed_bytes_count.h"

#include <new>
#include <system_error>

#include "core/replace/run_loop.h"

namespace skorvane::batch {

void ListedBytesCount::Begin(const std::string& folder, const std::vector<std::string>& names) {
    if (counting_.joinable()) return;
    try {
        folder_ = folder;
        names_ = names;
        counting_ = std::jthread([this] { total_ = ListedBytes(folder_, names_); });
    } catch (const std::system_error&) {
        names_.clear();
    } catch (const std::bad_alloc&) {
        names_.clear();
    }
}

std::uint64_t ListedBytesCount::Total(const std::string& folder,
                                      const std::vector<std::string>& names) {
    if (!counting_.joinable()) return ListedBytes(folder, names);
    counting_.join();
    if (folder != folder_ || names.size() != names_.size()) return ListedBytes(folder, names);
    return total_;
}

}  // namespace skorvane::batch
