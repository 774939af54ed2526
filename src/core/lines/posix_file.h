#pragma once
// Small helpers over POSIX file calls, shared by load, save and the save batch.

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace skorvane {

inline constexpr const char* kCannotOpen = "Cannot open file %s";
inline constexpr const char* kCannotCreate = "Cannot create file %s";
inline constexpr const char* kStreamWrite = "Stream write error";
inline constexpr const char* kStreamRead = "Stream read error";
inline constexpr const char* kTooLarge = "Text exceeds memo capacity";

// An open file descriptor, closed when it goes away.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports whether the close succeeded (it can report a late write error).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// The folder part and the name part of a path ("." and the path where it has no "/").
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Writes every byte at the offset, looping on short writes; false on a failure.
bool WriteAll(int fd, std::string_view bytes, off_t at);
// Makes a folder's entries durable; failures are ignored.
void SyncFolder(const std::string& folder) noexcept;

}  // namespace skorvane
