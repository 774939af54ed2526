/*
 * True only where getrlimit succeeds and the soft limit is infinite.
 */
#include "core/address_space.h"

#include <sys/resource.h>

namespace skorvane {

bool AddressSpaceUnlimited() {
    rlimit space{};
    return ::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur == RLIM_INFINITY;
}

}  // namespace skorvane
