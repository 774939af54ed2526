// Failures caused for real on the disk, each in a child process of its own (so that a limit
// or another user applies to it alone): the kind of error raised, its message with the
// system's text for the errno behind it, and what the file holds afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "core/errors.h"
#include "core/lines/memo_file.h"
#include "core/lines/memo_strings.h"
#include "support/case_names.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

enum class Act { kLoad, kLoadAndSave, kSaveToPath };

struct Injected {
    const char* what;  // also the test's name, its words joined
    Act act;
    // Makes what the row needs in the folder; returns the path the act is on.
    std::function<std::string(const TempFolder&)> arrange;
    int limit;            // a resource limit for the act (RLIMIT_*), -1 for none
    rlim_t limitTo;       // for RLIMIT_NOFILE: every descriptor under it is taken first
    bool asOrdinaryUser;  // run as nobody where the tests run as root
    std::string kind;     // of the error raised
    const char* message;  // the fixed text, "%s" the path
    int error;            // the errno whose text follows the message; 0: nothing follows
    std::optional<std::string> after;  // what the path holds after; nothing: no file there
};

// A row by its words in a failure's report.
void PrintTo(const Injected& row, std::ostream* out) {
    *out << row.what;
}

std::string OldFile(const TempFolder& folder) {
    WriteFile(folder / "a.txt", "old\n", 0644);
    return folder / "a.txt";
}

const Injected kRows[] = {
    {"a missing file", Act::kLoad, [](const TempFolder& f) { return f / "missing.txt"; }, -1, 0,
     false, "EFOpenError", kCannotOpen, ENOENT, std::nullopt},
    {"a file on the way where a folder should be", Act::kLoad,
     [](const TempFolder& f) {
         OldFile(f);
         return f / "a.txt/b.txt";
     },
     -1, 0, false, "EFOpenError", kCannotOpen, ENOTDIR, std::nullopt},
    {"a folder in the file's place", Act::kLoad,
     [](const TempFolder& f) {
         ::mkdir((f / "folder.txt").c_str(), 0755);
         return f / "folder.txt";
     },
     -1, 0, false, "EFOpenError", kCannotOpen, EISDIR, std::nullopt},
    {"a file the user may not read", Act::kLoad,
     [](const TempFolder& f) {
         ::chmod(f.Path().c_str(), 0755);
         WriteFile(f / "a.txt", "old\n", 0200);
         return f / "a.txt";
     },
     -1, 0, true, "EFOpenError", kCannotOpen, EACCES, "old\n"},
    {"no descriptor to spare", Act::kLoad, OldFile, RLIMIT_NOFILE, 64, false, "EFOpenError",
     kCannotOpen, EMFILE, "old\n"},
    {"a read-only file", Act::kLoadAndSave,
     [](const TempFolder& f) {
         WriteFile(f / "a.txt", "old\n", 0444);
         return f / "a.txt";
     },
     -1, 0, false, "EFCreateError", kCannotCreate, EACCES, "old\n"},
    {"a new text over the file size limit", Act::kLoadAndSave, OldFile, RLIMIT_FSIZE, 100, false,
     "EWriteError", kStreamWrite, EFBIG, "old\n"},
    {"a hard-linked file written in place over the file size limit", Act::kLoadAndSave,
     [](const TempFolder& f) {
         const std::string path = OldFile(f);
         ::link(path.c_str(), (f / "second-name").c_str());
         return path;
     },
     RLIMIT_FSIZE, 100, false, "EWriteError", kStreamWrite, EFBIG, "old\n"},
    {"a new file in a missing folder", Act::kSaveToPath,
     [](const TempFolder& f) { return f / "missing/new.txt"; }, -1, 0, false, "EFCreateError",
     kCannotCreate, ENOENT, std::nullopt},
    {"a new file in a folder the user may not write", Act::kSaveToPath,
     [](const TempFolder& f) {
         ::chmod(f.Path().c_str(), 0555);
         return f / "new.txt";
     },
     -1, 0, true, "EFCreateError", kCannotCreate, EACCES, std::nullopt},
    {"a link that leads to itself", Act::kSaveToPath,
     [](const TempFolder& f) {
         ::symlink("self", (f / "self").c_str());
         return f / "self";
     },
     -1, 0, false, "EFCreateError", kCannotCreate, ELOOP, std::nullopt},
    {"a pipe in the file's place, where no call fails", Act::kLoad,
     [](const TempFolder& f) {
         ::mkfifo((f / "pipe").c_str(), 0644);
         return f / "pipe";
     },
     -1, 0, false, "EFOpenError", kCannotOpen, 0, std::nullopt},
};

std::string KindOf(const Exception& e) {
    if (dynamic_cast<const EFOpenError*>(&e)) return "EFOpenError";
    if (dynamic_cast<const EFCreateError*>(&e)) return "EFCreateError";
    if (dynamic_cast<const EWriteError*>(&e)) return "EWriteError";
    if (dynamic_cast<const EReadError*>(&e)) return "EReadError";
    return "another kind";
}

void DoAct(const Injected& row, const std::string& path) {
    TMemoStrings box;
    if (row.act != Act::kSaveToPath && !LoadLinesFromFile(box, path)) return;
    box.SetText("new text, longer than any limit of a row: " + std::string(200, 'x'));
    if (row.act != Act::kLoad) SaveLinesToPath(box, path);
}

void ApplyLimit(const Injected& row) {
    if (row.limit < 0) return;
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{row.limitTo, row.limitTo};
    ::setrlimit(row.limit, &limit);
    if (row.limit == RLIMIT_NOFILE) {
        // UBSan checks the type of an object the first time through a pipe of its own; with
        // no descriptor left it cannot, and takes the error raised for one of no known type.
        // Raised once before, the error is known to it.
        try {
            throw EFOpenError("");
        } catch (const Exception& e) {
            (void)e.Message();
        }
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
    }
}

// "<kind>\n<errno>\n<message>" of the error the act raised in a child, "none" for none.
std::string RunInChild(const Injected& row, const std::string& path) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string report = "none";
        if (row.asOrdinaryUser && ::geteuid() == 0 &&
            (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            report = "cannot become nobody";
        } else {
            ApplyLimit(row);
            try {
                DoAct(row, path);
            } catch (const Exception& e) {
                report = KindOf(e) + "\n" + std::to_string(e.Errno()) + "\n" + e.Message();
            }
        }
        const bool sent =
            ::write(out[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(out[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return report;
}

class SystemErrors : public ::testing::TestWithParam<Injected> {};

TEST_P(SystemErrors, KeepTheirErrnoAndItsTextAndTheFileAsItWas) {
    const Injected& row = GetParam();
    TempFolder folder;
    const std::string path = row.arrange(folder);
    const std::string systemText = row.error ? std::string(": ") + std::strerror(row.error) : "";
    const std::string expected = row.kind + "\n" + std::to_string(row.error) + "\n" +
                                 FormatMessage(row.message, path) + systemText;
    EXPECT_EQ(RunInChild(row, path), expected);
    struct stat st {};
    const bool isFile = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (row.after) {
        ::chmod(path.c_str(), 0644);  // readable again, for the check
        EXPECT_TRUE(isFile && ReadFile(path) == *row.after) << "the file keeps its text";
    } else {
        EXPECT_FALSE(isFile) << "no file was made";
    }
    EXPECT_EQ(testing::ListFolder(folder.Path()).find("skorvane"), std::string::npos)
        << "no hidden file stays behind";
}

std::string NameOf(const ::testing::TestParamInfo<Injected>& info) {
    return testing::CaseName(info.param.what);
}

INSTANTIATE_TEST_SUITE_P(Injected, SystemErrors, ::testing::ValuesIn(kRows), NameOf);

}  // namespace
}  // namespace skorvane
