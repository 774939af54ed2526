/*
 * Repeats write and pwritev until every byte is taken, retrying on EINTR and reporting a write of
 * zero bytes as EIO. WriteAllAt uses up the caller's iovec list in place, so a short write resumes
 * from the exact byte where it stopped.
 */
#include "core/disk/write_all.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace skorvane {
namespace {

// The errno of a write that returned `put` (< 1).
int FailureOf(ssize_t put) {
    return put == 0 ? EIO : errno;
}

}  // namespace

int WriteAll(int fd, const void* data, std::size_t size) noexcept {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, next, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return FailureOf(put);
        next += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

int WriteAllAt(int fd, std::vector<iovec>& parts, off_t& at) noexcept {
    std::size_t first = 0;
    while (first < parts.size()) {
        if (parts[first].iov_len == 0) {
            ++first;
            continue;
        }
        // pwritev takes at most IOV_MAX buffers, so a longer list goes out over several calls.
        const int count = static_cast<int>(std::min<std::size_t>(parts.size() - first, IOV_MAX));
        const ssize_t put = ::pwritev(fd, parts.data() + first, count, at);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return FailureOf(put);
        at += put;
        // With parts of 3 and 5 bytes and put = 4, the first part is used up and the second keeps
        // its last 4 bytes.
        for (auto left = static_cast<std::size_t>(put); left > 0;) {
            iovec& part = parts[first];
            const std::size_t used = std::min(left, part.iov_len);
            part.iov_base = static_cast<char*>(part.iov_base) + used;
            part.iov_len -= used;
            left -= used;
            if (part.iov_len == 0) ++first;
        }
    }
    return 0;
}

}  // namespace skorvane
