#include "core/disk/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

namespace skorvane {
namespace {

// Naming an unnamed file goes through /proc/self/fd; without it, new files get a hidden
// name from the start.
bool CanNameUnnamedFiles() {
#ifdef O_TMPFILE
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
#else
    return false;
#endif
}

// ".NAME.skorvane-XXXXXX": the start tells whose file it is, cut so that a long name fits.
std::string HiddenNameFor(const std::string& name) {
    static thread_local std::mt19937_64 random{std::random_device{}() ^
                                               static_cast<std::uint64_t>(::getpid())};
    constexpr std::size_t kNameStart = 96;
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string hidden(1, '.');
    hidden.append(name, 0, kNameStart).append(".skorvane-");
    for (int i = 0; i < 6; ++i) hidden += kLetters[random() % (sizeof kLetters - 1)];
    return hidden;
}

// False with errno 0: the file was changed by another, no call failed.
bool NoLongerAsLoaded() {
    errno = 0;
    return false;
}

bool NoUnnamedFilesHere(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

NewFile NewFile::Create(const FolderRef& folder, const std::string& forName, mode_t mode,
                        const Announce& announce) {
    NewFile file;
    file.folder_ = folder;
#ifdef O_TMPFILE
    if (CanNameUnnamedFiles()) {
        file.fd_ = Fd(::openat(folder->get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file.valid() || !NoUnnamedFilesHere(errno)) return file;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.hidden_ = HiddenNameFor(forName);
        if (announce) announce(file.hidden_);
        file.fd_ = Fd(::openat(folder->get(), file.hidden_.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.valid() || errno != EEXIST) break;
    }
    if (!file.valid()) file.hidden_.clear();
    return file;
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
    if (this != &other) {
        Discard();
        folder_ = std::move(other.folder_);
        fd_ = std::move(other.fd_);
        hidden_ = std::move(other.hidden_);
        other.hidden_.clear();
        planned_ = std::move(other.planned_);
    }
    return *this;
}

const std::string& NewFile::PlanHiddenName(const std::string& forName) {
    if (!hidden_.empty()) return hidden_;
    if (planned_.empty()) planned_ = HiddenNameFor(forName);
    return planned_;
}

bool NewFile::GiveHiddenName(const std::string& forName) {
    if (!hidden_.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = attempt == 0 && !planned_.empty() ? planned_ : HiddenNameFor(forName);
        if (::linkat(AT_FDCWD, self.c_str(), folder_->get(), hidden.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            hidden_ = std::move(hidden);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Checked, then the new file and the old one change names in one step, then what came out
// of the place is checked again: a program that saved its own file there just before the
// exchange gets it back by a second exchange. Where the file system cannot exchange, the
// first check is the last, just before a plain rename.
bool NewFile::TakePlaceOf(const LoadedFile& file, SaveLog* log) {
    const int folder = folder_->get();
    if (!file.StillAsLoaded()) return NoLongerAsLoaded();
    if (!GiveHiddenName(file.Entry().name)) return false;
#ifdef RENAME_EXCHANGE
    if (::renameat2(folder, hidden_.c_str(), folder, file.Name(), RENAME_EXCHANGE) == 0) {
        if (!file.StillAsLoadedAt(folder, hidden_.c_str())) {
            if (::renameat2(folder, hidden_.c_str(), folder, file.Name(), RENAME_EXCHANGE) != 0) {
                hidden_.clear();  // the hidden name holds the other file now: it stays
            }
            Discard();
            return NoLongerAsLoaded();
        }
        // The old file, at the hidden name now: kept by the log, or removed (its descriptor
        // still reads it). Where the log fails, it stays there, for the repair to keep.
        const std::string old = std::exchange(hidden_, {});
        if (!log || !log->Exchanged(file, old, fd_.get())) ::unlinkat(folder, old.c_str(), 0);
        fd_ = Fd();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
    if (log) log->BeforePlainRename(file);
    if (::renameat(folder, hidden_.c_str(), folder, file.Name()) != 0) return false;
    hidden_.clear();  // the name is the new file's now
    if (log) log->Renamed(file, fd_.get());
    fd_ = Fd();
    return true;
}

void NewFile::Discard() noexcept {
    if (!hidden_.empty() && folder_) ::unlinkat(folder_->get(), hidden_.c_str(), 0);
    hidden_.clear();
    fd_ = Fd();
}

}  // namespace skorvane
