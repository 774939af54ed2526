#include "core/replace/scan_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace skorvane {

std::size_t ScanThreads() {
    if (const char* set = std::getenv("SKORVANE_SCAN_THREADS")) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(set, &end, 10);
        if (end != set && *end == '\0') return std::min<std::size_t>(n, 64);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? std::min<std::size_t>(cores - 1, 8) : 0;
}

}  // namespace skorvane
