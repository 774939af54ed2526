#include "core/lines/loaded_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <new>
#include <stdexcept>

#include "core/errors.h"

namespace skorvane {
namespace {

// A lease break is announced with SIGIO, which would end the process by default. The
// saves ask the lease's state themselves, so the signal only needs to do no harm.
void MakeLeaseBreakSignalHarmless() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (::sigaction(SIGIO, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
        struct sigaction quiet {};
        quiet.sa_handler = [](int) {};
        quiet.sa_flags = SA_RESTART;
        ::sigemptyset(&quiet.sa_mask);
        ::sigaction(SIGIO, &quiet, nullptr);
    });
}

enum class Lease { kTaken, kNone, kWriterPresent };

// A read lease can be had only while no program has the file open for writing, and only
// by its owner (or with CAP_LEASE), on file systems that offer leases.
Lease TakeReadLease(int fd) {
#ifdef F_SETLEASE
    MakeLeaseBreakSignalHarmless();
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Lease::kTaken;
    return errno == EAGAIN ? Lease::kWriterPresent : Lease::kNone;
#else
    (void)fd;
    return Lease::kNone;
#endif
}

// Reads the size the file had when opened. Where a read delivers less than asked, reads on
// until the end of the file, wherever that is now.
void ReadToEnd(int fd, ByteBuffer& bytes, std::size_t size) {
    bytes = ByteBuffer(size);
    std::size_t total = 0;
    bool readOn = size == 0;
    for (;;) {
        if (total == bytes.size()) {
            if (!readOn) break;
            bytes.Grow(total + 65536);
        }
        const ssize_t got = ::read(fd, bytes.data() + total, bytes.size() - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EReadError(kStreamRead);
        }
        if (got == 0) break;
        if (static_cast<std::size_t>(got) < bytes.size() - total) readOn = true;
        total += static_cast<std::size_t>(got);
    }
    bytes.Truncate(total);
}

ByteBuffer ReadAll(int fd, const struct stat& st) {
    ByteBuffer bytes;
    try {
        ReadToEnd(fd, bytes, static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        throw EInvalidOperation(kTooLarge);
    } catch (const std::length_error&) {
        throw EInvalidOperation(kTooLarge);
    }
    return bytes;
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
#ifdef F_GETLEASE
    if (leased_ && ::fcntl(read_.get(), F_GETLEASE) != F_RDLCK) return false;
#endif
    struct stat now {};
    return ::fstatat(FolderFd(), Name(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(now.st_mode) &&
           StampOf(now) == stamp_;
}

void LoadedFile::ReleaseLease() noexcept {
#ifdef F_SETLEASE
    if (leased_ && read_.valid()) ::fcntl(read_.get(), F_SETLEASE, F_UNLCK);
#endif
    leased_ = false;
}

LoadedText LoadFile(FolderEntry entry, const std::string& path) {
    const auto cannotOpen = [&] { return EFOpenError(FormatMessage(kCannotOpen, path)); };
    if (!entry.folder) throw cannotOpen();
    // The name itself first; only a link (ELOOP with O_NOFOLLOW) needs following.
    Fd fd(::openat(entry.folder->get(), entry.name.c_str(), kReadFlags | O_NOFOLLOW));
    if (!fd.valid() && errno == ELOOP) {
        if (!FollowLinks(entry)) throw cannotOpen();
        fd = Fd(::openat(entry.folder->get(), entry.name.c_str(), kReadFlags | O_NOFOLLOW));
    }
    LoadedText loaded;
    LoadedFile& file = loaded.file;
    if (!fd.valid() || ::fstat(fd.get(), &file.status_) != 0 || !S_ISREG(file.status_.st_mode)) {
        throw cannotOpen();
    }
    const Lease lease = TakeReadLease(fd.get());
    if (lease == Lease::kWriterPresent) throw cannotOpen();
    file.leased_ = lease == Lease::kTaken;
    file.read_ = std::move(fd);
    file.path_ = path;
    file.entry_ = std::move(entry);
    file.stamp_ = StampOf(file.status_);
    loaded.bytes = ReadAll(file.read_.get(), file.status_);
    return loaded;
}

LoadedText LoadFile(const std::string& path) {
    return LoadFile(EntryOfPath(path), path);
}

ByteBuffer ReadWholeFile(const std::string& path) {
    Fd fd(::open(path.c_str(), kReadFlags));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw EFOpenError(FormatMessage(kCannotOpen, path));
    }
    return ReadAll(fd.get(), st);
}

}  // namespace skorvane
