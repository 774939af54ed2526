#include "core/disk/write_access.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/statfs.h>
#include <sys/statvfs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

namespace skorvane {
namespace {

// Whether the file system is mounted writable and is a local one, on which access() lets
// root, and an owner with the owner's write bit, write any file that is not immutable. On
// network and FUSE file systems a server may decide otherwise, so those are asked.
bool ModeBitsDecide(int fd) {
#ifdef __linux__
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0 || (fs.f_flags & ST_RDONLY) != 0) return false;
    constexpr unsigned long kLocal[] = {0xEF53 /* ext2/3/4 */, 0x58465342 /* xfs */,
                                        0x9123683E /* btrfs */, 0x01021994 /* tmpfs */,
                                        0xF2F52010 /* f2fs */};
    const auto type = static_cast<unsigned long>(fs.f_type);
    return std::find(std::begin(kLocal), std::end(kLocal), type) != std::end(kLocal);
#else
    (void)fd;
    return false;
#endif
}

// The process's umask, read from /proc: umask() itself can only be read by setting it,
// which would race with other threads making files.
std::optional<mode_t> ReadUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

WriteAccess::WriteAccess() : user_(::geteuid()), group_(::getegid()), umask_(ReadUmask()) {}

std::optional<mode_t> WriteAccess::NewFileMode(mode_t mode) const {
    if (!umask_) return std::nullopt;
    return mode & ~*umask_;
}

bool WriteAccess::ModeBitsDecideFor(const LoadedFile& file) {
    if (file.Immutable() != false) return false;  // immutable, or unknown
    const dev_t device = file.Status().st_dev;
    const auto known = std::find_if(mounts_.begin(), mounts_.end(),
                                    [&](const Mount& m) { return m.device == device; });
    if (known != mounts_.end()) return known->modeBitsDecide;
    const bool decide = ModeBitsDecide(file.ReadFd());
    mounts_.push_back({device, decide});
    return decide;
}

bool WriteAccess::MayWrite(const LoadedFile& file) {
    const struct stat& st = file.Status();
    if ((st.st_mode & 0222) == 0) {
        errno = EACCES;  // as the system answers a user without the right
        return false;
    }
    const uid_t me = user_;
    const bool bitsAllow = me == 0 || (me == st.st_uid && (st.st_mode & S_IWUSR) != 0);
    if (bitsAllow && ModeBitsDecideFor(file)) return true;
    return ::faccessat(file.FolderFd(), file.Name(), W_OK, AT_EACCESS) == 0;
}

const WriteAccess::Folder& WriteAccess::FolderFacts(const LoadedFile& file) {
    const void* id = file.Entry().folder.get();
    for (const Folder& f : folders_) {
        if (f.id == id) return f;
    }
    Folder folder{id, ::faccessat(file.FolderFd(), ".", W_OK | X_OK, AT_EACCESS) == 0, {}};
    if (::fstat(file.FolderFd(), &folder.status) != 0) folder.writable = false;
    folders_.push_back(folder);
    return folders_.back();
}

bool WriteAccess::RenameKeepsFile(const LoadedFile& file) {
    if (file.Status().st_nlink > 1) return false;
    const Folder& folder = FolderFacts(file);
    if (!folder.writable) return false;
    return !(folder.status.st_mode & S_ISVTX) || user_ == 0 || file.Status().st_uid == user_ ||
           folder.status.st_uid == user_;
}

gid_t WriteAccess::NewFileGroup(const LoadedFile& file) {
    const Folder& folder = FolderFacts(file);
    return (folder.status.st_mode & S_ISGID) ? folder.status.st_gid : group_;
}

}  // namespace skorvane
