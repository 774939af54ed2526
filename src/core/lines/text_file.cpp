#include "core/lines/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/lines/posix_file.h"

namespace skorvane {
namespace {

FileStamp StampOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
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

void NoteFolder(const std::string& folder, SaveBatch* batch) {
    if (batch) {
        batch->AddFolder(folder);
    } else {
        SyncFolder(folder);
    }
}

// Starts writing the file's pages to disk without waiting, where the system offers that.
void StartWriteBack(int fd) {
#ifdef __linux__
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// The file that the path names, with every symbolic link resolved. A path that names
// nothing (yet) is returned as it stands.
std::string ResolveLinks(const std::string& path, struct stat& st, bool& exists) {
    exists = ::lstat(path.c_str(), &st) == 0;
    if (!exists || !S_ISLNK(st.st_mode)) return path;
    const std::string target = RealPath(path);
    exists = ::stat(target.c_str(), &st) == 0;
    return target;
}

#ifdef __linux__
// Extended attributes (ACLs, security labels) of the old file onto the new one, best-effort.
void CopyExtendedAttributes(const std::string& from, int toFd) {
    const ssize_t listSize = ::listxattr(from.c_str(), nullptr, 0);
    if (listSize <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
    if (got <= 0) return;
    std::vector<char> value;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got);) {
        const char* name = names.data() + i;
        i += std::char_traits<char>::length(name) + 1;
        const ssize_t size = ::getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (read >= 0) ::fsetxattr(toFd, name, value.data(), static_cast<std::size_t>(read), 0);
    }
}
#else
void CopyExtendedAttributes(const std::string&, int) {}
#endif

// A new file where none was: created exclusively, never through a link.
void CreateNewFile(const std::string& path, std::string_view bytes, SaveBatch* batch) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) throw EFCreateError(FormatMessage(kCannotCreate, path));
    const bool written = WriteAll(fd.get(), bytes, 0) && ::fsync(fd.get()) == 0;
    if (!fd.Close() || !written) {
        ::unlink(path.c_str());
        throw EWriteError(kStreamWrite);
    }
    NoteFolder(FolderOf(path), batch);
}

// Renaming a new file over the old one keeps what the user has only where the old file has
// no other names, its folder can take the new file, and the folder's sticky bit allows it.
bool RenameKeepsFile(const std::string& target, const struct stat& st) {
    if (st.st_nlink > 1) return false;
    const std::string folder = FolderOf(target);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
    struct stat folderSt {};
    if (::stat(folder.c_str(), &folderSt) != 0) return false;
    const uid_t me = ::geteuid();
    if ((folderSt.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && folderSt.st_uid != me) {
        return false;
    }
    return true;
}

// Writes a hidden new file beside the target, gives it the target's owner, mode and
// attributes, syncs it and renames it over the target. Returns false, having removed the
// new file and touched nothing, where no new file could be made, the owner or mode could
// not be kept or the rename was refused: the caller then writes in place.
bool ReplaceByRename(const std::string& path, const std::string& target, const struct stat& st,
                     std::string_view bytes, SaveBatch* batch) {
    const std::string folder = FolderOf(target);
    // The name's start tells whose new file it is; cut so that a long name still fits.
    constexpr std::size_t kNameStart = 96;
    std::string temp = folder + "/." + NameOf(target).substr(0, kNameStart) + ".skorvane-XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid()) return false;  // no new file here (no inode left, say): write in place
    struct Remover {
        const std::string& name;
        bool armed = true;
        ~Remover() {
            if (armed) ::unlink(name.c_str());
        }
    } remover{temp};

    if (!WriteAll(fd.get(), bytes, 0)) throw EWriteError(kStreamWrite);
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
        return false;
    }
    if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return false;
    CopyExtendedAttributes(target, fd.get());
    if (batch) {
        StartWriteBack(fd.get());
        batch->Add(fd.Release(), temp, target, path, StampOf(st));
        remover.armed = false;
        return true;
    }
    if (::fsync(fd.get()) != 0) throw EWriteError(kStreamWrite);
    if (!fd.Close()) throw EWriteError(kStreamWrite);
    if (::rename(temp.c_str(), target.c_str()) != 0) return false;
    remover.armed = false;
    NoteFolder(folder, batch);
    return true;
}

// Overwrites the file itself, for files whose identity must stay (other hard links, a
// folder that cannot take a new file, an owner that cannot be given to a new file). The
// space is reserved first, so that a full disk is found before any byte is overwritten.
void OverwriteInPlace(const std::string& path, const std::string& target, const struct stat& st,
                      std::string_view bytes) {
    Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) throw EFCreateError(FormatMessage(kCannotCreate, path));
    const auto size = static_cast<off_t>(bytes.size());
    if (size > st.st_size) {
        const int rc = ::posix_fallocate(fd.get(), 0, size);
        if (rc != 0 && rc != EINVAL && rc != EOPNOTSUPP) throw EWriteError(kStreamWrite);
    }
    if (!WriteAll(fd.get(), bytes, 0) || ::ftruncate(fd.get(), size) != 0 ||
        ::fsync(fd.get()) != 0 || !fd.Close()) {
        throw EWriteError(kStreamWrite);
    }
}

}  // namespace

LoadedBytes ReadWholeFile(const std::string& path) {
    // Non-blocking, so that a pipe or device put in a file's place cannot hang the run.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw EFOpenError(FormatMessage(kCannotOpen, path));
    }
    LoadedBytes loaded;
    loaded.stamp = StampOf(st);
    try {
        ReadToEnd(fd.get(), loaded.bytes, static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        throw EInvalidOperation(kTooLarge);
    } catch (const std::length_error&) {
        throw EInvalidOperation(kTooLarge);
    }
    return loaded;
}

void WriteTextFile(const std::string& path, std::string_view bytes,
                   const std::optional<FileStamp>& unchangedSince, SaveBatch* batch) {
    struct stat st {};
    bool exists = false;
    const std::string target = ResolveLinks(path, st, exists);
    if (!exists) {
        if (errno != ENOENT) throw EFCreateError(FormatMessage(kCannotCreate, path));
        CreateNewFile(target, bytes, batch);
        return;
    }
    // A file without any write bit counts as read-only also for root, who passes access().
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
        throw EFCreateError(FormatMessage(kCannotCreate, path));
    }
    if (unchangedSince && *unchangedSince == StampOf(st)) return;
    if (RenameKeepsFile(target, st) && ReplaceByRename(path, target, st, bytes, batch)) return;
    OverwriteInPlace(path, target, st, bytes);
}

}  // namespace skorvane
