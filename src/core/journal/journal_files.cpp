/*
 * Low-level file operations for the journal, each reached through an open descriptor rather than a
 * path: opening regular files, new files and folders without following links, reading or copying
 * whole contents, listing a folder, removing a tree and summing disk use. Entries feeds both
 * RemoveTree and BytesOnDisk. RemoveTree recurses through descriptors, with one open per level.
 */
#include "core/journal/journal_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "core/disk/write_all.h"
#include "core/errors.h"

namespace skorvane::journal_files {

Fd OpenRegular(int folder, const std::string& name, int flags) {
    Fd fd(::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
        errno = EINVAL;
        return Fd();
    }
    return fd;
}

Fd CreateExclusive(int folder, const std::string& name) {
    return Fd(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

Fd OpenFolder(int folder, const std::string& name) {
    return Fd(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

ByteBuffer ReadAll(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EReadError(kStreamRead, errno);
    return WithinMemory([&] {
        // The fstat size is only a first guess. Whenever the buffer is full it grows by 64 KiB, so
        // a file that grew is read until pread returns 0, and Truncate drops the unused tail.
        ByteBuffer bytes(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        for (;;) {
            if (done == bytes.size()) bytes.Grow(bytes.size() + (1 << 16));
            const ssize_t n =
                ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw EReadError(kStreamRead, errno);
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.Truncate(done);
        return bytes;
    });
}

bool CopyContent(int from, int to) {
    off_t in = 0;
    for (;;) {
        // The kernel copies up to 1 GiB a call and advances `in`. On the errors that mean no
        // kernel copy between these two, the loop below resumes at `in`, after what was already
        // copied.
        const ssize_t n = ::copy_file_range(from, &in, to, nullptr, 1 << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return false;
        }
        break;  // no kernel copy between these two: by hand
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, in);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (const int error = WriteAll(to, buffer, static_cast<std::size_t>(n))) {
            errno = error;
            return false;
        }
        in += n;
    }
}

std::vector<std::string> Entries(int folder) {
    std::vector<std::string> names;
    const auto take = [&](const char* name) {
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
    };
#ifdef __linux__
    // Read from the descriptor itself: no second descriptor is needed, so that a run's folder
    // can still be removed when the process has no descriptor to spare.
    if (::lseek(folder, 0, SEEK_SET) != 0) return names;
    alignas(8) char buffer[1 << 14];
    for (;;) {
        // getdents64 reads on from the descriptor's position, which is why it is rewound first;
        // otherwise a second listing of the same descriptor would come back empty.
        const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got < 0 && errno == ENOMEM) throw std::bad_alloc();
        if (got <= 0) break;
        for (long at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            take(e->d_name);
            at += e->d_reclen;
        }
    }
#else
    // fdopendir takes the descriptor over and closedir closes it, so a duplicate is handed on and
    // the caller's folder stays open.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) take(e->d_name);
    ::closedir(dir);
#endif
    return names;
}

bool RemoveTree(int folder, const std::string& name, const std::function<bool()>& stop) {
    const Fd inner = OpenFolder(folder, name);
    if (!inner.valid()) {  // a link, a file: removed as it is, never followed
        if (::unlinkat(folder, name.c_str(), 0) != 0)
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        return true;
    }
    for (const std::string& entry : Entries(inner.get())) {
        if (stop && stop()) return false;
        // Each entry is first unlinked as a file. Only when that fails as it does for a folder
        // (EISDIR on Linux, EPERM as POSIX allows) is it removed as a tree; other failures pass
        // over it.
        if (::unlinkat(inner.get(), entry.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM)) {
            if (!RemoveTree(inner.get(), entry, stop)) return false;
        }
    }
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    return true;
}

std::uint64_t BytesOnDisk(int folder) {
    std::uint64_t bytes = 0;
    for (const std::string& name : Entries(folder)) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // st_blocks counts 512-byte units, so this is the space allocated rather than the
            // length. Only the direct entries count, a subfolder by its own inode alone.
            bytes += std::uint64_t(st.st_blocks) * 512;
        }
    }
    return bytes;
}

}  // namespace skorvane::journal_files
