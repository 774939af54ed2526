// The batch driver under the limits a user may set (ulimit): every command ends with one of
// its own messages or succeeds, and leaves every file whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/disk/loaded_file.h"
#include "core/journal/run_log.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

struct Ended {
    int exitCode = -1;  // -1: ended by a signal
    int signal = 0;
    std::string output;  // stdout and stderr together
};

// mulzo-batch with `args`, its limit `resource` set to `bytes` before it starts, and the
// signals it may die of at their defaults, as a shell would leave them.
Ended RunLimited(int resource, rlim_t bytes, const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit limit { bytes, bytes };
        ::setrlimit(resource, &limit);
        std::vector<char*> argv{const_cast<char*>(MULZO_BATCH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(MULZO_BATCH, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    Ended ended;
    std::array<char, 4096> buffer{};
    for (ssize_t n; (n = ::read(pipeFds[0], buffer.data(), buffer.size())) > 0;) {
        ended.output.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) ended.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
    return ended;
}

Ended RunUnlimited(const std::vector<std::string>& args) {
    return RunLimited(RLIMIT_AS, RLIM_INFINITY, args);
}

// Whether the last line is one of the program's own messages, as its error box words them.
bool EndsWithOurMessage(const std::string& output) {
    std::string last = output.substr(0, output.find_last_not_of('\n') + 1);
    last = last.substr(last.find_last_of('\n') + 1);
    for (const char* start :
         {"Text exceeds memo capacity.", "Cannot open file ", "Cannot create file ",
          "Stream write error", "Stream read error", "Cannot open folder ",
          "Cannot write the undo journal ", "mulzo-batch: ", "  "}) {
        if (last.starts_with(start)) return true;
    }
    return false;
}

class LimitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);  // the journal, the test's own
        WriteFile(texts / "search", "begin\n");
        WriteFile(texts / "replace", "BEGIN\n");
    }
    std::vector<std::string> RunOf(const std::string& folder) const {
        return {folder, "*.txt", texts / "search", texts / "replace"};
    }
    static std::string StateHome() { return std::getenv("XDG_STATE_HOME"); }
    TempFolder texts, state;
};

// A file's text before a run and after it.
struct FileTexts {
    std::string name, before, after, afterKeepingBreaks;
};

// Small files, one with a second name (saved in place), one in a subfolder, and one of
// some megabytes, so that some limits run out while the texts are loaded.
std::vector<FileTexts> WorkFiles() {
    std::string big, bigAfter, bigKept;
    for (int i = 0; i < 200000; ++i) {
        big += i % 1000 == 0 ? "begin\n" : "some text\n";
        bigAfter += i % 1000 == 0 ? "BEGIN\r\n" : "some text\r\n";
        bigKept += i % 1000 == 0 ? "BEGIN\n" : "some text\n";
    }
    return {{"a.txt", "begin\nend\n", "BEGIN\r\nend\r\n", "BEGIN\nend\n"},
            {"linked.txt", "x\nbegin\n", "x\r\nBEGIN\r\n", "x\nBEGIN\n"},
            {"big.txt", big, bigAfter, bigKept},
            {"sub/c.txt", "begin\n", "BEGIN\r\n", "BEGIN\n"}};
}

void WriteWorkFiles(const TempFolder& work, const std::vector<FileTexts>& files) {
    ::mkdir((work / "sub").c_str(), 0755);
    for (const FileTexts& f : files) WriteFile(work / f.name, f.before);
    ::link((work / "linked.txt").c_str(), (work / "linked-too").c_str());
}

// The smallest address space (to a page) in which the program starts at all; 0 where even
// a gigabyte is not enough.
rlim_t LoadersFloor() {
    constexpr rlim_t kPage = 4096;
    rlim_t fails = kPage, starts = rlim_t{1} << 30;
    if (RunLimited(RLIMIT_AS, starts, {"--version"}).exitCode != 0) return 0;
    while (starts - fails > kPage) {
        const rlim_t middle = (fails + starts) / 2 / kPage * kPage;
        (RunLimited(RLIMIT_AS, middle, {"--version"}).exitCode == 0 ? starts : fails) = middle;
    }
    return starts;
}

// A command of the sweep below.
enum class Kind {
    kRun,        // replaces in the files it takes
    kPreview,    // writes nothing
    kUndo,       // after a run made without a limit
    kAfterARun,  // writes nothing, after a run made without a limit
};
struct Command {
    const char* name;
    std::vector<std::string> options;  // before the run's operands, where it takes them
    Kind kind;
    bool keepsBreaks = false;
    bool reachesSubfolder = false;
};

// What a file may hold after `command` ended with `exitCode`: on success all it should
// hold, else its old text or its new one.
void ExpectWhole(const Command& command, int exitCode, const FileTexts& file,
                 const std::string& now) {
    const std::string& changed = command.keepsBreaks ? file.afterKeepingBreaks : file.after;
    const bool taken = command.reachesSubfolder || !file.name.starts_with("sub/");
    EXPECT_TRUE(now == file.before || now == changed) << file.name << " is torn";
    if (command.kind == Kind::kPreview) {
        EXPECT_TRUE(now == file.before) << file.name << " written by a preview";
    }
    if (exitCode != 0) return;
    if (command.kind == Kind::kRun && taken) {
        EXPECT_TRUE(now == changed) << file.name << " left out of a run that succeeded";
    }
    if (command.kind == Kind::kUndo && taken) {
        EXPECT_TRUE(now == file.before) << file.name << " left out of an undo that succeeded";
    }
}

// From the least address space the program starts in, upward in steps of 2 MB, until every
// command succeeds: each ends with 0, 1 with our message, or 2, never by a signal or an
// uncaught exception, and every file holds its old or its new text. A run keeps a journal
// (of its own, in XDG_STATE_HOME).
TEST_F(LimitsTest, EveryCommandAnswersAnAddressSpaceLimitWithOurMessageAndTearsNoFile) {
    if (!testing::kAddressSpaceLimitsWork) GTEST_SKIP() << "the sanitizers reserve too much";
    const Command commands[] = {
        {"run", {}, Kind::kRun},
        {"keep", {"--line-breaks", "keep"}, Kind::kRun, true},
        {"recursive", {"--recursive"}, Kind::kRun, false, true},
        {"files-from", {"--files-from", "LIST"}, Kind::kRun, false, true},
        {"dry-run", {"--dry-run"}, Kind::kPreview},
        {"diff", {"--diff"}, Kind::kPreview},
        {"json", {"--json"}, Kind::kPreview},
        {"undo", {"--undo"}, Kind::kUndo},
        {"history", {"--history"}, Kind::kAfterARun},
    };
    const rlim_t floor = LoadersFloor();
    ASSERT_GT(floor, 0u);
    constexpr rlim_t kStep = 2 << 20, kMostAbove = 160 << 20;
    const std::vector<FileTexts> files = WorkFiles();
    bool allSucceeded = false;
    for (rlim_t limit = floor; !allSucceeded && limit <= floor + kMostAbove; limit += kStep) {
        allSucceeded = true;
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(command.name) + " in " + std::to_string(limit >> 10) + " KB");
            TempFolder work, commandState;
            ::setenv("XDG_STATE_HOME", commandState.Path().c_str(), 1);
            WriteWorkFiles(work, files);
            WriteFile(work / "list", "a.txt\nlinked.txt\nbig.txt\nsub/c.txt\n");
            std::vector<std::string> args = command.options;
            for (std::string& a : args) a = a == "LIST" ? work / "list" : a;
            if (command.kind == Kind::kUndo || command.kind == Kind::kAfterARun) {
                ASSERT_EQ(RunUnlimited(RunOf(work.Path())).exitCode, 0);
            } else {
                for (const std::string& a : RunOf(work.Path())) args.push_back(a);
            }
            const Ended ended = RunLimited(RLIMIT_AS, limit, args);
            allSucceeded = allSucceeded && ended.exitCode == 0;
            EXPECT_EQ(ended.signal, 0) << ended.output;
            EXPECT_TRUE(ended.exitCode == 0 || ended.exitCode == 1 || ended.exitCode == 2)
                << ended.exitCode << ": " << ended.output;
            EXPECT_EQ(ended.output.find("terminate called"), std::string::npos) << ended.output;
            if (ended.exitCode == 1) {
                EXPECT_TRUE(EndsWithOurMessage(ended.output)) << ended.output;
            }
            for (const FileTexts& f : files) {
                ExpectWhole(command, ended.exitCode, f, ReadFile(work / f.name));
            }
        }
    }
    EXPECT_TRUE(allSucceeded) << "no limit up to " << (kMostAbove >> 20)
                              << " MB above the floor lets every command succeed";
}

// Just above the floor, finely: git's ignore rules are read (by libgit2) with what little
// memory there is, or the run ends with our message; never a crash, and never an ignored
// file changed by a run that says it succeeded.
TEST_F(LimitsTest, GitsIgnoreRulesUnderLittleMemoryAreFollowedOrTheRunEndsWithOurMessage) {
    if (!testing::kAddressSpaceLimitsWork) GTEST_SKIP() << "the sanitizers reserve too much";
    const rlim_t floor = LoadersFloor();
    ASSERT_GT(floor, 0u);
    constexpr rlim_t kStep = 64 << 10, kAbove = 6 << 20;
    for (rlim_t limit = floor; limit <= floor + kAbove; limit += kStep) {
        SCOPED_TRACE(std::to_string(limit >> 10) + " KB");
        TempFolder work;
        ASSERT_EQ(std::system(("git init -q '" + work.Path() + "'").c_str()), 0);
        WriteFile(work / ".gitignore", "ignored.txt\n");
        WriteFile(work / "ignored.txt", "begin\n");
        WriteFile(work / "a.txt", "begin\n");
        std::vector<std::string> args = RunOf(work.Path());
        args.insert(args.begin(), {"--recursive", "--no-undo"});  // the journal: above
        const Ended ended = RunLimited(RLIMIT_AS, limit, args);
        EXPECT_EQ(ended.signal, 0) << ended.output;
        EXPECT_TRUE(ended.exitCode == 0 || ended.exitCode == 1) << ended.output;
        if (ended.exitCode == 1) {
            EXPECT_TRUE(EndsWithOurMessage(ended.output)) << ended.output;
        }
        if (ended.exitCode == 0) {
            EXPECT_EQ(ReadFile(work / "a.txt"), "BEGIN\r\n");
        }
        EXPECT_EQ(ReadFile(work / "ignored.txt"), "begin\n");
    }
}

// A tree of more folders than the descriptor limit: the run holds no descriptor for every
// folder it met, with and without the journal.
TEST_F(LimitsTest, ATreeOfManyFoldersRunsWholeUnderADescriptorLimit) {
    TempFolder work;
    constexpr int kFolders = 300;
    for (int i = 0; i < kFolders; ++i) {
        const std::string folder = work / ("d" + std::to_string(i));
        ::mkdir(folder.c_str(), 0755);
        WriteFile(folder + "/f.txt", "begin\n");
    }
    for (const rlim_t descriptors : {rlim_t{64}, rlim_t{40}}) {
        for (const bool journal : {false, true}) {
            std::vector<std::string> command{"--recursive"};
            if (!journal) command.push_back("--no-undo");
            for (const std::string& arg : RunOf(work.Path())) command.push_back(arg);
            const Ended ended = RunLimited(RLIMIT_NOFILE, descriptors, command);
            EXPECT_EQ(ended.exitCode, 0) << descriptors << " " << journal << ": " << ended.output;
            int changed = 0;
            for (int i = 0; i < kFolders; ++i) {
                const std::string file = work / ("d" + std::to_string(i) + "/f.txt");
                changed += ReadFile(file) == "BEGIN\r\n" ? 1 : 0;
                WriteFile(file, "begin\n");
            }
            EXPECT_EQ(changed, kFolders) << descriptors << " " << journal;
        }
    }
}

// A write past the file size limit is the error of that write, also where an undo or the
// repair at start writes: the program ends with its message, never of SIGXFSZ, and the file
// is whole (at the latest once a start without the limit has repaired it).
TEST_F(LimitsTest, AWritePastTheFileSizeLimitEndsWithOurMessage) {
    constexpr rlim_t kLimit = 10 << 10;
    const std::string before = "begin\n" + std::string(450000, 'x'),
                      after = "BEGIN\r\n" + std::string(450000, 'x');
    const struct Row {
        const char* name;
        // Leaves in `work`/a.txt what the command under the limit is to put right.
        std::function<void(const TempFolder&)> prepare;
        std::vector<std::string> command;
        std::string whole;  // a.txt in the end
        // 1: the command fails with our message; 0: it works, and a line says what waits.
        int exitCode;
        const char* told;
    } rows[] = {
        {"undo",
         [&](const TempFolder& work) {
             WriteFile(work / "a.txt", before);
             ASSERT_EQ(RunUnlimited(RunOf(work.Path())).exitCode, 0);
         },
         {"--undo"},
         after,
         1,
         nullptr},
        {"repair at start",
         [&](const TempFolder& work) {
             // The journal of a run killed during an in-place save of a.txt.
             WriteFile(work / "a.txt", "half written");
             struct stat st {};
             ASSERT_EQ(::stat((work / "a.txt").c_str(), &st), 0);
             const std::string run = StateHome() + "/skorvane/runs/20261217-000000-000000";
             ASSERT_EQ(std::system(("mkdir -p '" + run + "'").c_str()), 0);
             LoggedFile file;
             file.number = 1;
             file.path = work / "a.txt";
             file.old = StampOf(st);
             file.old.size = static_cast<std::int64_t>(before.size());
             file.inPlace = true;
             WriteFile(run + "/1", before);
             WriteFile(run + "/1.new", "half written");  // the save's text, written whole
             const RunLogWriter log;
             WriteFile(run + "/log", log.Start({0, work.Path(), "*.txt", "", "", {}}) +
                                         log.Coming(file) + log.Kept(1) + log.NewKept(1) +
                                         log.Begun(1));
         },
         {"--history"},
         before,
         0,
         "could not be repaired now"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder work, rowState;
        ::setenv("XDG_STATE_HOME", rowState.Path().c_str(), 1);
        row.prepare(work);
        const Ended limited = RunLimited(RLIMIT_FSIZE, kLimit, row.command);
        EXPECT_EQ(limited.signal, 0) << strsignal(limited.signal);
        EXPECT_EQ(limited.exitCode, row.exitCode) << limited.output;
        if (row.told) {
            EXPECT_NE(limited.output.find(row.told), std::string::npos) << limited.output;
        } else {
            EXPECT_TRUE(EndsWithOurMessage(limited.output)) << limited.output;
        }
        EXPECT_EQ(RunUnlimited({"--history"}).exitCode, 0);
        const std::string now = ReadFile(work / "a.txt");
        EXPECT_TRUE(now == row.whole)
            << "a.txt holds " << now.size() << " bytes: " << now.substr(0, 20);
    }
}

}  // namespace
}  // namespace skorvane
