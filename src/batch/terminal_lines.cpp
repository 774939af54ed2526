#include "batch/terminal_lines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace skorvane::batch {

TerminalLines::TerminalLines() {
    sigset_t held;
    ::sigemptyset(&held);
    ::sigaddset(&held, SIGINT);
    ::sigaddset(&held, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &held, &before_);
}

TerminalLines::~TerminalLines() {
    ::sigprocmask(SIG_SETMASK, &before_, nullptr);
}

TerminalLines::Got TerminalLines::Next(std::string& line) {
    for (;;) {
        const std::size_t feed = pending_.find('\n');
        if (feed != std::string::npos) {
            line = pending_.substr(0, feed);
            pending_.erase(0, feed + 1);
            return Got::kLine;
        }
        pollfd input{0, POLLIN, 0};
        // The signals held are let through for the wait alone.
        if (::ppoll(&input, 1, nullptr, &before_) < 0) {
            if (errno == EINTR) return Got::kInterrupted;
            return Got::kEnd;
        }
        char buffer[256];
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // Letters typed before the end of input (Ctrl+D after them, and again) are the
            // last line.
            if (pending_.empty()) return Got::kEnd;
            line = std::move(pending_);
            pending_.clear();
            return Got::kLine;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace skorvane::batch
