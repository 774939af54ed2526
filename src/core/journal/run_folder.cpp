#include "core/journal/run_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/disk/write_all.h"
#include "core/errors.h"
#include "core/journal/journal_files.h"

namespace skorvane {
namespace {

using namespace journal_files;

constexpr const char* kLog = "log";
constexpr const char* kClosed = "closed";

// A closed mark's check: what a torn or scribbled mark fails.
unsigned long long MarkCheck(unsigned long long bytes) {
    return (bytes ^ 0x5bd1e9955bd1e995ull) * 0x9E3779B97F4A7C15ull;
}

// Whether the file or folder was last changed `seconds` ago or longer (not where its time
// lies ahead, as after a clock set back).
bool UnchangedFor(int fd, std::int64_t seconds) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 &&
           std::time(nullptr) - static_cast<std::int64_t>(st.st_mtime) >= seconds;
}

}  // namespace

std::optional<RunLog> RunFolder::ReadLog() const {
    const Fd log = OpenRegular(Descriptor(), kLog, O_RDONLY);
    if (!log.valid()) return std::nullopt;
    try {
        return ParseRunLog(ReadAll(log.get()).view());
    } catch (const Exception&) {
        return std::nullopt;
    }
}

bool RunFolder::DiedBeforeItsFirstRecord(std::int64_t seconds) const {
    try {
        if (Entries(Descriptor()) != std::vector<std::string>{kLog}) return false;
        const Fd log = OpenRegular(Descriptor(), kLog, O_RDONLY);
        if (!log.valid() || !UnchangedFor(log.get(), seconds)) return false;
        return !ParseRunLog(ReadAll(log.get()).view()).has_value();
    } catch (const Exception&) {
        return false;
    }
}

bool RunFolder::DiedBeforeItsLog(std::int64_t seconds) const {
    return Entries(Descriptor()).empty() && UnchangedFor(Descriptor(), seconds);
}

std::string RunFolder::ReadGroup() const {
    // The group's record follows the first, which is seldom longer than the two texts of a
    // run: the log's start is read, and the whole log only where that start holds too little.
    constexpr std::size_t kStart = 64 * 1024;
    const Fd log = OpenRegular(Descriptor(), kLog, O_RDONLY);
    if (!log.valid()) return {};
    std::string start(kStart, '\0');
    const ssize_t got = ::pread(log.get(), start.data(), start.size(), 0);
    if (got < 0) return {};
    start.resize(static_cast<std::size_t>(got));
    // The run's record and the group's, if it has one.
    std::optional<RunLog> head = ParseRunLog(start, 2);
    if ((!head || head->damaged) && start.size() == kStart) head = ReadLog();  // cut by the read
    return head ? head->header.group : std::string();
}

Fd RunFolder::CreateLog() const {
    Fd log(::openat(Descriptor(), kLog,
                    O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    return log;
}

Fd RunFolder::OpenLogForAppend() const {
    return OpenRegular(Descriptor(), kLog, O_WRONLY | O_APPEND);
}

void RunFolder::AppendToLog(const std::string& records) const {
    const Fd log = OpenLogForAppend();
    int error = log.valid() ? WriteAll(log.get(), records.data(), records.size()) : errno;
    if (error == 0 && ::fdatasync(log.get()) != 0) error = errno;
    if (error != 0) throw EFCreateError(FormatMessage(kCannotWriteJournal, path_), error);
}

bool RunFolder::AtWork(Fd* lock) const {
    Fd log = OpenRegular(Descriptor(), kLog, O_RDONLY);
    if (!log.valid()) return false;
    if (::flock(log.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    if (lock) *lock = std::move(log);
    return false;
}

ByteBuffer RunFolder::ReadOldText(const LoggedFile& f) const {
    const std::string name = OldTextName(f.number);
    const Fd kept = OpenRegular(Descriptor(), name, O_RDONLY);
    if (!kept.valid()) throw EFOpenError(FormatMessage(kCannotOpen, path_ + "/" + name), errno);
    ByteBuffer text = ReadAll(kept.get());
    if (static_cast<std::int64_t>(text.size()) != f.old.size) throw EReadError(kStreamRead);
    return text;
}

ByteBuffer RunFolder::ReadNewText(const LoggedFile& f) const {
    const std::string name = NewTextName(f.number);
    const Fd kept = OpenRegular(Descriptor(), name, O_RDONLY);
    if (!kept.valid()) throw EFOpenError(FormatMessage(kCannotOpen, path_ + "/" + name), errno);
    return ReadAll(kept.get());
}

Fd RunFolder::CreateText(const std::string& name) const {
    ::unlinkat(Descriptor(), name.c_str(), 0);
    return CreateExclusive(Descriptor(), name);
}

void RunFolder::MarkClosed(std::uint64_t bytes) const {
    char line[64];
    const int n =
        std::snprintf(line, sizeof line, "%llu %llu\n", static_cast<unsigned long long>(bytes),
                      MarkCheck(static_cast<unsigned long long>(bytes)));
    // Not synced: a mark that a crash takes (or cuts, which its check tells) leaves the run
    // to be read once more by the next repair, which is harmless; the log it speaks for is
    // durable before it is written.
    const Fd mark = CreateText(kClosed);
    if (mark.valid()) WriteAll(mark.get(), line, static_cast<std::size_t>(n));
}

std::optional<std::uint64_t> RunFolder::ClosedMark() const {
    const Fd mark = OpenRegular(Descriptor(), kClosed, O_RDONLY);
    if (!mark.valid()) return std::nullopt;
    char line[64] = {};
    const ssize_t n = ::pread(mark.get(), line, sizeof line - 1, 0);
    if (n <= 0) return std::nullopt;
    unsigned long long bytes = 0, check = 0;
    char end = 0;
    if (std::sscanf(line, "%llu %llu%c", &bytes, &check, &end) == 3 && end == '\n' &&
        check == MarkCheck(bytes)) {
        return bytes;
    }
    // The first form of the mark: the bytes alone, on a line of their own.
    if (std::sscanf(line, "%llu%c", &bytes, &end) == 2 && end == '\n' &&
        static_cast<std::size_t>(n) == std::to_string(bytes).size() + 1) {
        return bytes;
    }
    return std::nullopt;
}

std::uint64_t RunFolder::Bytes() const {
    if (const auto marked = ClosedMark()) return *marked;
    return BytesOnDisk(Descriptor());
}

}  // namespace skorvane
