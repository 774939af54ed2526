/*
 * Runs git ls-files as a child process with its standard output piped back, then splits the
 * NUL-separated listing into paths. The child's standard input and error are /dev/null, so it can
 * neither wait for input nor write over the terminal. Where the child cannot be started or exits
 * with anything but 0, there is no list at all, not a partial one.
 */
#include "batch/git_ls_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/disk/fd.h"

extern char** environ;

namespace skorvane::batch {
namespace {

// The program's standard output whole; nothing where it could not be started or failed.
std::optional<std::string> OutputOf(const std::vector<std::string>& command) {
    int pipe[2];
    // O_CLOEXEC closes both pipe ends in the child at exec; only the copy that dup2 makes onto
    // descriptor 1 stays open there.
    if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
    Fd readEnd(pipe[0]), writeEnd(pipe[1]);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // The parent's write end is closed before reading; while it stays open, the pipe keeps a
    // writer and read never sees the end of the output.
    writeEnd = Fd();
    if (spawned != 0) return std::nullopt;
    std::string output;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    int status = 0;
    // The child is always reaped, even after a failed read, and a wait interrupted by a signal is
    // retried.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

}  // namespace

std::optional<std::vector<std::string>> GitLsFiles(const std::string& folder) {
    // No fsmonitor: a work tree's own configuration could name a command for it.
    const std::optional<std::string> output =
        OutputOf({"git", "-c", "core.fsmonitor=false", "-C", folder, "ls-files", "-z", "--cached",
                  "--others", "--exclude-standard"});
    if (!output) return std::nullopt;
    std::vector<std::string> paths;
    // Example: "a\0b/\0" yields "a" and "b/", and the loop ends once start passes the last NUL;
    // two NULs in a row give an empty piece, which is skipped.
    for (std::size_t start = 0; start < output->size();) {
        std::size_t end = output->find('\0', start);
        if (end == std::string::npos) end = output->size();
        if (end > start) paths.push_back(output->substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

}  // namespace skorvane::batch
