#include "core/disk/file_lease.h"

#include <fcntl.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace skorvane {
namespace {

// The descriptors holding read leases, for the signal handler: -1 marks a free slot. More
// leases than this at once (more than two batches of files) are only not given up early.
constexpr int kSlots = 1024;
std::atomic<int> leasedFds[kSlots];
std::atomic<int> slotsInUse{0};  // no slot at or above this was ever taken
std::atomic<unsigned> nextSlot{0};
std::once_flag slotsCleared;

// A lease break is announced with SIGIO (which would end the process by default). Every
// read lease whose break is pending is given up here and then, so the program that opens
// the file goes on at once; the save sees the lease gone and refuses. Only fcntl and
// atomics: both may be used in a signal handler.
void GiveUpBrokenLeases(int) {
#ifdef F_GETLEASE
    const int savedErrno = errno;
    const int inUse = slotsInUse.load(std::memory_order_acquire);
    for (int i = 0; i < inUse; ++i) {
        const int fd = leasedFds[i].load(std::memory_order_acquire);
        if (fd >= 0 && ::fcntl(fd, F_GETLEASE) == F_UNLCK) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    errno = savedErrno;
#endif
}

// Where the program has a SIGIO handler of its own, it is left in place; leases are then
// given up only when the system breaks them after its timeout, as before.
void HandleLeaseBreaks() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (::sigaction(SIGIO, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
        struct sigaction handler {};
        handler.sa_handler = GiveUpBrokenLeases;
        handler.sa_flags = SA_RESTART;
        ::sigemptyset(&handler.sa_mask);
        ::sigaction(SIGIO, &handler, nullptr);
    });
}

int WatchLease(int fd) {
    std::call_once(slotsCleared, [] {
        for (auto& slot : leasedFds) slot.store(-1, std::memory_order_relaxed);
    });
    for (int tries = 0; tries < kSlots; ++tries) {
        const int i = static_cast<int>(nextSlot.fetch_add(1, std::memory_order_relaxed) % kSlots);
        int expected = -1;
        if (!leasedFds[i].compare_exchange_strong(expected, fd, std::memory_order_acq_rel)) {
            continue;
        }
        for (int inUse = slotsInUse.load(); inUse <= i;) {
            if (slotsInUse.compare_exchange_weak(inUse, i + 1)) break;
        }
        return i;
    }
    return -1;
}

LeaseResult Take(int fd, int type) {
#ifdef F_SETLEASE
    if (::fcntl(fd, F_SETLEASE, type) == 0) return LeaseResult::kTaken;
    return errno == EAGAIN ? LeaseResult::kOthersOpen : LeaseResult::kNone;
#else
    (void)fd, (void)type;
    return LeaseResult::kNone;
#endif
}

}  // namespace

LeaseResult TakeReadLease(int fd, int& slot) {
    slot = -1;
#ifdef F_SETLEASE
    HandleLeaseBreaks();
    // Watched before it is taken, so that no break can come unwatched.
    slot = WatchLease(fd);
    const LeaseResult result = Take(fd, F_RDLCK);
    if (result != LeaseResult::kTaken) ForgetReadLease(slot);
    return result;
#else
    (void)fd;
    return LeaseResult::kNone;
#endif
}

void ForgetReadLease(int& slot) noexcept {
    if (slot >= 0) leasedFds[slot].store(-1, std::memory_order_release);
    slot = -1;
}

LeaseResult TakeWriteLease(int fd) {
#ifdef F_SETLEASE
    HandleLeaseBreaks();  // a break waits for the write to end: the signal must do no harm
    return Take(fd, F_WRLCK);
#else
    (void)fd;
    return LeaseResult::kNone;
#endif
}

void GiveUpLease(int fd) noexcept {
#ifdef F_SETLEASE
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
#else
    (void)fd;
#endif
}

bool HoldsReadLease(int fd) {
#ifdef F_GETLEASE
    return ::fcntl(fd, F_GETLEASE) == F_RDLCK;
#else
    (void)fd;
    return false;
#endif
}

}  // namespace skorvane
