#include "core/journal/journal_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/errors.h"

namespace skorvane {
namespace {

// The entries of a folder, "." and ".." left out; none where it cannot be read.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            names.emplace_back(e->d_name);
        }
    }
    ::closedir(dir);
    return names;
}

constexpr const char* kDropped = ".dropped-";

}  // namespace

std::string JournalPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/skorvane/runs";
    // A home that is not there is not made: the journal is then not to be had.
    const char* home = std::getenv("HOME");
    struct stat st {};
    if (home && home[0] == '/' && ::stat(home, &st) == 0 && S_ISDIR(st.st_mode)) {
        return std::string(home) + "/.local/state/skorvane/runs";
    }
    return {};
}

std::string JournalPathForRun() {
    std::string journal = JournalPath();
    if (journal.empty()) {
        throw EFCreateError(FormatMessage(kCannotWriteJournal, "$HOME/.local/state/skorvane/runs"));
    }
    return journal;
}

std::uint64_t JournalByteLimit(const std::string& journal) {
    struct statvfs fs {};
    std::string at = journal;
    // The nearest folder that exists tells the file system.
    while (::statvfs(at.c_str(), &fs) != 0) {
        const std::size_t slash = at.rfind('/');
        if (slash == std::string::npos || at == "/") return 0;
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
    const std::uint64_t free = std::uint64_t(fs.f_bavail) * fs.f_frsize;
    return std::min(kJournalBytes, free / 10);
}

void MakeJournalFolder(const std::string& journal) {
    if (journal.empty()) JournalPathForRun();  // no journal to be had: its error
    for (std::size_t slash = 1;; ++slash) {
        slash = journal.find('/', slash);
        const std::string part = journal.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            throw EFCreateError(FormatMessage(kCannotWriteJournal, journal));
        }
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw EFCreateError(FormatMessage(kCannotWriteJournal, journal));
    }
    if ((st.st_mode & 077) != 0) ::chmod(journal.c_str(), 0700);
}

std::vector<std::string> ListRuns(const std::string& journal) {
    std::vector<std::string> runs = Entries(journal);
    std::erase_if(runs, [](const std::string& r) { return r.starts_with('.'); });
    std::sort(runs.begin(), runs.end());
    return runs;
}

std::uint64_t RunBytes(const std::string& journal, const std::string& run) {
    const std::string folder = journal + "/" + run;
    if (FILE* mark = std::fopen((folder + "/closed").c_str(), "re")) {
        unsigned long long marked = 0;
        const bool read = std::fscanf(mark, "%llu", &marked) == 1;
        std::fclose(mark);
        if (read) return marked;
    }
    std::uint64_t bytes = 0;
    for (const std::string& name : Entries(folder)) {
        struct stat st {};
        if (::lstat((folder + "/" + name).c_str(), &st) == 0) {
            bytes += std::uint64_t(st.st_blocks) * 512;
        }
    }
    return bytes;
}

void RemoveRun(const std::string& journal, const std::string& run) {
    const std::string folder = journal + "/" + run;
    for (const std::string& name : Entries(folder)) ::unlink((folder + "/" + name).c_str());
    ::rmdir(folder.c_str());
}

void RemoveDroppedRuns(const std::string& journal, const std::stop_token& stop) {
    for (const std::string& run : Entries(journal)) {
        if (!run.starts_with(kDropped)) continue;
        const std::string folder = journal + "/" + run;
        for (const std::string& name : Entries(folder)) {
            if (stop.stop_requested()) return;  // the rest is for the next run
            ::unlink((folder + "/" + name).c_str());
        }
        ::rmdir(folder.c_str());
    }
}

void MarkClosed(const std::string& runFolder, std::uint64_t bytes) {
    if (FILE* mark = std::fopen((runFolder + "/closed").c_str(), "we")) {
        std::fprintf(mark, "%llu\n", static_cast<unsigned long long>(bytes));
        std::fclose(mark);
    }
}

bool IsClosed(const std::string& runFolder) {
    return ::access((runFolder + "/closed").c_str(), F_OK) == 0;
}

void PruneRuns(const std::string& journal, const std::string& keep) {
    std::vector<std::string> runs = ListRuns(journal);
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (const std::string& run : runs) total += sizes.emplace_back(RunBytes(journal, run));
    const std::uint64_t limit = JournalByteLimit(journal);
    std::size_t left = runs.size();
    for (std::size_t i = 0; i < runs.size() && (left > kRunsKept || total > limit); ++i) {
        if (runs[i] == keep) continue;
        const std::string from = journal + "/" + runs[i];
        if (::rename(from.c_str(), (journal + "/" + kDropped + runs[i]).c_str()) != 0) {
            RemoveRun(journal, runs[i]);
        }
        total -= sizes[i];
        --left;
    }
}

}  // namespace skorvane
