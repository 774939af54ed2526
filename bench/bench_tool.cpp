// Helpers for the benchmark: makes the corpus, runs the floors that mulzo-batch is measured
// against, and measures a command's peak memory.
//
//   bench_tool corpus DIR FILES FILE_KB MATCH_PERCENT [EVERY]
//                                    text files of CR LF lines; in MATCH_PERCENT of the
//                                    files one line in EVERY (default 20) holds NEEDLE
//   bench_tool lines FILE LINES      every line matching, both modes
//   bench_tool read DIR              read every file into one reused buffer (the read floor)
//   bench_tool rewrite DIR           read, write a new file, fsync, rename, file by file
//   bench_tool rewrite-batched DIR   the same with the syncs batched as mulzo-batch does
//   bench_tool maxrss CMD ARGS...                        peak resident memory of CMD, in KiB

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kWords[] = {"lorem", "ipsum", "dolor", "sit",   "amet",  "text",
                              "file",  "line",  "html",  "value", "<p>",   "</p>",
                              "data",  "more",  "words", "here",  "there", "<b>"};

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void Save(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || !WriteAll(fd, bytes)) std::perror(path.c_str()), std::exit(1);
    ::close(fd);
}

std::string TextOfSize(std::mt19937& random, std::size_t size, bool withNeedle, int every) {
    std::string text;
    int line = 0;
    while (text.size() < size) {
        std::string l;
        while (l.size() < 60) {
            l += kWords[random() % (sizeof kWords / sizeof *kWords)];
            l += ' ';
        }
        if (withNeedle && line % every == 7 % every) l += "NEEDLE ";
        text += l + "\r\n";
        ++line;
    }
    return text;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr) {
        if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
    }
    if (d) ::closedir(d);
    return names;
}

std::string ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

int Corpus(const std::string& dir, int files, int kb, int percent, int every) {
    std::mt19937 random(42);
    ::mkdir(dir.c_str(), 0755);
    for (int i = 0; i < files; ++i) {
        const bool needle = i % 100 < percent;
        Save(dir + "/f" + std::to_string(i) + ".txt",
             TextOfSize(random, kb * 1024u, needle, every));
    }
    return 0;
}

int Lines(const std::string& path, long lines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(lines) * 12);
    for (long i = 0; i < lines; i += 2) text += "alpha beta\r\ngamma\r\n";
    Save(path, text);
    return 0;
}

// Reads into one buffer that only grows: no zero-filled memory per file.
int Read(const std::string& dir) {
    std::unique_ptr<char[]> buffer;
    std::size_t capacity = 0, total = 0;
    for (const auto& path : FilesIn(dir)) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) return 1;
        const auto size = static_cast<std::size_t>(st.st_size);
        if (size > capacity) buffer.reset(new char[capacity = size]);
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::read(fd, buffer.get() + done, size - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        total += size;
        ::close(fd);
    }
    return total == 0 ? 1 : 0;
}

// New files written and their write-back started, then synced and renamed 128 at a time.
int RewriteBatched(const std::string& dir) {
    struct Waiting {
        int fd;
        std::string temp, path;
    };
    std::vector<Waiting> waiting;
    auto flush = [&] {
        for (const auto& w : waiting) {
            if (::fsync(w.fd) != 0 || ::close(w.fd) != 0) return false;
        }
        for (const auto& w : waiting) {
            if (::rename(w.temp.c_str(), w.path.c_str()) != 0) return false;
        }
        waiting.clear();
        return true;
    };
    for (const auto& path : FilesIn(dir)) {
        const std::string bytes = ReadWhole(path);
        const std::string temp = path + ".new";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || !WriteAll(fd, bytes)) return 1;
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        waiting.push_back({fd, temp, path});
        if (waiting.size() == 128 && !flush()) return 1;
    }
    if (!flush()) return 1;
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(d);
    ::close(d);
    return 0;
}

int Rewrite(const std::string& dir) {
    for (const auto& path : FilesIn(dir)) {
        const std::string bytes = ReadWhole(path);
        const std::string temp = path + ".new";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0 || ::close(fd) != 0) return 1;
        if (::rename(temp.c_str(), path.c_str()) != 0) return 1;
    }
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(d);
    ::close(d);
    return 0;
}

int MaxRss(char** command) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(command[0], command);
        std::_Exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "corpus" && (argc == 6 || argc == 7)) {
        return Corpus(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                      argc == 7 ? std::atoi(argv[6]) : 20);
    }
    if (verb == "lines" && argc == 4) return Lines(argv[2], std::atol(argv[3]));
    if (verb == "read" && argc == 3) return Read(argv[2]);
    if (verb == "rewrite" && argc == 3) return Rewrite(argv[2]);
    if (verb == "rewrite-batched" && argc == 3) return RewriteBatched(argv[2]);
    if (verb == "maxrss" && argc > 2) return MaxRss(argv + 2);
    std::fprintf(stderr, "usage: see the comment at the top of bench_tool.cpp\n");
    return 2;
}
