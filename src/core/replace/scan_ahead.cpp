#include "core/replace/scan_ahead.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace skorvane {

namespace {

// Under a limit of address space, or of descriptors much below the usual, files held ahead
// could take from the run what it needs to save: it goes alone.
bool LimitsLeaveRoom() {
    rlimit space{}, descriptors{};
    if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY) return false;
    return ::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur >= 256;
}

}  // namespace

std::size_t ScanThreads() {
    if (!LimitsLeaveRoom()) return 0;
    if (const char* set = std::getenv("SKORVANE_SCAN_THREADS")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(set, &end, 10);
        if (end != set && *end == '\0') return std::min<std::size_t>(n, 64);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? std::min<std::size_t>(cores - 1, 8) : 0;
}

}  // namespace skorvane
