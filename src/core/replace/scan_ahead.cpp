#include "core/replace/scan_ahead.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/address_space.h"

namespace skorvane {

namespace {

// Under a limit of address space, or of descriptors much below the usual, files held ahead
// could take from the run what it needs to save: it goes alone.
bool LimitsLeaveRoom() {
    rlimit descriptors{};
    if (!AddressSpaceUnlimited()) return false;
    return ::getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur >= 256;
}

}  // namespace

ScanThreadCount ScanThreads() {
    if (!LimitsLeaveRoom()) return {};
    if (const char* set = std::getenv("SKORVANE_SCAN_THREADS")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(set, &end, 10);
        if (end != set && *end == '\0') return {std::min<std::size_t>(n, 64), true};
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return {cores > 1 ? std::min<std::size_t>(cores - 1, 8) : 0, false};
}

bool ScanPace::BoundByProcessor() const {
    // Slower than this, a file's scan costs far more than handing it to another thread.
    constexpr double kBytesPerSecond = 256e6;
    constexpr auto kLeast = std::chrono::milliseconds(2);  // of scanning, to tell by
    if (files_ < 4 || took_ < kLeast) return false;
    return static_cast<double>(bytes_) <
           kBytesPerSecond * std::chrono::duration<double>(took_).count();
}

}  // namespace skorvane
