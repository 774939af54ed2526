#pragma once
// mulzo-batch run on a pseudo-terminal, as a user runs it in a terminal: stdin, stdout and
// stderr the terminal, typed at through its other side, every wait bounded so that a run
// that hangs fails its test instead of hanging it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace skorvane::testing {

class PtyRun {
  public:
    // Starts the program in a session of its own on a new terminal, its environment ours
    // with `environment`'s "NAME=VALUE" set ("NAME=" with no value removes NAME).
    PtyRun(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const std::string slave = ::ptsname(master_);
        child_ = ::fork();
        if (child_ != 0) return;
        ::setsid();  // the terminal opened next becomes the session's own
        const int terminal = ::open(slave.c_str(), O_RDWR);
        for (int fd = 0; fd < 3; ++fd) ::dup2(terminal, fd);
        for (const std::string& setting : environment) {
            const std::size_t equals = setting.find('=');
            const std::string name = setting.substr(0, equals);
            if (equals + 1 == setting.size()) {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), setting.c_str() + equals + 1, 1);
            }
        }
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ~PtyRun() {
        if (child_ > 0 && !waited_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    bool Started() const { return master_ >= 0 && child_ > 0; }
    pid_t Pid() const { return child_; }

    // Reads until `text` comes after what the last wait found, within `limit`; whether it
    // came.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = kLimit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const std::size_t at = output.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            if (!ReadSome(until)) return false;
        }
    }
    void Type(const std::string& bytes) {
        if (::write(master_, bytes.data(), bytes.size()) < 0) output += "<typing failed>";
    }
    // The program's end: its output read to the end first; -1 where it did not end within
    // the limit (it is killed then), 128 + N where signal N ended it.
    int ExitCode(std::chrono::milliseconds limit = kLimit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (ReadSome(until)) {
        }
        int status = 0;
        for (;;) {
            if (::waitpid(child_, &status, WNOHANG) == child_) break;
            if (std::chrono::steady_clock::now() > until) return -1;
            ::usleep(10000);
        }
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string output;  // all the program wrote, and what the terminal echoed

  private:
    static constexpr std::chrono::milliseconds kLimit{20000};

    // Some more output; false at its end (the program gone) or at the time limit.
    bool ReadSome(std::chrono::steady_clock::time_point until) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd in{master_, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) return false;  // EIO once the last of the program's descriptors closed
        output.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    pid_t child_ = -1;
    bool waited_ = false;
    std::size_t seen_ = 0;
};

}  // namespace skorvane::testing
