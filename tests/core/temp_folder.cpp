/*
 * Makes and removes scratch folders for tests and reads and writes small files there. TempFolder
 * creates a unique folder under the system temp directory with mkdtemp, and on destruction gives
 * every folder beneath it mode 0755 again so that remove_all can delete what a test made
 * read-only. FileSizeLimit lowers the soft RLIMIT_FSIZE and ignores SIGXFSZ for its lifetime, then
 * restores both, so instances must be destroyed in reverse order of creation. The remaining
 * helpers go straight through POSIX calls or streams.
 */
#include "temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace skorvane::testing {

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "skorvane-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, hence the mutable string; on failure the
    // constructor throws, so no destructor runs for it.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // Failures go into ignored rather than throwing from a destructor; a folder that still cannot
    // be removed is left behind without notice.
    std::error_code ignored;
    // Make everything writable again, so that read-only fixtures can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Each folder is changed when visited, before increment descends into it, so a folder a
        // test left unreadable can still be entered; links to folders are skipped so chmod reaches
        // nothing outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ignored);
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is saved and changed; rlim_max goes back unchanged, so a value above the
    // hard limit makes setrlimit fail and this throw.
    previousLimit_ = limit.rlim_cur;
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);  // fail the write instead of the process
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The limits are read again so that the hard limit in force is kept, and only the saved soft
    // limit is put back.
    limit.rlim_cur = previousLimit_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, previousHandler_);
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
    ::unlink(path.c_str());
    // The old name is unlinked first, so a read-only file is replaced rather than opened, and a
    // hard link to it keeps its old bytes; the file is made 0600 and given the requested mode only
    // after the write, which lets a test fill a 0444 or 0200 file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    ::chmod(path.c_str(), mode);
    if (!ok) throw std::runtime_error("short write to " + path);
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened yields an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty string, the same as an empty one.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir order depends on the filesystem; sorting turns "b a" into "a b" so tests can compare
    // the whole string, though names holding blanks are not set apart.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& n : names) {
        if (!joined.empty()) joined += ' ';
        joined += n;
    }
    return joined;
}

}  // namespace skorvane::testing
