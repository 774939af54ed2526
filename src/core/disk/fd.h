#pragma once
// An open file descriptor that closes itself.

#include <unistd.h>

#include <cerrno>

namespace skorvane {

// An open file descriptor, closed when it goes away. Closing it so leaves errno as it was:
// the errno of a failed call before stays to be reported.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            CloseKeepingErrno();
            fd_ = other.Release();
        }
        return *this;
    }
    ~Fd() { CloseKeepingErrno(); }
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
    void CloseKeepingErrno() noexcept {
        if (fd_ < 0) return;
        const int error = errno;
        ::close(fd_);
        errno = error;
    }

    int fd_;
};

}  // namespace skorvane
