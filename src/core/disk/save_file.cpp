#include "core/disk/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "core/disk/file_lease.h"
#include "core/disk/write_all.h"
#include "core/errors.h"

namespace skorvane {
namespace {

// `error`: the errno of the system call that failed, 0 where none did.
EFCreateError CannotCreate(const std::string& path, int error = 0) {
    return EFCreateError(FormatMessage(kCannotCreate, path), error);
}

bool OutOfSpace(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// Writes the runs of `text` from offset 0 in groups of at most IOV_MAX runs, joining runs
// that lie side by side in memory. 0, or the errno of the write that failed.
int WriteText(int fd, const TextSource& text) {
    std::vector<iovec> group;
    off_t at = 0;
    int error = 0;
    auto writeGroup = [&] {
        error = WriteAllAt(fd, group, at);
        group.clear();
    };
    text.ForEachRun([&](std::string_view run) {
        if (error != 0 || run.empty()) return;
        if (!group.empty()) {
            iovec& last = group.back();
            if (static_cast<const char*>(last.iov_base) + last.iov_len == run.data()) {
                last.iov_len += run.size();
                return;
            }
        }
        if (group.size() == IOV_MAX) writeGroup();
        group.push_back({const_cast<char*>(run.data()), run.size()});
    });
    if (error == 0) writeGroup();
    return error;
}

// Where a new text is this large, its write-back starts as soon as it is written, so the
// disk is busy while the run goes on; a smaller one is left to the batch's sync, which
// writes it from the batch's thread.
constexpr std::size_t kEarlyWriteBack = 1 << 20;

// Starts writing the file's pages to disk without waiting, where the system offers that.
void StartWriteBack(int fd) {
#ifdef __linux__
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

#ifdef __linux__
// Extended attributes (ACLs, security labels) of the old file onto the new one, best-effort.
void CopyExtendedAttributes(int fromFd, int toFd) {
    const ssize_t listSize = ::flistxattr(fromFd, nullptr, 0);
    if (listSize <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = ::flistxattr(fromFd, names.data(), names.size());
    if (got <= 0) return;
    std::vector<char> value;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got);) {
        const char* name = names.data() + i;
        i += std::char_traits<char>::length(name) + 1;
        const ssize_t size = ::fgetxattr(fromFd, name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = ::fgetxattr(fromFd, name, value.data(), value.size());
        if (read >= 0) ::fsetxattr(toFd, name, value.data(), static_cast<std::size_t>(read), 0);
    }
}
// The inode flags a user sets with chattr (synchronous writes, no access times, no dump,
// compression) onto the new file, where its file system takes them.
void CopyInodeFlags(int fromFd, int toFd) {
    constexpr int kUserFlags = FS_SYNC_FL | FS_NOATIME_FL | FS_NODUMP_FL | FS_COMPR_FL |
                               FS_NOCOMP_FL | FS_SECRM_FL | FS_UNRM_FL | FS_NOTAIL_FL;
    int old = 0, now = 0;
    if (::ioctl(fromFd, FS_IOC_GETFLAGS, &old) != 0 || (old & kUserFlags) == 0) return;
    if (::ioctl(toFd, FS_IOC_GETFLAGS, &now) != 0) return;
    const int wanted = now | (old & kUserFlags);
    if (wanted != now) ::ioctl(toFd, FS_IOC_SETFLAGS, &wanted);
}
#else
void CopyExtendedAttributes(int, int) {}
void CopyInodeFlags(int, int) {}
#endif

// The new text in a new file beside the old one. Where the disk is full while other new
// files wait in the batch, the batch is finished first (their old files' space comes free)
// and the file is written once more.
NewFile WriteNewFile(const LoadedFile& file, const TextSource& text, SaveBatch& batch) {
    for (bool retried = false;; retried = true) {
        NewFile::Announce announce;
        if (SaveLog* log = batch.Log()) {
            announce = [log, &file](const std::string& hidden) {
                log->HiddenNameComing(file, hidden);
            };
        }
        NewFile content = NewFile::Create(file.Entry().folder, file.Entry().name,
                                          file.Status().st_mode & 0777, announce);
        if (!content.valid()) return content;
        const int error = WriteText(content.fd(), text);
        if (error == 0) return content;
        content.Discard();
        if (retried || !OutOfSpace(error) || !batch.HasPending()) {
            throw EWriteError(kStreamWrite, error);
        }
        batch.Flush();
    }
}

// Gives the new file the old one's owner, mode and attributes and hands it to the batch;
// the new file's identity. Nothing, having touched nothing, where no new file could be made
// or the owner or mode could not be kept: the caller then writes in place.
std::optional<FileIdentity> ReplaceByRename(LoadedFile& file, const TextSource& text,
                                            SaveBatch& batch) {
    NewFile content = WriteNewFile(file, text, batch);
    struct stat written {};
    if (!content.valid() || ::fstat(content.fd(), &written) != 0) return std::nullopt;
    const struct stat& st = file.Status();
    WriteAccess& access = batch.Access();
    const bool chown = st.st_uid != access.NewFileOwner() || st.st_gid != access.NewFileGroup(file);
    if (chown && ::fchown(content.fd(), st.st_uid, st.st_gid) != 0) return std::nullopt;
    // A change of owner clears the set-ID bits; a mode that the umask cut needs setting.
    if ((chown || access.NewFileMode(st.st_mode & 0777) != (st.st_mode & 07777)) &&
        ::fchmod(content.fd(), st.st_mode & 07777) != 0) {
        return std::nullopt;
    }
    CopyExtendedAttributes(file.ReadFd(), content.fd());
    CopyInodeFlags(file.ReadFd(), content.fd());
    if (text.Size() >= kEarlyWriteBack) StartWriteBack(content.fd());
    batch.Add(std::move(file), std::move(content));
    return StampOf(written).Identity();
}

// Reserves the space a longer text needs, so that a full disk is found before any byte is
// overwritten. Where the file system cannot reserve, only a text no longer than the old
// one may be written in place.
void ReserveSpace(const LoadedFile& file, int fd, off_t size) {
    if (size <= file.Status().st_size) return;
    const int rc = ::posix_fallocate(fd, 0, size);
    if (rc == EINVAL || rc == EOPNOTSUPP) throw CannotCreate(file.Path(), rc);
    if (rc != 0) throw EWriteError(kStreamWrite, rc);
}

// The kernel clears the set-user-ID and set-group-ID bits when a file is written by one
// who lacks the right to keep them; its owner may set them back.
void RestoreSetIdBits(int fd, const struct stat& before) {
    constexpr mode_t kSetId = S_ISUID | S_ISGID;
    struct stat now {};
    if ((before.st_mode & kSetId) == 0 || ::fstat(fd, &now) != 0) return;
    if ((now.st_mode & kSetId) != (before.st_mode & kSetId)) {
        ::fchmod(fd, before.st_mode & 07777);
    }
}

// Holds the file for an in-place write: every other open of it waits until the lease is
// given up, the whole text written and synced. Where the system gives no lease on the file
// at all (another user's file, a file system without leases), nothing can keep another
// program from opening it meanwhile; the identity check on the open descriptor is then all
// there is.
class WriteHold {
  public:
    WriteHold(int fd, const std::string& path) : fd_(fd) {
        const LeaseResult lease = TakeWriteLease(fd);
        if (lease == LeaseResult::kOthersOpen) throw CannotCreate(path);
        held_ = lease == LeaseResult::kTaken;
    }
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;
    ~WriteHold() { End(); }
    void End() noexcept {
        if (held_) GiveUpLease(fd_);
        held_ = false;
    }

  private:
    int fd_;
    bool held_ = false;
};

// Whether the open descriptor, and the name, are the file as it was loaded.
bool OpenedAsLoaded(const LoadedFile& file, int fd) {
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && StampOf(opened) == file.Stamp() &&
           ::fstatat(file.FolderFd(), file.Name(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           StampOf(named) == file.Stamp();
}

// Overwrites the file itself, for files whose identity must stay (other hard links, a
// folder that cannot take a new file, an owner that cannot be given to a new file).
void OverwriteInPlace(LoadedFile& file, const TextSource& text, SaveLog* log) {
    if (log) log->InPlaceComing(file, text);  // the old text kept, while its descriptor reads it
    // Our read descriptor is closed first: its lease would break on our own open, and a
    // write lease can be had only while no other descriptor of the file is open.
    file.TakeDescriptor();
    Fd fd(::openat(file.FolderFd(), file.Name(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) throw CannotCreate(file.Path(), errno);
    WriteHold hold(fd.get(), file.Path());
    if (!OpenedAsLoaded(file, fd.get())) throw CannotCreate(file.Path());
    if (log) log->InPlaceBegun(file);
    const auto size = static_cast<off_t>(text.Size());
    ReserveSpace(file, fd.get(), size);
    int error = WriteText(fd.get(), text);
    if (error == 0 && (::ftruncate(fd.get(), size) != 0 || ::fsync(fd.get()) != 0)) error = errno;
    if (error != 0) throw EWriteError(kStreamWrite, error);
    RestoreSetIdBits(fd.get(), file.Status());
    if (log) log->InPlaceDone(file, fd.get());
    hold.End();
    if (!fd.Close()) throw EWriteError(kStreamWrite, errno);
}

// A new file where none was: created exclusively, never through a link.
void CreateNewFile(const FolderEntry& entry, const std::string& path, const TextSource& text) {
    const int folder = entry.folder->get();
    Fd fd(::openat(folder, entry.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0666));
    if (!fd.valid()) throw CannotCreate(path, errno);
    int error = WriteText(fd.get(), text);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (!fd.Close() && error == 0) error = errno;
    if (error != 0) {
        ::unlinkat(folder, entry.name.c_str(), 0);
        throw EWriteError(kStreamWrite, error);
    }
    ::fsync(folder);  // the new name, durable too
}

}  // namespace

FileIdentity SaveLoadedFile(LoadedFile file, const TextSource& text, bool unchanged,
                            SaveBatch& batch) {
    if (!batch.Access().MayWrite(file)) throw CannotCreate(file.Path(), errno);
    const FileIdentity loaded = file.Stamp().Identity();
    if (unchanged) return loaded;  // writing would only undo what others did since
    // The batch checks before each rename that the file is still the one loaded.
    if (batch.Access().RenameKeepsFile(file)) {
        if (const auto renamed = ReplaceByRename(file, text, batch)) return *renamed;
    }
    // The files before this one take their new text first: should one of them turn out to
    // have been changed by another program, this one must stay untouched.
    batch.Flush();
    if (!file.StillAsLoaded()) throw CannotCreate(file.Path());
    OverwriteInPlace(file, text, batch.Log());
    return loaded;
}

void SaveToPath(const std::string& path, const TextSource& text, SaveBatch& batch) {
    FolderEntry entry = EntryOfPath(path);
    if (!entry.folder || !FollowLinks(entry)) throw CannotCreate(path, errno);
    struct stat st {};
    if (::fstatat(entry.folder->get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) throw CannotCreate(path, errno);
        CreateNewFile(entry, path, text);
        return;
    }
    LoadedText present = LoadFile(std::move(entry), path);
    SaveLoadedFile(std::move(present.file), text, false, batch);
}

}  // namespace skorvane
