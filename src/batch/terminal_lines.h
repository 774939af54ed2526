#pragma once
// The answers typed at the terminal on stdin, a line at a time as the terminal's own line
// editing hands them over (canonical mode, which is left as it is).

#include <signal.h>

#include <string>

namespace skorvane::batch {

class TerminalLines {
  public:
    enum class Got { kLine, kEnd, kInterrupted };

    // SIGINT and SIGTERM are held while it lives, and let through only while it waits for a
    // line: a signal that comes between two lines is heard at the next wait, never lost
    // between a look at the stop flag and the wait.
    TerminalLines();
    ~TerminalLines();
    TerminalLines(const TerminalLines&) = delete;
    TerminalLines& operator=(const TerminalLines&) = delete;

    // The next line, without its line feed; kEnd at the end of input (Ctrl+D at the start
    // of a line, a terminal hung up), kInterrupted where a signal came while it waited.
    Got Next(std::string& line);

  private:
    sigset_t before_{};    // the mask to restore, and to wait with
    std::string pending_;  // read past the line handed over
};

}  // namespace skorvane::batch
