#include "core/disk/path_walk.h"

#include "core/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace skorvane {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup

Fd OpenLookup(int at, const char* path, bool followLinks = true) {
    return Fd(
        ::openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW)));
}

// The same folder opened for reading, where the user may read it.
Fd Readable(Fd folder) {
    Fd readable(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return readable.valid() ? std::move(readable) : std::move(folder);
}

// Walks `path` from the folder `at` (or from "/" for an absolute path), one component at
// a time; the kernel follows a link met on the way from that component's folder.
Fd Walk(int at, std::string_view path, bool followLinks = true) {
    Fd current =
        OpenLookup(path.starts_with('/') ? AT_FDCWD : at, path.starts_with('/') ? "/" : ".");
    std::size_t start = 0;
    while (current.valid() && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            const std::string part(path.substr(start, end - start));
            current = OpenLookup(current.get(), part.c_str(), followLinks);
        }
        start = end + 1;
    }
    return current;
}

bool ReadLink(int folder, const std::string& name, std::string& target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (got < 0) return false;
        if (static_cast<std::size_t>(got) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(got));
            return !target.empty();
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The rule the kernel applies to links in sticky world-writable folders (/tmp), applied here
// whatever the system's setting says, since these links are followed in user space: such a
// link is followed only where it belongs to the folder's owner or to this process's user.
// Otherwise another user could plant one to lead a save into a file of ours.
bool MayFollow(int folder, const struct stat& link) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) return false;
    const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return !shared || link.st_uid == st.st_uid || link.st_uid == ::geteuid();
}

bool Refuse(int error) {
    errno = error;
    return false;
}

}  // namespace

Fd OpenFolderPath(const std::string& path) {
    Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) return folder;
    if (errno == EACCES) return OpenLookup(AT_FDCWD, path.c_str());
    if (errno != ENAMETOOLONG) return folder;
    Fd walked = Walk(AT_FDCWD, path);
    return walked.valid() ? Readable(std::move(walked)) : std::move(walked);
}

FolderRef OpenFolderRef(const std::string& path) {
    Fd folder = OpenFolderPath(path);
    if (!folder.valid()) return nullptr;
    return std::make_shared<const Fd>(std::move(folder));
}

FolderRef OpenFolderRefAt(const FolderRef& at, const std::string& path) {
    if (!at && !path.starts_with('/')) return nullptr;
    // Below the folder no link is followed: a folder swapped for one during the run cannot
    // lead a save elsewhere. An absolute path is the caller's own and taken as it reads.
    Fd walked = Walk(at ? at->get() : AT_FDCWD, path, path.starts_with('/'));
    if (!walked.valid()) return nullptr;
    return std::make_shared<const Fd>(Readable(std::move(walked)));
}

FolderEntry EntryOfPath(const std::string& path) {
    return {OpenFolderRef(FolderOf(path)), NameOf(path)};
}

bool FollowLinks(FolderEntry& entry) {
    for (int links = 0; entry.folder; ++links) {
        struct stat st {};
        if (::fstatat(entry.folder->get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT;  // nothing there (yet)
        }
        if (!S_ISLNK(st.st_mode)) return true;
        // The errno of each refusal is the one the kernel gives for it.
        if (!MayFollow(entry.folder->get(), st)) return Refuse(EACCES);
        if (links == kMaxLinks) return Refuse(ELOOP);
        std::string target;
        if (!ReadLink(entry.folder->get(), entry.name, target)) return false;
        const std::size_t slash = target.rfind('/');
        std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        if (name.empty()) return Refuse(EISDIR);  // "folder/": no file
        if (slash == std::string::npos) {
            entry.name = std::move(name);
            continue;
        }
        const std::string_view folderPart(target.data(), slash == 0 ? 1 : slash);
        Fd folder = Walk(entry.folder->get(), folderPart);
        if (!folder.valid()) return false;
        entry = {std::make_shared<const Fd>(Readable(std::move(folder))), std::move(name)};
    }
    return false;
}

}  // namespace skorvane
