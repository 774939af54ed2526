/*
 * Ignores SIGXFSZ once per process, only while its action is still the default.
 */
#include "core/disk/file_size_limit.h"

#include <signal.h>

#include <mutex>

namespace skorvane {

void LetFileSizeLimitFailWrites() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        // If the query fails, the signal is left untouched.
        if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
            ::signal(SIGXFSZ, SIG_IGN);
        }
    });
}

}  // namespace skorvane
