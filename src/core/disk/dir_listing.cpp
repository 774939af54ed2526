#include "core/disk/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "core/disk/path_walk.h"
#include "core/files/wildcard.h"

namespace skorvane {
namespace {

enum class Kind { kRegular, kFolder, kOther };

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

// Calls `take` with each visible entry of the wanted kind until it returns false.
void ForEachEntry(const std::string& folder, Kind wanted,
                  const std::function<bool(const char*)>& take) {
    struct Closer {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    Fd folderFd = OpenFolderPath(folder);  // also a folder deeper than PATH_MAX
    if (!folderFd.valid()) return;
    std::unique_ptr<DIR, Closer> dir(::fdopendir(folderFd.get()));
    if (!dir) return;
    folderFd.Release();  // the DIR owns it now
    const int fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] == '.') continue;
        if (KindAt(fd, *entry) == wanted && !take(entry->d_name)) return;
    }
}

}  // namespace

std::vector<std::string> ListMatchingFiles(const std::string& folder, std::string_view pattern) {
    std::vector<std::string> names;
    if (pattern.empty()) return names;
    ForEachEntry(folder, Kind::kRegular, [&](const char* name) {
        if (MatchesWildcard(name, pattern)) names.emplace_back(name);
        return true;
    });
    return names;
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
    ForEachEntry(folder, Kind::kFolder, [&](const char*) {
        found = true;
        return false;
    });
    return found;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return errno == ENAMETOOLONG && OpenFolderPath(path).valid();
}

bool IsFileNotDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string CurrentDirectory() {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) : std::string();
}

bool MakeCurrentDirectory(const std::string& path) {
    if (::chdir(path.c_str()) == 0) return true;
    if (errno != ENAMETOOLONG) return false;
    const Fd folder = OpenFolderPath(path);
    return folder.valid() && ::fchdir(folder.get()) == 0;
}

}  // namespace skorvane
