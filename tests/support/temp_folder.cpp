/*
 * Provides file-system helpers for tests. TempFolder makes a unique folder with mkdtemp and, when
 * destroyed, makes every folder in it writable and searchable again before removing the whole
 * tree. FileSizeLimit lowers this process's soft RLIMIT_FSIZE and ignores SIGXFSZ while it lives,
 * then puts both back. The path helpers reach files through a descriptor of the containing folder,
 * using OpenFolderPath, FolderOf and NameOf, so paths longer than PATH_MAX still work.
 */
#include "support/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/disk/path_walk.h"
#include "core/paths.h"

namespace skorvane::testing {

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "skorvane-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, which is why the pattern is passed as a
    // writable string.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Make everything writable again, so that read-only fixtures can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped because chmod would follow them to a folder outside the tree. Each
        // folder regains its permissions before increment descends into it.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ignored);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    previousLimit_ = limit.rlim_cur;
    // With SIGXFSZ ignored, a write past the limit fails instead of the signal ending the process.
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);  // fail the write instead of the process
    // Only the soft limit changes; the hard limit is kept.
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousLimit_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, previousHandler_);
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
    const Fd folder = OpenFolderPath(FolderOf(path));
    const std::string name = NameOf(path);
    ::unlinkat(folder.get(), name.c_str(), 0);
    // The file is created 0600 so the owner can write it even when the requested mode has no write
    // bit. The requested mode is applied after closing.
    const int fd = ::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    ::fchmodat(folder.get(), name.c_str(), mode, 0);
    // A short write still gets the requested mode before the error is thrown.
    if (!ok) throw std::runtime_error("short write to " + path);
}

std::string ReadFile(const std::string& path) {
    const int fd = OpenFileAnyLength(path);
    std::string bytes;
    // A file that cannot be opened reads as "", just like an empty one.
    if (fd < 0) return bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

int OpenFileAnyLength(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a name that is too long falls back to opening relative to the folder; every other
    // failure returns -1 with errno set.
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    const Fd folder = OpenFolderPath(FolderOf(path));
    return folder.valid() ? ::openat(folder.get(), NameOf(path).c_str(), O_RDONLY | O_CLOEXEC) : -1;
}

std::string MakeDeepFolder(const std::string& base, const std::vector<std::string>& parts) {
    // Each folder is opened relative to the one before it, so no single call is given more than
    // one path part. A mkdirat on a folder that already exists leaves it in place, and any failure
    // shows up when openat fails.
    Fd at(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string path = base;
    for (const std::string& part : parts) {
        ::mkdirat(at.get(), part.c_str(), 0755);
        at = Fd(::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!at.valid()) throw std::runtime_error("cannot make " + path + "/" + part);
        path += "/" + part;
    }
    return path;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    Fd fd = OpenFolderPath(folder);
    // Release hands the descriptor to the DIR, and closedir closes it. A folder that cannot be
    // opened lists as "".
    if (DIR* dir = fd.valid() ? ::fdopendir(fd.Release()) : nullptr) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    // The sorted names are joined by single spaces, for example ".hidden a b".
    std::string joined;
    for (const auto& n : names) {
        if (!joined.empty()) joined += ' ';
        joined += n;
    }
    return joined;
}

}  // namespace skorvane::testing
