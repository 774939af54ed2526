#include "core/disk/loaded_file.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/disk/file_lease.h"
#include "core/errors.h"

namespace skorvane {
namespace {

// Forks of this process so far. A child made by fork() holds this process's descriptors
// until it closes them, and with them their leases; a child of posix_spawn (vfork) has
// dropped them by exec before this process goes on.
std::atomic<unsigned> forks{0};

void CountForks() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::pthread_atfork(
            nullptr, [] { forks.fetch_add(1, std::memory_order_relaxed); }, nullptr);
    });
}

// Reads the size the file had when opened. Where a read delivers less than asked, reads on
// until the end of the file, wherever that is now.
// The first read asks only for what the page cache holds, where the system can tell: a
// file not (wholly) there is `cold`, so that the run can have the next files read ahead.
ssize_t FirstRead(int fd, char* into, std::size_t size, bool& cold) {
#ifdef RWF_NOWAIT
    iovec part{into, size};
    const ssize_t got = ::preadv2(fd, &part, 1, -1, RWF_NOWAIT);  // at the file's offset
    if (got >= 0 || errno == EAGAIN) {
        cold = got < 0 || static_cast<std::size_t>(got) < size;
        return got < 0 ? 0 : got;
    }
#endif
    cold = false;
    return 0;
}

// Whether the file ends where the reads have reached: a small read past the end, into a
// buffer of its own, so that a file that did not grow needs no larger buffer. What it read
// where the file did grow is kept in `more`.
bool AtEnd(int fd, std::string& more) {
    char probe[4096];
    for (;;) {
        const ssize_t got = ::read(fd, probe, sizeof probe);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw EReadError(kStreamRead, errno);
        more.assign(probe, static_cast<std::size_t>(got));
        return got == 0;
    }
}

void ReadToEnd(int fd, ByteBuffer& bytes, std::size_t size, bool& cold) {
    bytes = ByteBuffer(size);
    std::size_t total =
        size > 0 ? static_cast<std::size_t>(FirstRead(fd, bytes.data(), size, cold)) : 0;
    bool readOn = size == 0;
    for (;;) {
        if (total == bytes.size()) {
            if (!readOn) break;
            std::string more;
            if (AtEnd(fd, more)) break;
            bytes.Grow(total + std::max<std::size_t>(total / 2, 65536));
            std::memcpy(bytes.data() + total, more.data(), more.size());
            total += more.size();
            continue;
        }
        const ssize_t got = ::read(fd, bytes.data() + total, bytes.size() - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EReadError(kStreamRead, errno);
        }
        if (got == 0) break;
        // A read may deliver less than asked (at most 2 GiB at once, or a file that shrank):
        // whether the file ends there is known only from a read past it.
        if (static_cast<std::size_t>(got) < bytes.size() - total) readOn = true;
        total += static_cast<std::size_t>(got);
    }
    bytes.Truncate(total);
}

ByteBuffer ReadAll(int fd, const struct stat& st, bool& cold) {
    ByteBuffer bytes;
    WithinMemory([&] { ReadToEnd(fd, bytes, static_cast<std::size_t>(st.st_size), cold); });
    return bytes;
}

#ifdef STATX_ATTR_IMMUTABLE
void CopyStatx(const struct statx& from, struct stat& to) {
    to = {};
    to.st_dev = makedev(from.stx_dev_major, from.stx_dev_minor);
    to.st_ino = from.stx_ino;
    to.st_mode = from.stx_mode;
    to.st_nlink = from.stx_nlink;
    to.st_uid = from.stx_uid;
    to.st_gid = from.stx_gid;
    to.st_rdev = makedev(from.stx_rdev_major, from.stx_rdev_minor);
    to.st_size = static_cast<off_t>(from.stx_size);
    to.st_blksize = static_cast<blksize_t>(from.stx_blksize);
    to.st_blocks = static_cast<blkcnt_t>(from.stx_blocks);
    to.st_atim = {from.stx_atime.tv_sec, from.stx_atime.tv_nsec};
    to.st_mtim = {from.stx_mtime.tv_sec, from.stx_mtime.tv_nsec};
    to.st_ctim = {from.stx_ctime.tv_sec, from.stx_ctime.tv_nsec};
}
#endif

// The status of the open file and, where statx tells it in the same call, whether the file
// is immutable (which the save's check for write access needs).
bool StatusOf(int fd, struct stat& st, std::optional<bool>& immutable) {
#ifdef STATX_ATTR_IMMUTABLE
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0 &&
        (sx.stx_mask & STATX_BASIC_STATS) == STATX_BASIC_STATS) {
        CopyStatx(sx, st);
        if (sx.stx_attributes_mask & STATX_ATTR_IMMUTABLE) {
            immutable = (sx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
        }
        return true;
    }
#endif
    immutable.reset();
    return ::fstat(fd, &st) == 0;
}

// The errno of a failed open or status, or what a read of a folder answers (EISDIR); 0 for
// another kind of file that is no text file, where no call failed.
int WhyNotRegular(bool failed, const struct stat& st) {
    if (failed) return errno;
    return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

// Non-blocking, so that a pipe or device put in a file's place cannot hang the run.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

FileStamp StampOf(const struct stat& st) {
    return {
        static_cast<std::uint64_t>(st.st_dev),         static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::int64_t>(st.st_size),         static_cast<std::int64_t>(st.st_mtim.tv_sec),
        static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
        static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

bool LoadedFile::StillAsLoaded() const {
    return Matches(FolderFd(), Name(), true);
}

bool LoadedFile::StillAsLoadedAt(int folder, const char* name) const {
    return Matches(folder, name, false);
}

bool LoadedFile::Matches(int folder, const char* name, bool changeTimeCounts) const {
    if (leased_ && !HoldsReadLease(read_.get())) return false;
    struct stat now {};
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode)) {
        return false;
    }
    FileStamp stamp = StampOf(now);
    if (!changeTimeCounts) {
        stamp.changedSeconds = stamp_.changedSeconds;
        stamp.changedNanoseconds = stamp_.changedNanoseconds;
    }
    return stamp == stamp_;
}

LoadedFile& LoadedFile::operator=(LoadedFile&& other) noexcept {
    if (this == &other) return *this;
    ReleaseLeaseForClose();
    path_ = std::move(other.path_);
    entry_ = std::move(other.entry_);
    status_ = other.status_;
    stamp_ = other.stamp_;
    read_ = std::move(other.read_);
    immutable_ = other.immutable_;
    leased_ = std::exchange(other.leased_, false);
    leaseSlot_ = std::exchange(other.leaseSlot_, -1);
    cold_ = other.cold_;
    forksAtLease_ = other.forksAtLease_;
    return *this;
}

void LoadedFile::ReleaseLeaseForClose() noexcept {
    ForgetReadLease(leaseSlot_);
    if (leased_ && forks.load(std::memory_order_relaxed) == forksAtLease_) {
        leased_ = false;  // closing the descriptor, the only one, ends the lease
        return;
    }
    ReleaseLease();
}

Fd LoadedFile::TakeDescriptor() noexcept {
    ReleaseLeaseForClose();
    return std::move(read_);
}

void LoadedFile::ReleaseLease() noexcept {
    ForgetReadLease(leaseSlot_);
    if (leased_ && read_.valid()) GiveUpLease(read_.get());
    leased_ = false;
}

LoadedFile OpenFile(FolderEntry entry, const std::string& path, Lease lease) {
    const auto cannotOpen = [&](int error) {
        return EFOpenError(FormatMessage(kCannotOpen, path), error);
    };
    if (!entry.folder) throw cannotOpen(errno);
    // The name itself first; only a link (ELOOP with O_NOFOLLOW) needs following.
    Fd fd(::openat(entry.folder->get(), entry.name.c_str(), kReadFlags | O_NOFOLLOW));
    if (!fd.valid() && errno == ELOOP) {
        if (!FollowLinks(entry)) throw cannotOpen(errno);
        fd = Fd(::openat(entry.folder->get(), entry.name.c_str(), kReadFlags | O_NOFOLLOW));
    }
    LoadedFile file;
    const bool failed = !fd.valid() || !StatusOf(fd.get(), file.status_, file.immutable_);
    if (failed || !S_ISREG(file.status_.st_mode)) {
        throw cannotOpen(WhyNotRegular(failed, file.status_));
    }
    if (lease == Lease::kTake) {
        CountForks();
        const unsigned forksBefore = forks.load(std::memory_order_relaxed);
        const LeaseResult taken = TakeReadLease(fd.get(), file.leaseSlot_);
        if (taken == LeaseResult::kOthersOpen) throw cannotOpen(0);  // in use, no call failed
        file.leased_ = taken == LeaseResult::kTaken;
        file.forksAtLease_ = forksBefore;
    }
    file.read_ = std::move(fd);
    file.path_ = path;
    file.entry_ = std::move(entry);
    file.stamp_ = StampOf(file.status_);
    return file;
}

LoadedText LoadFile(FolderEntry entry, const std::string& path, Lease lease) {
    LoadedText loaded;
    loaded.file = OpenFile(std::move(entry), path, lease);
    LoadedFile& file = loaded.file;
    loaded.bytes = ReadAll(file.read_.get(), file.status_, file.cold_);
    return loaded;
}

LoadedText LoadFile(const std::string& path) {
    return LoadFile(EntryOfPath(path), path);
}

ByteBuffer ReadAgain(const LoadedFile& file) {
    if (::lseek(file.ReadFd(), 0, SEEK_SET) != 0) throw EReadError(kStreamRead, errno);
    bool cold = false;
    return ReadAll(file.ReadFd(), file.Status(), cold);
}

ByteBuffer ReadWholeFile(const std::string& path) {
    // Blocking, and any kind of file but a folder: the caller named it, and a pipe, a
    // process substitution or /dev/null are texts too.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    const bool failed = !fd.valid() || ::fstat(fd.get(), &st) != 0;
    if (failed || S_ISDIR(st.st_mode)) {
        throw EFOpenError(FormatMessage(kCannotOpen, path), WhyNotRegular(failed, st));
    }
    if (!S_ISREG(st.st_mode)) st.st_size = 0;  // read to its end, however long
    bool cold = false;
    return ReadAll(fd.get(), st, cold);
}

}  // namespace skorvane
