/*
 * Lists folder contents through one reader, ForEachEntryOfAnyKind, which opens the folder by path
 * (even past PATH_MAX), skips "." and "..", and sorts each entry into regular file, folder or
 * other, following links. The public listers filter that stream by kind, and ListFolderEntries
 * also drops linked folders. The path helpers fall back to OpenFolderPath only when the plain call
 * fails with ENAMETOOLONG.
 */
#include "core/disk/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string_view>

#include "core/disk/path_walk.h"
#include "core/errors.h"

namespace skorvane {
namespace {

enum class Kind { kRegular, kFolder, kOther };

// d_type is trusted when it names a file or folder. Links and unknown types go to fstatat with
// flags 0, which follows links, so a link to a file counts as regular; a dangling link or a failed
// stat is kOther.
Kind KindAt(int folderFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG:
            return Kind::kRegular;
        case DT_DIR:
            return Kind::kFolder;
        case DT_LNK:
        case DT_UNKNOWN:
            break;  // follow the link, or ask when the file system did not say
        default:
            return Kind::kOther;
    }
    struct stat st {};
    if (::fstatat(folderFd, entry.d_name, &st, 0) != 0) return Kind::kOther;
    if (S_ISREG(st.st_mode)) return Kind::kRegular;
    if (S_ISDIR(st.st_mode)) return Kind::kFolder;
    return Kind::kOther;
}

// Calls `take` with each entry (visible, or all with `hidden`) and its kind until it returns
// false.
void ForEachEntryOfAnyKind(const std::string& folder, bool hidden,
                           const std::function<bool(const char*, Kind, bool isLink)>& take) {
    struct Closer {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    Fd folderFd = OpenFolderPath(folder);  // also a folder deeper than PATH_MAX
    if (!folderFd.valid()) return;
    // If fdopendir fails, folderFd still owns the descriptor and closes it on return; it is
    // released only after success.
    std::unique_ptr<DIR, Closer> dir(::fdopendir(folderFd.get()));
    // A folder listed as empty for want of memory would leave its files out of the run.
    if (!dir && errno == ENOMEM) throw EInvalidOperation(kTooLarge);
    if (!dir) return;
    folderFd.Release();  // the DIR owns it now
    const int fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || (!hidden && name.starts_with('.'))) continue;
        bool isLink = entry->d_type == DT_LNK;
        // Where the file system gives no type, a stat that does not follow links decides; a failed
        // stat counts as no link.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isLink =
                ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        }
        if (!take(entry->d_name, KindAt(fd, *entry), isLink)) return;
    }
}

// Calls `take` with each visible entry of the wanted kind until it returns false.
void ForEachEntry(const std::string& folder, Kind wanted,
                  const std::function<bool(const char*)>& take) {
    ForEachEntryOfAnyKind(folder, false, [&](const char* name, Kind kind, bool) {
        // Entries of other kinds are skipped and the walk goes on; only `take` can stop it.
        return kind != wanted || take(name);
    });
}

}  // namespace

std::vector<std::string> ListFiles(const std::string& folder,
                                   const std::function<bool(std::string_view name)>& wanted) {
    std::vector<std::string> names;
    ForEachEntry(folder, Kind::kRegular, [&](const char* name) {
        if (wanted(name)) names.emplace_back(name);
        return true;
    });
    return names;
}

FolderEntries ListFolderEntries(const std::string& folder, bool hidden) {
    FolderEntries entries;
    ForEachEntryOfAnyKind(folder, hidden, [&](const char* name, Kind kind, bool isLink) {
        if (kind == Kind::kRegular) entries.files.emplace_back(name);
        if (kind == Kind::kFolder && !isLink) entries.folders.emplace_back(name);
        return true;
    });
    return entries;
}

std::vector<std::string> ListSubfolders(const std::string& folder) {
    std::vector<std::string> names;
    ForEachEntry(folder, Kind::kFolder, [&](const char* name) {
        names.emplace_back(name);
        return true;
    });
    return names;
}

bool HasSubfolder(const std::string& folder) {
    bool found = false;
    // Returning false stops at the first folder found, so the rest is never read.
    ForEachEntry(folder, Kind::kFolder, [&](const char*) {
        found = true;
        return false;
    });
    return found;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Only a path too long for stat is retried through OpenFolderPath; any other failure is not a
    // directory.
    return errno == ENAMETOOLONG && OpenFolderPath(path).valid();
}

bool IsFileNotDirectory(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a file counts; any failure, a too-long path included, gives
    // false.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string CurrentDirectory() {
    // getcwd with a null buffer allocates one to fit, which the unique_ptr frees; a failure gives
    // the empty string.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
}

bool MakeCurrentDirectory(const std::string& path) {
    if (::chdir(path.c_str()) == 0) return true;
    // Other failures are returned as they are; a too-long path is opened piece by piece and
    // entered with fchdir.
    if (errno != ENAMETOOLONG) return false;
    const Fd folder = OpenFolderPath(path);
    return folder.valid() && ::fchdir(folder.get()) == 0;
}

}  // namespace skorvane
