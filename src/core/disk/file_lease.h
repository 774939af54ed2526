#pragma once
// Leases on files a run has open. A read lease tells when another program opens the file
// for writing; it is given up the moment that happens (in the signal that announces it), so
// that the other program never waits for the run, and the file's save is then refused. A
// write lease keeps every other open of the file waiting while an in-place write is under
// way, so that no one sees or cuts into a half-written text.

namespace skorvane {

enum class LeaseResult {
    kTaken,
    kNone,        // the system gives this process no lease on the file (not its owner, ...)
    kOthersOpen,  // the file is open elsewhere in a way that the lease cannot allow
};

// A read lease: fails with kOthersOpen while the file is open for writing anywhere.
// `slot` names its place among the leases given up on a break (-1: none was free).
LeaseResult TakeReadLease(int fd, int& slot);
// Before the descriptor is closed or its lease given up: it leaves the leases watched.
void ForgetReadLease(int& slot) noexcept;

// A write lease: fails with kOthersOpen while any other descriptor of the file is open.
LeaseResult TakeWriteLease(int fd);

// Gives up whatever lease the descriptor holds.
void GiveUpLease(int fd) noexcept;

// Whether the descriptor still holds its read lease: false once another program has opened
// the file for writing.
bool HoldsReadLease(int fd);

}  // namespace skorvane
