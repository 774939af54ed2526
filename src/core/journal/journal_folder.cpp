/*
 * Finds and keeps the journal, a folder holding one folder per run. JournalPath picks its place
 * from the environment, and JournalFolder::Open walks to it, checking owner and permissions at
 * each level. The JournalFolder then lists, creates and removes runs through its descriptor. Runs
 * are named by a fixed-width UTC time, so their names sort by age. Prune renames runs beyond the
 * limits to a dotted name, and RemoveDropped deletes those later and can be stopped.
 */
#include "core/journal/journal_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string_view>

#include "core/errors.h"
#include "core/journal/journal_files.h"

namespace skorvane {
namespace {

using namespace journal_files;

constexpr const char* kDropped = ".dropped-";
// For a path with this ending, both of its last two folders are checked and made under the state
// folder; for any other path, only its last folder is.
constexpr std::string_view kUsualBelowState = "/skorvane/runs";

// `error`: the errno of the call that failed.
[[noreturn]] void CannotWrite(const std::string& journal, int error) {
    throw EFCreateError(FormatMessage(kCannotWriteJournal, journal), error);
}

std::string UserName(uid_t uid) {
    if (const passwd* pw = ::getpwuid(uid)) return pw->pw_name;
    return "uid " + std::to_string(uid);
}

// The folder must be the user's and writable by no one else; one of the user's own that
// others may read is closed to them.
void CheckOurs(int fd, const std::string& path, bool mayClose) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) CannotWrite(path, errno);
    if (st.st_uid != ::geteuid()) {
        throw EFCreateError(FormatMessage(kJournalOfOtherUser, path) + UserName(st.st_uid));
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw EFCreateError(FormatMessage(kJournalOpenToOthers, path));
    }
    // Open passes false for the state folder and true for the folders below it, so only the
    // journal's own folders are set to 0700.
    if (mayClose && (st.st_mode & 077) != 0) ::fchmod(fd, 0700);
}

// A link on the way to the state folder that another user made could put the journal in
// any folder: each must be the user's own, or the system's.
void CheckLinksOnTheWay(const std::string& path) {
    // Each prefix of the path is checked: for "/a/b", first "/a" and then "/a/b". Starting at 1
    // passes over the leading slash, and the last round takes the whole path when find gives npos.
    for (std::size_t slash = 1;; ++slash) {
        slash = path.find('/', slash);
        const std::string part = path.substr(0, slash);
        struct stat st {};
        if (::lstat(part.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid != ::geteuid() &&
            st.st_uid != 0) {
            throw EFCreateError(FormatMessage(kJournalOfOtherUser, part) + UserName(st.st_uid));
        }
        if (slash == std::string::npos) return;
    }
}

// Every folder on the way to `path`, made where missing.
bool MakeFolders(const std::string& path) {
    for (std::size_t slash = 1;; ++slash) {
        slash = path.find('/', slash);
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Microseconds since the epoch, of an id "YYYYMMDD-HHMMSS-uuuuuu" read as UTC; nothing for
// another name.
std::optional<std::int64_t> IdTime(const std::string& id) {
    std::tm t{};
    unsigned micros = 0;
    int used = 0;
    // The id must be exactly 22 characters: 4+2+2 digits, a dash, 2+2+2 digits, a dash and 6
    // digits. %n counts what was read, so a name with more after it is refused.
    if (id.size() < 22 ||
        std::sscanf(id.c_str(), "%4d%2d%2d-%2d%2d%2d-%6u%n", &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec, &micros, &used) != 7 ||
        used != 22) {
        return std::nullopt;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return std::int64_t(::timegm(&t)) * 1000000 + micros;
}

std::string IdOf(std::int64_t micros) {
    const std::time_t seconds = micros / 1000000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char id[64];
    const std::size_t n = std::strftime(id, sizeof id, "%Y%m%d-%H%M%S", &utc);
    // The microseconds are zero-padded to six digits, so ids stay of one width while the year has
    // four digits, and string order is time order.
    std::snprintf(id + n, sizeof id - n, "-%06lld", static_cast<long long>(micros % 1000000));
    return id;
}

bool IsRunId(const std::string& id) {
    // Refusing a leading dot leaves out the dropped runs as well as "." and "..". A slash would
    // reach outside the journal folder.
    return !id.empty() && id.front() != '.' && id.find('/') == std::string::npos;
}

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
        // For "/x/y" the tries are "/x/y", "/x", then "/"; if even "/" fails, the limit is 0.
        if (slash == std::string::npos || at == "/") return 0;
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
    const std::uint64_t free = std::uint64_t(fs.f_bavail) * fs.f_frsize;
    // The limit is at most a tenth of the space free to unprivileged users, and never more than
    // kJournalBytes: 20 GB available gives 2 GB unless kJournalBytes is less.
    return std::min(kJournalBytes, free / 10);
}

std::optional<JournalFolder> JournalFolder::Open(const std::string& path, bool create) {
    if (path.empty()) {
        if (create) JournalPathForRun();  // no journal to be had: its error
        return std::nullopt;
    }
    std::string state = ParentOf(path);
    std::vector<std::string> below{path.substr(path.rfind('/') + 1)};
    if (path.ends_with(kUsualBelowState)) {
        state = path.substr(0, path.size() - kUsualBelowState.size());
        below = {"skorvane", "runs"};
    }
    CheckLinksOnTheWay(state);
    if (create && !MakeFolders(state)) CannotWrite(path, errno);
    // Only the state folder is opened by path. Every level below is reached with openat from the
    // folder just checked, so a link put in its place cannot redirect the walk.
    Fd folder(::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        if (errno == ENOENT && !create) return std::nullopt;
        CannotWrite(path, errno);
    }
    CheckOurs(folder.get(), state, false);
    std::string at = state;
    for (const std::string& name : below) {
        at += "/" + name;
        Fd inner = OpenFolder(folder.get(), name);
        if (!inner.valid() && errno == ENOENT) {
            if (!create) return std::nullopt;
            // EEXIST covers another process making the folder in between; the open that follows
            // then checks whatever is there.
            if (::mkdirat(folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
                CannotWrite(path, errno);
            }
            inner = OpenFolder(folder.get(), name);
        }
        if (!inner.valid()) CannotWrite(path, errno);
        CheckOurs(inner.get(), at, true);
        folder = std::move(inner);
    }
    return JournalFolder(std::move(folder), path);
}

std::vector<std::string> JournalFolder::Runs() const {
    std::vector<std::string> runs = Entries(Descriptor());
    std::erase_if(runs, [](const std::string& r) { return !IsRunId(r); });
    std::sort(runs.begin(), runs.end());
    return runs;
}

std::vector<std::string> JournalFolder::Dropped() const {
    std::vector<std::string> dropped = Entries(Descriptor());
    std::erase_if(dropped, [](const std::string& r) { return !r.starts_with(kDropped); });
    return dropped;
}

std::optional<RunFolder> JournalFolder::OpenRun(const std::string& id) const {
    if (!IsRunId(id)) return std::nullopt;
    Fd folder = OpenFolder(Descriptor(), id);
    if (!folder.valid()) return std::nullopt;
    return RunFolder(std::move(folder), id, path_ + "/" + id);
}

RunFolder JournalFolder::NewRun() const {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::int64_t micros = now;
    const std::vector<std::string> runs = Runs();
    // The new id comes after the newest run that reads as an id, even where the clock went back;
    // other names are passed over.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        if (const auto newest = IdTime(*it)) {
            micros = std::max(micros, *newest + 1);
            break;
        }
    }
    // Making the folder is the claim on an id. On EEXIST the next microsecond is tried, with at
    // most 101 ids in all, so two runs started in the same microsecond get different ids.
    for (int attempt = 0;; ++attempt, ++micros) {
        const std::string id = IdOf(micros);
        if (::mkdirat(Descriptor(), id.c_str(), 0700) == 0) {
            Fd folder = OpenFolder(Descriptor(), id);
            if (!folder.valid()) {
                const int error = errno;
                ::unlinkat(Descriptor(), id.c_str(), AT_REMOVEDIR);
                CannotWrite(path_ + "/" + id, error);
            }
            return RunFolder(std::move(folder), id, path_ + "/" + id);
        }
        if (errno != EEXIST || attempt == 100) CannotWrite(path_, errno);
    }
}

void JournalFolder::RemoveRun(const std::string& id) const {
    if (IsRunId(id)) RemoveTree(Descriptor(), id);
}

void JournalFolder::RemoveDropped(const std::stop_token& stop) const {
    for (const std::string& run : Dropped()) {
        // RemoveTree returns false once a stop is requested; the dropped runs not yet removed are
        // left for a later call.
        if (!RemoveTree(Descriptor(), run, [&] { return stop.stop_requested(); })) return;
    }
}

bool JournalFolder::DroppedBeyondLimits() const {
    const std::vector<std::string> dropped = Dropped();
    if (dropped.size() > kRunsKept) return true;
    std::uint64_t bytes = 0;
    for (const std::string& run : dropped) {
        const Fd folder = OpenFolder(Descriptor(), run);
        if (folder.valid()) bytes += BytesOnDisk(folder.get());
    }
    return bytes > JournalByteLimit(path_);
}

void JournalFolder::Prune(const std::string& keep) const {
    // The runs kept or dropped together: a run alone, or every run of a group, which counts
    // as one and is never split; the unit's age is its newest run's.
    struct Unit {
        std::vector<std::string> ids;
        std::uint64_t bytes = 0;
        bool held = false;  // holds `keep` or a run still at work
    };
    std::vector<Unit> units;
    std::map<std::string, std::size_t> groups;  // a group's unit
    std::uint64_t total = 0;
    for (const std::string& id : Runs()) {
        const std::optional<RunFolder> run = OpenRun(id);
        if (!run) continue;
        const std::string group = run->ReadGroup();
        std::size_t at = units.size();
        if (!group.empty()) {
            // A group's first run fixes its unit. A later run of that group moves the unit to the
            // end and leaves an empty slot, so units stay in the order of their newest runs: r1 in
            // group g, r2 alone and r3 in g give [empty, {r2}, {r1, r3}], then [{r2}, {r1, r3}]
            // once the empty units are erased.
            const auto [known, added] = groups.try_emplace(group, units.size());
            at = known->second;
            if (!added) {
                // Its age is its newest run's: the unit moves to this place.
                Unit moved = std::move(units[at]);
                units[at] = Unit{};
                units.push_back(std::move(moved));
                at = known->second = units.size() - 1;
            }
        }
        if (at == units.size()) units.emplace_back();
        Unit& unit = units[at];
        unit.ids.push_back(id);
        const std::uint64_t bytes = run->Bytes();
        unit.bytes += bytes;
        total += bytes;
        // A unit with any run that is `keep` or at work is held whole, so a group is kept or
        // dropped as one.
        unit.held = unit.held || id == keep || run->AtWork();
    }
    std::erase_if(units, [](const Unit& u) { return u.ids.empty(); });
    // What was dropped and is not removed yet still takes its bytes.
    for (const std::string& run : Dropped()) {
        const Fd folder = OpenFolder(Descriptor(), run);
        if (folder.valid()) total += BytesOnDisk(folder.get());
    }
    const std::uint64_t limit = JournalByteLimit(path_);
    std::size_t left = units.size();
    for (const Unit& unit : units) {
        // Units go oldest first until at most kRunsKept are left and the total fits the limit.
        // Held units are passed over but still count in `left`: with kRunsKept 3, five units under
        // the limit and the oldest held, the second and third units are dropped.
        if (left <= kRunsKept && total <= limit) break;
        if (unit.held) continue;
        for (const std::string& id : unit.ids) {
            const std::string dropped = kDropped + id;
            // A renamed run leaves the list from Runs at once and is deleted later by
            // RemoveDropped; where the rename fails, the run is removed here instead.
            if (::renameat(Descriptor(), id.c_str(), Descriptor(), dropped.c_str()) != 0) {
                RemoveTree(Descriptor(), id);
            }
        }
        total -= std::min(total, unit.bytes);
        --left;
    }
}

}  // namespace skorvane
