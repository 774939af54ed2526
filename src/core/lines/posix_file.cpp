/*
 * Writes a whole byte range at a fixed file offset, calling pwrite until every byte is written.
 */
#include "core/lines/posix_file.h"

#include <cerrno>

namespace skorvane {

bool WriteAll(int fd, std::string_view bytes, off_t at) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (put < 0) {
            // A signal interrupted the call before anything was written, so the same chunk is
            // retried.
            if (errno == EINTR) continue;
            return false;
        }
        // Zero bytes written means no progress, so returning false keeps the loop from spinning
        // forever.
        if (put == 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace skorvane
