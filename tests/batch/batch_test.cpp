// The batch driver as a program: arguments, exit codes, what it prints and what it writes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "batch/batch_run.h"
#include "core/journal/journal_folder.h"
#include "core/journal/run_log.h"
#include "core/version.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Each test gets three fresh temporary folders: `folder` for the files a run works on, `texts` for
// the search and replace texts, and `state` for the undo journal.
class BatchTest : public ::testing::Test {
  protected:
    // Child runs inherit XDG_STATE_HOME, so their journal lies in this test's own folder and no
    // test sees another's runs. The default texts replace the two lines "begin" and "end" with one
    // line.
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);  // the journal, the test's own
        WriteFile(texts / "search", "begin\nend\n");
        WriteFile(texts / "replace", "BEGIN-END\n");
    }
    TempFolder folder, texts, state;
};

// Only names matching one of the ';'-separated masks are taken, so c.dat keeps its bytes. In each
// rewritten file every break comes out as CRLF, and a last line without a break, like a.txt's "y",
// stays without one.
TEST_F(BatchTest, RewritesTheMatchingFilesAndPrintsNothing) {
    WriteFile(folder / "a.txt", "x\nbegin\nend\ny");
    WriteFile(folder / "b.htm", "begin\nend\n");
    WriteFile(folder / "c.dat", "begin\nend\n");
    const Result r = RunBatch({folder.Path(), "*.txt;*.htm", texts / "search", texts / "replace"});
    EXPECT_EQ(r.exitCode, 0);
    // A successful run prints nothing on either stream, which RunCommand reads together.
    EXPECT_EQ(r.stderrText, "");
    EXPECT_EQ(ReadFile(folder / "a.txt"), "x\r\nBEGIN-END\r\ny");
    EXPECT_EQ(ReadFile(folder / "b.htm"), "BEGIN-END\r\n");
    EXPECT_EQ(ReadFile(folder / "c.dat"), "begin\nend\n");
}

// A mask part that names a folder takes the files there, not those of the same name here.
TEST_F(BatchTest, AMaskPartThatNamesAFolderReplacesInThatFolder) {
    // A folder outside `folder`, named by an absolute mask part.
    TempFolder other;
    // The same q.txt in the top folder, in sub and in the other folder; only the two named by a
    // mask part may change.
    for (const std::string& at : {folder.Path(), folder / "sub", other.Path()}) {
        ::mkdir(at.c_str(), 0755);
        WriteFile(at + "/q.txt", "x\nbegin\nend\n");
    }
    const Result r = RunBatch(
        {folder.Path(), "sub/*.txt;" + other / "*.txt", texts / "search", texts / "replace"});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(ReadFile(folder / "sub/q.txt"), "x\r\nBEGIN-END\r\n");
    EXPECT_EQ(ReadFile(other / "q.txt"), "x\r\nBEGIN-END\r\n");
    // No mask part names the top folder itself, so its q.txt stays as it was.
    EXPECT_EQ(ReadFile(folder / "q.txt"), "x\nbegin\nend\n");
}

TEST_F(BatchTest, RelativePathsAreTakenFromTheCallersDirectory) {
    ::mkdir((texts / "files").c_str(), 0755);
    WriteFile(texts / "files/a.txt", "begin\nend\n");
    // popen runs the program in the test's own working folder, so that folder is changed for the
    // run and set back straight after, before any expectation can end the test.
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(texts.Path());
    // The folder and both texts are relative names, to be found from texts.
    const Result r = RunBatch({"files", "*.txt", "search", "replace"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(ReadFile(texts / "files/a.txt"), "BEGIN-END\r\n");
}

TEST_F(BatchTest, TheFirstErrorIsPrintedAsTheErrorBoxShowsIt) {
    WriteFile(folder / "1.txt", "begin\nend\n");
    // Made read-only, so writing it fails after 1.txt has been written.
    WriteFile(folder / "2.txt", "begin\nend\n", 0444);
    WriteFile(folder / "3.txt", "begin\nend\n");
    const Result r = RunBatch({folder.Path(), "*.txt", texts / "search", texts / "replace"});
    // The run stops at its first failing file: exit 1, and one line naming the file with the
    // system's text for EACCES and a full stop.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stderrText, "Cannot create file " + folder.Path() +
                                "/2.txt: " + SystemTextOfBatch(EACCES) + ".\n");
    EXPECT_EQ(ReadFile(folder / "1.txt"), "BEGIN-END\r\n");
    // Files after the failing one are left as they were.
    EXPECT_EQ(ReadFile(folder / "3.txt"), "begin\nend\n");
}

// Each file is either all old or all new; returns how many are new.
int CountNewFiles(const TempFolder& folder, int files, const std::string& oldBytes,
                  const std::string& newBytes) {
    int changed = 0;
    for (int i = 0; i < files; ++i) {
        const std::string bytes = ReadFile(folder / (std::to_string(i) + ".txt"));
        // Anything but exactly the old or the new bytes is reported with the file's number.
        EXPECT_TRUE(bytes == oldBytes || bytes == newBytes) << i << ".txt is half-written";
        changed += bytes == newBytes;
    }
    return changed;
}

int CountOurFiles(const TempFolder& folder) {
    // The program's own files are recognised by ".skorvane-" in their names; each occurrence in
    // the listing counts.
    const std::string names = testing::ListFolder(folder.Path());
    int count = 0;
    for (auto at = names.find(".skorvane-"); at != std::string::npos;
         at = names.find(".skorvane-", at + 1)) {
        ++count;
    }
    return count;
}

// A run stopped by a signal midway: SIGINT and SIGTERM end it after the file at hand with
// nothing of ours left behind; after SIGKILL at most the one file being renamed remains.
TEST_F(BatchTest, ASignalMidwayLeavesEveryFileWholeAndNothingBehind) {
    // Exit codes 130 and 143 are 128 plus the signal's number, as a shell reports a death by that
    // signal; -1 marks SIGKILL, which only the wait status can show.
    const struct {
        int signal;
        int exitCode;  // -1: killed
        int strayFilesAtMost;
    } cases[] = {{SIGINT, 130, 0}, {SIGTERM, 143, 0}, {SIGKILL, -1, 1}};
    // Two thousand files of about 20 KB make a run long enough for the signal to arrive while
    // files are still being written.
    constexpr int kFiles = 2000;
    const std::string oldBytes = "begin\nend\n" + std::string(20000, 'x') + "\n";
    const std::string newBytes = "BEGIN-END\r\n" + std::string(20000, 'x') + "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        TempFolder work;
        for (int i = 0; i < kFiles; ++i) WriteFile(work / (std::to_string(i) + ".txt"), oldBytes);
        // The child's stderr goes into this pipe so that its "stopped by" message can be read;
        // fork and exec are used instead of RunCommand to have a pid to signal.
        int errPipe[2];
        ASSERT_EQ(::pipe(errPipe), 0);
        const pid_t child = ::fork();
        // In the child: stderr onto the pipe, then the program; if exec fails, _exit(127) leaves
        // without running the test process's exit handlers.
        if (child == 0) {
            ::dup2(errPipe[1], 2);
            ::execl(MULZO_BATCH, MULZO_BATCH, work.Path().c_str(), "*.txt",
                    (texts / "search").c_str(), (texts / "replace").c_str(), nullptr);
            ::_exit(127);
        }
        ::close(errPipe[1]);
        // Well into the run: its first file saved (a fixed wait may end before a slow start,
        // a sanitized one under load, has set its handlers).
        for (int waited = 0; waited < 20000 && ReadFile(work / "0.txt") != newBytes; waited += 5) {
            ::usleep(5000);
        }
        ::kill(child, c.signal);
        // read reaches end of file only once the child has exited, since the parent closed its own
        // write end of the pipe above.
        std::string errText;
        char buffer[256];
        for (ssize_t n; (n = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
            errText.append(buffer, n);
        ::close(errPipe[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // SIGKILL cannot be caught, so only that the child died of a signal is checked.
        if (c.exitCode < 0) {
            EXPECT_TRUE(WIFSIGNALED(status));
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            // An exit of 0 means every file was done before the signal came; GTEST_SKIP returns
            // from the test, so the remaining signals are then not tried.
            if (WEXITSTATUS(status) == 0) GTEST_SKIP() << "the run ended before the signal came";
            EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
            EXPECT_NE(errText.find("stopped by"), std::string::npos) << errText;
        }
        // Every file must be whole, whatever the signal.
        const int changed = CountNewFiles(work, kFiles, oldBytes, newBytes);
        // At least one file still old shows that the signal came midway.
        EXPECT_LT(changed, kFiles) << "the signal came after the run";
        EXPECT_LE(CountOurFiles(work), c.strayFilesAtMost);
        // The next start of the program removes what a killed run left; --history serves as a
        // start that changes no file.
        RunBatch({"--history"});  // the next start removes what a killed run left
        EXPECT_EQ(CountOurFiles(work), 0);
    }
}

// Kills at moments spread over a run of plain files and a hard-linked one saved in place:
// after the next start every file holds its whole old text or its whole new one, nothing of
// ours is left in the folder, an in-place save cut off midway has its old text back, and an
// undo then gives every file its old text.
TEST_F(BatchTest, AKillAtAnyMomentOfARunTearsNoFile) {
#if defined(__SANITIZE_ADDRESS__)
    // kBigLines counts lines: each pass of the loop below adds two, so it runs kBigLines / 2
    // times.
    constexpr std::size_t kBigLines = 2 << 20;  // 20 MB: the sanitized build is slow
#else
    constexpr std::size_t kBigLines = 20 << 20;  // 200 MB
#endif
    std::string oldBig, newBig;
    for (std::size_t i = 0; i < kBigLines / 2; ++i) {
        // Every 4096th pair of lines is the search text, so the matches are spread through the
        // file; the other pairs never match.
        oldBig += i % 4096 == 0 ? "begin\nend\n" : "text\nmore\n";
        newBig += i % 4096 == 0 ? "BEGIN-END\r\n" : "text\r\nmore\r\n";
    }
    const std::string oldSmall = "begin\nend\n", newSmall = "BEGIN-END\r\n";
    // big.txt is left out here because it is checked through its link.
    const std::vector<std::string> small = {"a.txt", "c.txt", "d.txt"};
    // big-link is a second name for big.txt that no mask matches. It shows big.txt's new bytes
    // only if big.txt is written in place, since a new file renamed over big.txt would leave the
    // link with the old ones.
    const auto prepare = [&](const TempFolder& work) {
        WriteFile(work / "a.txt", oldSmall);
        WriteFile(work / "big.txt", oldBig);
        ASSERT_EQ(::link((work / "big.txt").c_str(), (work / "big-link").c_str()), 0);
        for (const std::string& name : {"c.txt", "d.txt"}) WriteFile(work / name, oldSmall);
    };
    // Starts a run without waiting for it, its output going where the test's goes, and returns its
    // pid.
    const auto start = [&](const TempFolder& work) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(MULZO_BATCH, MULZO_BATCH, work.Path().c_str(), "*.txt",
                    (texts / "search").c_str(), (texts / "replace").c_str(), nullptr);
            ::_exit(127);
        }
        return child;
    };
    using Clock = std::chrono::steady_clock;
    TempFolder timed;
    prepare(timed);
    // An uninterrupted run is timed so that the kill moments can be spread over a run's length.
    const auto began = Clock::now();
    int status = 0;
    ::waitpid(start(timed), &status, 0);
    const auto whole = Clock::now() - began;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The link holding the new bytes shows that a hard-linked file is saved in place.
    ASSERT_EQ(ReadFile(timed / "big-link"), newBig);
    // Whether the run's journal says an in-place save has begun and not ended.
    const auto inPlaceUnderWay = [&] {
        const std::string runs = state / "skorvane/runs";
        const auto journal = skorvane::JournalFolder::Open(runs, false);
        for (const std::string& run : journal ? journal->Runs() : std::vector<std::string>{}) {
            if (!testing::Exists(runs + "/" + run + "/log")) continue;
            const auto log = skorvane::ParseRunLog(ReadFile(runs + "/" + run + "/log"));
            if (!log) continue;
            for (const auto& f : log->files) {
                if (f.begun && !f.placed) return true;
            }
        }
        return false;
    };
    // Moments spread over the whole run, then moments just after the in-place write began.
    std::vector<std::function<void()>> waits;
    constexpr int kMoments = 8;
    // Seven moments, at 1/8 up to 7/8 of the timed run.
    for (int k = 1; k < kMoments; ++k) {
        waits.push_back([&, k] { std::this_thread::sleep_for(whole * k / kMoments); });
    }
    for (const int ms : {0, 2, 5, 10, 20, 40}) {
        // Six more: wait until the journal shows an in-place save under way, polling every half
        // millisecond for at most twice the timed run, then wait 0 to 40 ms longer.
        waits.push_back([&, ms] {
            for (const auto until = Clock::now() + whole * 2; Clock::now() < until;) {
                if (inPlaceUnderWay()) break;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        });
    }
    // Counts kills that left the hard-linked file torn before the next start repaired it; the
    // count is only recorded, not checked.
    int tornBeforeRepair = 0;
    for (std::size_t k = 0; k < waits.size(); ++k) {
        SCOPED_TRACE("kill moment " + std::to_string(k));
        // The journal is emptied before each moment, so the log polled and the run taken back by
        // --undo belong to this moment alone.
        if (const auto journal = skorvane::JournalFolder::Open(state / "skorvane/runs", false)) {
            for (const std::string& run : journal->Runs()) journal->RemoveRun(run);
        }
        TempFolder work;
        prepare(work);
        const pid_t child = start(work);
        // Returns at the chosen moment; the child is killed straight after and reaped.
        waits[k]();
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        const std::string big = ReadFile(work / "big-link");
        // Read before --history, whose start may restore it.
        tornBeforeRepair += big != oldBig && big != newBig;
        // This start is what repairs an in-place save cut off midway.
        EXPECT_EQ(RunBatch({"--history"}).exitCode, 0);
        const std::string repaired = ReadFile(work / "big.txt");
        EXPECT_TRUE(repaired == oldBig || repaired == newBig) << "big.txt is torn";
        // Both names still show one file, so the repair wrote in place too.
        EXPECT_EQ(ReadFile(work / "big-link"), repaired);
        for (const std::string& name : small) {
            const std::string bytes = ReadFile(work / name);
            EXPECT_TRUE(bytes == oldSmall || bytes == newSmall) << name;
        }
        EXPECT_EQ(CountOurFiles(work), 0);
        // And the journal knows every file the run changed: its undo gives back all.
        RunBatch({"--undo"});
        EXPECT_EQ(ReadFile(work / "big-link"), oldBig);
        for (const std::string& name : small) EXPECT_EQ(ReadFile(work / name), oldSmall) << name;
    }
    // RecordProperty writes the count into the test's XML report.
    RecordProperty("torn before the repair", tornBeforeRepair);
}

TEST_F(BatchTest, OptionsForHelpVersionAndCounts) {
    // a.txt holds the search text; b.txt does not.
    WriteFile(folder / "a.txt", "begin\nend\n");
    WriteFile(folder / "b.txt", "other\r\n");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string output;  // stdout and stderr together
        // When false, only a prefix is compared, so the help text may go on past the usage lines.
        bool wholeOutput;    // else: the output starts with it
    } cases[] = {
        {{"--help"},
         0,
         "usage: mulzo-batch [--stats] [--must-match] [--line-breaks crlf|keep] [--codepage NAME]\n"
         "                   FOLDER MASKS SEARCH_FILE REPLACE_FILE\n",
         false},
        {{"--version"}, 0, "mulzo-batch " + std::string(kVersion) + "\n", true},
        {{"--frobnicate", folder.Path(), "*.txt", texts / "search", texts / "replace"},
         2,
         "mulzo-batch: unknown option --frobnicate\n",
         false},
        {{"--stats", folder.Path(), "*.txt", texts / "search", texts / "replace"},
         0,
         "listed 2, changed 1, unchanged 1, skipped 0, replaced 1, read 17 bytes, written 11 "
         "bytes\n",
         true},
    };
    // In the --stats row a.txt changes and b.txt is listed but unchanged: the 17 bytes read are 10
    // + 7 from the two files, and the 11 written are a.txt's new "BEGIN-END\r\n".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Result r = RunBatch(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        if (c.wholeOutput) {
            EXPECT_EQ(r.stderrText, c.output);
        } else {
            EXPECT_EQ(r.stderrText.substr(0, c.output.size()), c.output);
        }
    }
}

// One typed text, each file matched in its own encoding; every other byte stays.
TEST_F(BatchTest, ACyrillicTextIsReplacedInUtf8AndInLegacyCodePageFilesAlike) {
    // The search and replace texts as typed, in UTF-8; the byte strings after them are what the
    // legacy-page files hold before and are to hold after, each as its variable's name says.
    const std::string hello = "Привет", greeting = "Здравствуй";  // UTF-8
    const std::string hello1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    const std::string greeting1251 = "\xC7\xE4\xF0\xE0\xE2\xF1\xF2\xE2\xF3\xE9";
    const std::string helloKoi8 = "\xF0\xD2\xC9\xD7\xC5\xD4";
    const std::string greetingKoi8 = "\xFA\xC4\xD2\xC1\xD7\xD3\xD4\xD7\xD5\xCA";
    // A UTF-8 byte order mark, and one two-byte UTF-8 character.
    const std::string bom = "\xEF\xBB\xBF", eAcute = "\xC3\xA9";
    WriteFile(texts / "search", hello + "\n");
    WriteFile(texts / "replace", greeting + "\n");
    const struct {
        const char* file;
        std::string before, after;
        const char* codePage;
    } cases[] = {
        {"utf8.txt", hello + ", мир\r\n", greeting + ", мир\r\n", "auto"},
        {"bom.txt", bom + hello + "\r\n", bom + greeting + "\r\n", "auto"},
        {"cp1251.txt", hello1251 + "!\r\n", greeting1251 + "!\r\n", "auto"},
        {"mixed.txt", hello1251 + " " + eAcute + "\r\n", greeting1251 + " " + eAcute + "\r\n",
         "auto"},  // not valid UTF-8 as a whole: the legacy page
        {"ascii.txt", "hello\r\n", "hello\r\n", "auto"},
        {"koi8.txt", helloKoi8 + "\r\n", greetingKoi8 + "\r\n", "KOI8-R"},
    };
    // Each file in a folder of its own; a file's bytes before and after differ only where the text
    // stands, its breaks and other bytes kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder here;
        WriteFile(here / c.file, c.before);
        // With "auto" the program judges each file's encoding; the last row names its page.
        const Result r = RunBatch(
            {"--codepage", c.codePage, here.Path(), "*.txt", texts / "search", texts / "replace"});
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_EQ(ReadFile(here / c.file), c.after);
    }
}

// A text that no legacy page holds: legacy files get no match, UTF-8 files their change,
// and no "?" is ever written.
TEST_F(BatchTest, ATextNoLegacyPageHoldsChangesOnlyTheUtf8Files) {
    // The file in legacy bytes is to keep them while the UTF-8 file with the same search text
    // changes, and the run still exits 0.
    WriteFile(texts / "search", "Привет\n");
    WriteFile(texts / "replace", "你好\n");
    WriteFile(folder / "utf8.txt", "Привет\r\n");
    WriteFile(folder / "cp1251.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
    const Result r = RunBatch({folder.Path(), "*.txt", texts / "search", texts / "replace"});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(ReadFile(folder / "utf8.txt"), "你好\r\n");
    // No byte of the legacy file changes: no replacement character is written into it.
    EXPECT_EQ(ReadFile(folder / "cp1251.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2\r\n");
}

// A run says what it left alone and why; --must-match fails a run that changed nothing.
TEST_F(BatchTest, WhatARunLeftAloneIsToldAndMustMatchFailsARunThatChangedNothing) {
    WriteFile(texts / "search", "Привет\n");
    WriteFile(texts / "replace", "你好\n");  // no legacy page holds both
    // LF breaks here, so a changed file shows it by its CRLF and a file left alone by its LF.
    WriteFile(folder / "utf8.txt", "Привет\n");
    WriteFile(folder / "cp1251.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\n");
    // Four bytes with a NUL in the middle; the explicit length keeps it in the std::string.
    WriteFile(folder / "binary.txt", std::string("a\0b\n", 4));
    const Result r = RunBatch({folder.Path(), "*.txt", texts / "search", texts / "replace"});
    // Files left alone are no error: exit 0, with one line counting them by reason.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText,
              "2 files left as they were: 1 with a NUL byte, 1 whose code page cannot hold the "
              "texts\n");
    EXPECT_EQ(ReadFile(folder / "utf8.txt"), "你好\r\n");
    EXPECT_EQ(ReadFile(folder / "cp1251.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2\n")
        << "not even its breaks";

    ::unlink((folder / "binary.txt").c_str());
    ::unlink((folder / "cp1251.txt").c_str());
    const struct {
        const char* search;
        int exitCode;
        const char* output;
    } cases[] = {{"你好\n", 0, ""}, {"absent\n", 1, "mulzo-batch: no file changed\n"}};
    WriteFile(texts / "replace", "x\n");
    for (const auto& c : cases) {
        WriteFile(texts / "search", c.search);
        const Result m =
            RunBatch({"--must-match", folder.Path(), "*.txt", texts / "search", texts / "replace"});
        EXPECT_EQ(m.exitCode, c.exitCode) << c.search;
        EXPECT_EQ(m.stderrText, c.output) << c.search;
    }
}

// Lists of files from other tools, given on standard input.
Result RunBatchWithInput(const std::string& input, const std::vector<std::string>& args) {
    TempFolder here;
    // The list goes into a file of its own, which sh redirects to the program's standard input;
    // the folder is removed when the function returns, after the run.
    WriteFile(here / "input", input);
    std::string command = MULZO_BATCH;
    // Each argument is quoted for the inner shell, and the whole command is quoted again as one
    // argument to sh -c.
    for (const auto& a : args) command += " " + Quote(a);
    return RunCommand("sh", {"-c", command + " < " + Quote(here / "input")});
}

// The folder's files in the order of the language the environment names, as the collation
// library orders them (the orders below are ICU's), whether or not the program needs the
// library to tell: Turkish has an I of its own, Danish puts "aa" last, Czech "ch" after "h".
TEST_F(BatchTest, TheFilesAreInTheOrderOfTheEnvironmentsLanguage) {
    // Seven names whose order differs between the languages below; each holds the search text, so
    // every file gets a JSON line.
    for (const char* name : {"ia.txt", "Iz.txt", "aa.txt", "b.txt", "z.txt", "ch.txt", "d.txt"}) {
        WriteFile(folder / name, "begin\nend\n");
    }
    // Each row sets one variable and expects the order written: Danish puts "aa" after "z", Czech
    // "ch" after "d", and the row setting LC_MESSAGES alone expects the Turkish order too.
    const struct {
        const char* environment;
        const char* order;
    } cases[] = {
        {"LC_ALL=tr_TR.UTF-8", "aa b ch d Iz ia z"},
        {"LC_MESSAGES=tr_TR.UTF-8", "aa b ch d Iz ia z"},
        {"LANG=da_DK.UTF-8", "b ch d ia Iz z aa"},
        {"LANG=cs_CZ.UTF-8", "aa b d ch ia Iz z"},
        {"LANG=ru_RU.UTF-8", "aa b ch d ia Iz z"},
        {"LC_ALL=C", "aa b ch d ia Iz z"},
    };
    for (const auto& c : cases) {
        // env removes the four locale variables the test's environment may hold, so only the row's
        // own setting applies; --json lists the files in the order the run takes them.
        const Result r =
            RunCommand("env", {"-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LC_COLLATE", "-u",
                               "LANG", c.environment, MULZO_BATCH, "--json", folder.Path(), "*.txt",
                               texts / "search", texts / "replace"});
        std::string order;
        for (std::size_t at = 0;
             (at = r.stderrText.find("{\"file\":\"", at)) != std::string::npos;) {
            // Skips the 9 characters of {"file":" to reach the start of the name.
            at += 9;
            // The name runs up to ".txt", which every name here ends with.
            const std::size_t end = r.stderrText.find(".txt", at);
            order += (order.empty() ? "" : " ") + r.stderrText.substr(at, end - at);
        }
        EXPECT_EQ(order, c.order) << c.environment << "\n" << r.stderrText;
    }
}

TEST_F(BatchTest, AListOfFilesIsTakenInItsOrderEachOnceFilteredByTheMasks) {
    using namespace std::string_literals;
    ::mkdir((folder / "sub").c_str(), 0755);
    const std::string old = "begin\nend\n", changed = "BEGIN-END\r\n";
    // Names with a space, a newline and a folder part, and a .log that no mask matches.
    for (const char* name : {"a.txt", "sub/b c.txt", "n\nl.txt", "skip.log", "z.txt"}) {
        WriteFile(folder / name, old);
    }
    // Read-only, so writing it fails.
    WriteFile(folder / "ro.txt", old, 0444);
    // With -0 names are NUL-separated and may hold a newline: the duplicate a.txt is taken once
    // and skip.log filtered out, so 3 are listed, 30 bytes read and 33 written. Without it there
    // is one name a line, an absolute name is accepted and the empty line adds none.
    const struct {
        const char* what;
        std::string list;
        bool nul;
        int exitCode;
        std::vector<std::string> changedFiles;
        std::string output;
    } cases[] = {
        {"NUL-separated, with spaces, a newline and a duplicate",
         "a.txt\0sub/b c.txt\0n\nl.txt\0a.txt\0skip.log\0"s,
         true,
         0,
         {"a.txt", "sub/b c.txt", "n\nl.txt"},
         "listed 3, changed 3, unchanged 0, skipped 0, replaced 3, read 30 bytes, written 33 "
         "bytes\n"},
        {"one a line, an absolute name",
         "z.txt\n" + folder / "a.txt" + "\n\n",
         false,
         0,
         {"z.txt", "a.txt"},
         "listed 2, changed 2, unchanged 0, skipped 0, replaced 2, read 20 bytes, written 22 "
         "bytes\n"},
        {"in the list's order: the files after a failing one stay as they were",
         "z.txt\nro.txt\na.txt\n",
         false,
         1,
         {"z.txt"},
         "Cannot create file " + folder / "ro.txt" + ": " + SystemTextOfBatch(EACCES) + ".\n"},
        {"a name that is no file",
         "missing.txt\n",
         false,
         1,
         {},
         "Cannot open file " + folder / "missing.txt" + ": " + SystemTextOfBatch(ENOENT) + ".\n"},
        {"a folder on the way that is a link",
         "linked/outside.txt\n",
         false,
         1,
         {},
         "Cannot open file " + folder / "linked/outside.txt" + ": " + SystemTextOfBatch(ENOTDIR) +
             ".\n"},
    };
    WriteFile(texts / "outside.txt", old);
    // folder/linked is a symbolic link to `texts`; a name through it must fail with ENOTDIR, and
    // outside.txt must keep its bytes.
    ASSERT_EQ(::symlink(texts.Path().c_str(), (folder / "linked").c_str()), 0);
    for (const auto& c : cases) {
        // Each row starts from fresh files, as earlier rows changed them.
        for (const char* name : {"a.txt", "sub/b c.txt", "n\nl.txt", "skip.log", "z.txt"}) {
            WriteFile(folder / name, old);
        }
        // Options come before the four positional arguments; "-" takes the list from standard
        // input.
        std::vector<std::string> args = {"--stats", "--files-from", "-"};
        if (c.nul) args.push_back("-0");
        for (const std::string& a :
             {folder.Path(), std::string("*.txt"), texts / "search", texts / "replace"}) {
            args.push_back(a);
        }
        const Result r = RunBatchWithInput(c.list, args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(r.stderrText, c.output) << c.what;
        for (const char* name : {"a.txt", "sub/b c.txt", "n\nl.txt", "skip.log", "z.txt"}) {
            // A name is expected changed exactly when its row lists it.
            const bool wanted = std::find(c.changedFiles.begin(), c.changedFiles.end(),
                                          std::string(name)) != c.changedFiles.end();
            EXPECT_EQ(ReadFile(folder / name), wanted ? changed : old) << c.what << ": " << name;
        }
        EXPECT_EQ(ReadFile(texts / "outside.txt"), old) << c.what;
    }
}

// A file under two names in the list: the preview counts it once, and the run replaces in
// it once, not a second time in what the first name wrote.
TEST_F(BatchTest, AFileUnderTwoNamesIsPreviewedOnceAndReplacedOnce) {
    // Replacing "foo" with "foofoo" tells one replacement from two: once gives "foofoo", twice
    // "foofoofoofoo".
    WriteFile(texts / "foo", "foo");
    WriteFile(texts / "foofoo", "foofoo");
    const struct {
        const char* what;
        std::string list;
        std::function<int(const std::string& folder)> link;
    } cases[] = {
        {"a hard link", "a.txt\nb.txt\n",
         [](const std::string& f) {
             return ::link((f + "/a.txt").c_str(), (f + "/b.txt").c_str());
         }},
        {"a symbolic link", "a.txt\nb.txt\n",
         [](const std::string& f) { return ::symlink("a.txt", (f + "/b.txt").c_str()); }},
        {"./a.txt beside a.txt", "a.txt\n./a.txt\n", [](const std::string&) { return 0; }},
    };
    for (const auto& c : cases) {
        TempFolder files;
        WriteFile(files / "a.txt", "foo\n");
        // The third row makes nothing: ./a.txt names a.txt in another spelling.
        ASSERT_EQ(c.link(files.Path()), 0) << c.what;
        // Mask "*", so b.txt passes it as well as a.txt.
        const std::vector<std::string> run = {
            "--files-from", "-", files.Path(), "*", texts / "foo", texts / "foofoo"};
        std::vector<std::string> dryRun = run;
        dryRun.insert(dryRun.begin(), "--dry-run");
        // The dry run names only a.txt, with one replacement.
        EXPECT_EQ(RunBatchWithInput(c.list, dryRun).stderrText,
                  "a.txt: 1\n1 file would change, 1 replacement; 0 left as they are\n")
            << c.what;
        const Result r = RunBatchWithInput(c.list, run);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.stderrText;
        // Replaced once: a second pass over what the first wrote would have given "foofoofoofoo".
        EXPECT_EQ(ReadFile(files / "a.txt"), "foofoo\r\n") << c.what;
    }
}

// A whole tree: hidden entries, what git ignores and .git left out, links to folders not
// followed, a limit on the depth.
TEST_F(BatchTest, RecursiveTakesTheTreeAsAUserOfSuchToolsExpects) {
    const bool git = std::system("git --version >/dev/null 2>&1") == 0;
    if (!git) GTEST_SKIP() << "no git command to make a work tree with";
    const std::string top = folder.Path();
    // The folder is made a git work tree, so that its .gitignore applies.
    ASSERT_EQ(std::system(("git init -q " + Quote(top)).c_str()), 0);
    const std::vector<std::string> files = {"a.txt",      "sub/b.txt",   "sub/deep/c.txt",
                                            ".hid/d.txt", "build/e.txt", "f.log",
                                            ".h.txt",     "sub/x.txt"};
    for (const char* dir : {"sub", "sub/deep", ".hid", "build"})
        ::mkdir((folder / dir).c_str(), 0755);
    WriteFile(folder / ".gitignore", "build/\n*.log\nsub/x.txt\n");
    // sub/loop points back to the top, so a walk that followed it would not end.
    ASSERT_EQ(::symlink("..", (folder / "sub/loop").c_str()), 0);
    // Plain --recursive leaves out hidden and ignored files; --max-depth 1 takes sub/b.txt but not
    // sub/deep/c.txt; --hidden adds the hidden files; with no option only the top folder's own
    // files are taken, f.log among them, since no ignore rules apply.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> changedFiles;
    } cases[] = {
        {{"--recursive"}, {"a.txt", "sub/b.txt", "sub/deep/c.txt"}},
        {{"--recursive", "--max-depth", "1"}, {"a.txt", "sub/b.txt"}},
        {{"--recursive", "--hidden"},
         {".h.txt", "a.txt", ".hid/d.txt", "sub/b.txt", "sub/deep/c.txt"}},
        {{}, {"a.txt", "f.log"}},  // the folder alone, as before: no ignore rules
    };
    const std::string old = "begin\nend\n", changed = "BEGIN-END\r\n";
    for (const auto& c : cases) {
        // Each case starts from fresh files.
        for (const std::string& name : files) WriteFile(folder / name, old);
        std::vector<std::string> args = c.options;
        for (const std::string& a :
             {top, std::string("*.txt;*.log"), texts / "search", texts / "replace"}) {
            args.push_back(a);
        }
        const Result r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        for (const std::string& name : files) {
            const bool wanted = std::find(c.changedFiles.begin(), c.changedFiles.end(), name) !=
                                c.changedFiles.end();
            EXPECT_EQ(ReadFile(folder / name), wanted ? changed : old)
                << ::testing::PrintToString(c.options) << ": " << name;
        }
        // .gitignore matches no mask and must keep its bytes.
        EXPECT_EQ(ReadFile(folder / ".gitignore"), "build/\n*.log\nsub/x.txt\n");
    }
}

// A home of the test's own for git (its global excludes in .config/git/ignore) and no
// system configuration, while it lives.
struct GitHome {
    // Saves the three variables' values, points HOME and XDG_CONFIG_HOME at the temporary folder
    // and turns off git's system configuration, so that only the test's files give git its rules;
    // .config/git holds the global excludes file.
    GitHome() {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (const char* value = std::getenv(kNames[i])) before[i] = value;
        }
        ::setenv("HOME", folder.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / ".config").c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::mkdir((folder / ".config").c_str(), 0755);
        ::mkdir((folder / ".config/git").c_str(), 0755);
    }
    // Puts back each saved value, or unsets a variable that had none.
    ~GitHome() {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (before[i]) {
                ::setenv(kNames[i], before[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }
    static constexpr std::array<const char*, 3> kNames = {"HOME", "XDG_CONFIG_HOME",
                                                          "GIT_CONFIG_NOSYSTEM"};
    // Empty where the variable was unset.
    std::array<std::optional<std::string>, 3> before;
    // Declared after `before` and, like every member, constructed before the constructor's body
    // runs, so its path is ready there; the destructor's body restores the variables before the
    // folder goes.
    TempFolder folder;
};

// A random small work tree for git to judge: folders, files, ignore rules at several
// levels (patterns, negations, folder patterns), info/exclude, a global excludes file,
// files tracked although ignored, and maybe a repository of its own inside.
class RandomWorkTree {
  public:
    // The same seed makes the same tree, so a failing seed can be run again.
    RandomWorkTree(const std::string& top, const std::string& home, unsigned seed)
        : top_(top), home_(home), random_(seed) {}

    // The top repository always, an inner one at d/inner half the time, and a global excludes file
    // of two rules half the time.
    void Make() {
        MakeRepository("", {"a", "a/b", "a/b/c", "build", "d", "d/out"});
        if (Chance(2)) MakeRepository("d/inner", {"build", "e"});
        WriteRules(home_ + "/.config/git/ignore", Chance(2) ? 2 : 0);
    }

  private:
    // Folders are made in list order, so every name in `folders` must come after its parent.
    void MakeRepository(const std::string& at, const std::vector<std::string>& folders) {
        const std::string root = at.empty() ? top_ : top_ + "/" + at;
        ::mkdir(root.c_str(), 0755);
        ASSERT_EQ(std::system(("git init -q " + Quote(root)).c_str()), 0);
        std::vector<std::string> files;
        // "" stands for the repository's root.
        std::vector<std::string> all = {""};
        all.insert(all.end(), folders.begin(), folders.end());
        for (const std::string& folder : all) {
            const std::string path = folder.empty() ? root : root + "/" + folder;
            ::mkdir(path.c_str(), 0755);
            // Each name is written with a chance of one half; every file holds "x\n", the search
            // text of the test that uses these trees.
            for (const char* name : {"x.txt", "keep.txt", "y.log", "z.md", "n1", ".h.txt"}) {
                if (!Chance(2)) continue;
                WriteFile(path + "/" + name, "x\n");
                files.push_back(folder.empty() ? name : folder + "/" + name);
            }
            // Half the folders get a .gitignore of one to three rules.
            if (Chance(2)) WriteRules(path + "/.gitignore", 1 + Pick(3));
        }
        // info/exclude gets one or two rules half the time; otherwise it stays as git init left
        // it.
        WriteRules(root + "/.git/info/exclude", Chance(2) ? 1 + Pick(2) : 0);
        for (const std::string& file : files) {
            // About one file in five is added with -f, so it is tracked even where a rule ignores
            // it.
            if (Pick(5) != 0) continue;
            ASSERT_EQ(std::system(("git -C " + Quote(root) + " add -f -- " + Quote(file)).c_str()),
                      0);
        }
    }
    // `lines` rules and a comment, so that every file holds the search text.
    void WriteRules(const std::string& path, int lines) {
        // Patterns, negations, folder patterns, anchored rules and ones reaching several levels
        // down; a rule may be drawn twice.
        static const char* const kRules[] = {
            "*.txt",  "!keep.txt", "*.log", "!*.log", "build/", "out",  "/x.txt", "b/",
            "!b/",    "a/b/*.md",  "**/c/", "n*",     "!x.txt", "*.md", "!z.md",  "c",
            "!a/b/c", "inner/",    "e/",    "!n1",    "*",      "!*/",  ".h.txt", "!.h.txt",
        };
        std::string text;
        for (int i = 0; i < lines; ++i) text += std::string(kRules[Pick(std::size(kRules))]) + "\n";
        // With no rules, no file is written.
        if (lines > 0) WriteFile(path, text + "# x\n");
    }
    // True with a chance of 1 in `in`.
    bool Chance(int in) { return Pick(in) == 0; }
    std::size_t Pick(std::size_t n) { return random_() % n; }

    std::string top_, home_;
    // std::mt19937's sequence is fixed by the standard, so a seed gives the same tree with any
    // standard library.
    std::mt19937 random_;
};

// What git lists in the work tree at `folder` (tracked, and untracked but not ignored), as
// paths relative to it, and in a repository found inside (listed as "inner/") what git
// there lists.
std::set<std::string> WhatGitLists(const std::string& folder, const std::string& prefix = "") {
    // --cached lists tracked files and --others untracked ones, --exclude-standard leaves out what
    // .gitignore, info/exclude and the global excludes ignore, and -z ends each name with a NUL.
    const Result listed = RunCommand(
        "git", {"-C", folder, "ls-files", "-z", "--cached", "--others", "--exclude-standard"});
    EXPECT_EQ(listed.exitCode, 0) << listed.stderrText;
    std::set<std::string> files;
    for (std::size_t start = 0; start < listed.stderrText.size();) {
        // Every name ends in a NUL, so the last one ends at the output's end.
        const std::size_t end = listed.stderrText.find('\0', start);
        const std::string name = listed.stderrText.substr(start, end - start);
        start = end + 1;
        // git lists a repository found inside as its folder's name ending in '/'; its files are
        // asked of git there and given that name as their prefix.
        if (name.ends_with('/')) {
            files.merge(WhatGitLists(folder + "/" + name, prefix + name));
        } else {
            files.insert(prefix + name);
        }
    }
    return files;
}

// What a dry run names as files that would change, each file holding the search text.
std::set<std::string> WhatADryRunNames(const std::string& output) {
    std::set<std::string> files;
    for (const std::string& line : LinesOf(output)) {
        // A line naming a file is "name: count"; rfind splits at the last ": ", and the summary
        // line, which also holds one, is left out.
        const std::size_t colon = line.rfind(": ");
        if (colon != std::string::npos && line.find(" would change, ") == std::string::npos) {
            files.insert(line.substr(0, colon));
        }
    }
    return files;
}

// --recursive --hidden takes exactly the files git lists, hidden ones (.gitignore) too,
// over a few dozen random work trees; with the tree's own top or a folder inside as FOLDER.
TEST_F(BatchTest, RecursiveTakesWhatGitListsInRandomWorkTrees) {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git command";
    // Lives for the whole test, so no user or system configuration affects git.
    const GitHome home;
    // Every file made holds "x", so each file the run takes is named in the dry run.
    WriteFile(texts / "x", "x");
    WriteFile(texts / "y", "y");
    for (unsigned seed = 1; seed <= 36; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempFolder tree;
        ::unlink((home.folder / ".config/git/ignore").c_str());
        RandomWorkTree(tree.Path(), home.folder.Path(), seed).Make();
        // Every fourth seed runs from subfolder a, where rules from the folders above must still
        // count.
        const std::string top = seed % 4 == 0 ? tree / "a" : tree.Path();
        const Result r =
            RunBatch({"--recursive", "--hidden", "--dry-run", top, "*", texts / "x", texts / "y"});
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        // On failure, the message shows every rules file in the tree and the global excludes.
        EXPECT_EQ(WhatADryRunNames(r.stderrText), WhatGitLists(top))
            << RunCommand("sh", {"-c", "cd " + Quote(tree.Path()) +
                                           " && find . -name .gitignore -o -name exclude -o "
                                           "-name ignore | xargs grep -H . ; grep -rH . " +
                                           Quote(home.folder / ".config/git")})
                   .stderrText;
    }
}

// Where git's rules meet: each row's tree made by shell commands, the files git lists
// (hidden ones left out) written out by hand.
TEST_F(BatchTest, RecursiveTakesWhatGitListsWhereItsRulesMeet) {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git command";
    const GitHome home;
    const struct {
        const char* what;
        std::string commands;  // in the tree, a git work tree
        std::set<std::string> listed;
    } cases[] = {
        {"a tracked file is never ignored",
         "echo '*.log' >.gitignore && echo x >a.log && echo x >b.log && git add -f a.log",
         {"a.log"}},
        {"a tracked file in an ignored folder",
         "echo build/ >.gitignore && mkdir build && echo x >build/e.txt && echo x >build/f.txt "
         "&& git add -f build/e.txt",
         {"build/e.txt"}},
        {"a deeper .gitignore negates",
         "echo '*.txt' >.gitignore && mkdir sub && echo '!keep.txt' >sub/.gitignore && "
         "echo x >a.txt && echo x >sub/keep.txt && echo x >sub/x.txt",
         {"sub/keep.txt"}},
        {".gitignore negates info/exclude",
         "echo '*.txt' >.git/info/exclude && echo '!a.txt' >.gitignore && echo x >a.txt && "
         "echo x >b.txt",
         {"a.txt"}},
        {"info/exclude negates the global excludes",
         "echo '*.txt' >\"$XDG_CONFIG_HOME/git/ignore\" && echo '!a.txt' >.git/info/exclude && "
         "echo x >a.txt && echo x >b.txt",
         {"a.txt"}},
        {"a repository inside has its own rules for its own files",
         "echo '*.txt' >.gitignore && git init -q inner && echo '*.md' >inner/.gitignore && "
         "echo x >c.txt && echo x >c.md && echo x >inner/a.txt && echo x >inner/b.md",
         {"c.md", "inner/a.txt"}},
    };
    WriteFile(texts / "x", "x");
    WriteFile(texts / "y", "y");
    // Each row's commands run in a fresh work tree, where "$XDG_CONFIG_HOME" points at the GitHome
    // folder; without --hidden the .gitignore files are left out, so no row lists them.
    for (const auto& c : cases) {
        TempFolder tree;
        ::unlink((home.folder / ".config/git/ignore").c_str());
        ASSERT_EQ(
            std::system(("cd " + Quote(tree.Path()) + " && git init -q && " + c.commands).c_str()),
            0)
            << c.what;
        const Result r =
            RunBatch({"--recursive", "--dry-run", tree.Path(), "*", texts / "x", texts / "y"});
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_EQ(WhatADryRunNames(r.stderrText), c.listed) << c.what;
    }
}

// Keeping each file's breaks, git sees only the lines a run replaced.
TEST_F(BatchTest, KeptLineBreaksChangeOnlyTheReplacedLinesAsGitSeesThem) {
    if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git command";
    const std::string top = folder.Path();
    // Name and address are given with -c, so the commit works without any user configuration.
    const std::string git = "git -C " + Quote(top) + " -c user.name=t -c user.email=t@t ";
    ASSERT_EQ(std::system(("git init -q " + Quote(top)).c_str()), 0);
    WriteFile(folder / "lf.txt", "one\nbegin\nend\ntwo\n");
    WriteFile(folder / "crlf.txt", "one\r\nbegin\r\nend\r\n");
    // other.txt holds no match and must not show in git's diff.
    WriteFile(folder / "other.txt", "nothing here\nat all");
    ASSERT_EQ(std::system((git + "add -A && " + git + "commit -qm start").c_str()), 0);
    const Result r = RunBatch(
        {"--line-breaks", "keep", "--stats", top, "*.txt", texts / "search", texts / "replace"});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(ReadFile(folder / "lf.txt"), "one\nBEGIN-END\ntwo\n");
    EXPECT_EQ(ReadFile(folder / "crlf.txt"), "one\r\nBEGIN-END\r\n");
    const Result diff = RunCommand("git", {"-C", top, "diff", "--numstat"});
    // --numstat gives lines added, lines removed and the name: in each changed file the two lines
    // "begin" and "end" became one, hence 1 and 2, and other.txt is not listed.
    EXPECT_EQ(diff.stderrText, "1\t2\tcrlf.txt\n1\t2\tlf.txt\n");
}

TEST_F(BatchTest, UndoTakesARunBackAndHistoryListsTheRuns) {
    const std::string old = "begin\nend\n", changed = "BEGIN-END\r\n";
    WriteFile(folder / "a.txt", old);
    WriteFile(folder / "b.txt", old);
    const std::vector<std::string> run = {folder.Path(), "*.txt", texts / "search",
                                          texts / "replace"};
    ASSERT_EQ(RunBatch(run).exitCode, 0);
    std::vector<std::string> history = LinesOf(RunBatch({"--history"}).stderrText);
    ASSERT_EQ(history.size(), 1u);
    // The history line names the folder and the count of files, and shows both texts with ⏎ for
    // their breaks.
    EXPECT_NE(history[0].find("  " + folder.Path() + "  2 files  \"begin⏎end⏎\" -> \"BEGIN-END⏎\""),
              std::string::npos)
        << history[0];
    // The run's id is the line's first word.
    const std::string firstRun = history[0].substr(0, history[0].find(' '));
    // b.txt is changed after the run, so the undo must leave it.
    WriteFile(folder / "b.txt", "mine\n");
    const Result undo = RunBatch({"--undo"});
    // An undo that leaves a file exits 1, naming the file and the reason.
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(undo.stderrText, "mulzo-batch: restored 1 file; left 1 as they are:\n  " +
                                   folder / "b.txt" + ": changed since\n");
    EXPECT_EQ(ReadFile(folder / "a.txt"), old);
    EXPECT_EQ(ReadFile(folder / "b.txt"), "mine\n");
    history = LinesOf(RunBatch({"--history"}).stderrText);
    // The undo is itself a run, listed first.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_NE(history[0].find("1 file  undo of " + firstRun), std::string::npos) << history[0];
    // The undo of the undo, by its id.
    const Result redo = RunBatch({"--undo", history[0].substr(0, history[0].find(' '))});
    EXPECT_EQ(redo.exitCode, 0) << redo.stderrText;
    EXPECT_EQ(ReadFile(folder / "a.txt"), changed);
    // --no-undo keeps no journal; no home keeps none either and stops the run.
    WriteFile(folder / "a.txt", old);
    std::vector<std::string> noUndo = run;
    noUndo.insert(noUndo.begin(), "--no-undo");
    EXPECT_EQ(RunBatch(noUndo).exitCode, 0);
    // Still three lines: a --no-undo run adds none.
    EXPECT_EQ(LinesOf(RunBatch({"--history"}).stderrText).size(), 3u);
    WriteFile(folder / "a.txt", old);
    std::vector<std::string> homeless = run;
    // env unsets HOME and XDG_STATE_HOME for the program alone; with nowhere to keep a journal,
    // the run stops before writing a.txt.
    homeless.insert(homeless.begin(), {"-u", "HOME", "-u", "XDG_STATE_HOME", MULZO_BATCH});
    const Result none = RunCommand("env", homeless);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.stderrText, "Cannot write the undo journal $HOME/.local/state/skorvane/runs.\n");
    EXPECT_EQ(ReadFile(folder / "a.txt"), old);
    // A home that is not there is not made for the journal.
    const std::string gone = state / "gone";
    std::vector<std::string> goneHome = run;
    goneHome.insert(goneHome.begin(), {"-u", "XDG_STATE_HOME", "HOME=" + gone, MULZO_BATCH});
    EXPECT_EQ(RunCommand("env", goneHome).exitCode, 1);
    // The failed run does not create the missing home.
    EXPECT_FALSE(testing::Exists(gone));
    EXPECT_EQ(ReadFile(folder / "a.txt"), old);
    // An id that no run has is an error.
    EXPECT_EQ(RunBatch({"--undo", "no-such-run"}).exitCode, 1);
}

// --dry-run, --json and --diff write nothing and tell what a run would do; the diff applied
// with patch -p1 to a copy gives the run's bytes.
TEST_F(BatchTest, APreviewWritesNothingAndShowsWhatTheRunWrites) {
    // One file with a match, one without, one with a NUL byte, and, in a folder whose name holds a
    // space, one with two matches and CRLF breaks, the second match ending the file without a
    // break.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.txt", "one\nbegin\nend\ntwo\n"},
        {"b.txt", "nothing\r\n"},
        {"n.txt", std::string("begin\0", 6)},
        {"sub dir/c.txt", "begin\r\nend\r\nbegin\r\nend"}};
    ::mkdir((folder / "sub dir").c_str(), 0755);
    for (const auto& [name, bytes] : files) WriteFile(folder / name, bytes);
    // True only while every file holds its first bytes.
    const auto unchanged = [&] {
        for (const auto& [name, bytes] : files) {
            if (ReadFile(folder / name) != bytes) return false;
        }
        return true;
    };
    const std::vector<std::string> run = {"--recursive", folder.Path(), "*.txt", texts / "search",
                                          texts / "replace"};
    // Runs with one option put before the others.
    const auto with = [&](const std::string& option) {
        std::vector<std::string> args = run;
        args.insert(args.begin(), option);
        return RunBatch(args);
    };
    const Result lines = with("--dry-run");
    EXPECT_EQ(lines.exitCode, 0);
    // Files come in sorted order, relative to the folder; n.txt is reported as left, and the
    // summary counts 2 files, 3 replacements and 1 left.
    EXPECT_EQ(lines.stderrText,
              "a.txt: 1\nmulzo-batch: n.txt left as it is: holds a NUL byte\nsub dir/c.txt: 2\n"
              "2 files would change, 3 replacements; 1 left as they are\n");
    EXPECT_TRUE(unchanged());
    const Result json = with("--json");
    EXPECT_EQ(json.stderrText,
              "{\"file\":\"a.txt\",\"replacements\":1}\n"
              "{\"file\":\"n.txt\",\"skipped\":\"holds a NUL byte\"}\n"
              "{\"file\":\"sub dir/c.txt\",\"replacements\":2}\n"
              "{\"files\":2,\"replacements\":3,\"skipped\":1}\n");
    EXPECT_TRUE(unchanged());
    // The previews are checked by now; only the patch part needs the patch command.
    if (std::system("patch --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no patch";
    TempFolder copy;
    ::mkdir((copy / "sub dir").c_str(), 0755);
    for (const auto& [name, bytes] : files) WriteFile(copy / name, bytes);
    // Only the diff's standard output is kept, stderr going to /dev/null, since RunCommand reads
    // both streams together.
    std::vector<std::string> diffArgs = {"-c", std::string(MULZO_BATCH) + " --diff --recursive " +
                                                   Quote(folder.Path()) + " '*.txt' " +
                                                   Quote(texts / "search") + " " +
                                                   Quote(texts / "replace") + " 2>/dev/null"};
    const Result diff = RunCommand("sh", diffArgs);
    EXPECT_TRUE(unchanged());
    WriteFile(texts / "patch", diff.stderrText);
    // Applied in the copy; -p1 strips the first component of the diff's paths.
    ASSERT_EQ(
        std::system(
            ("cd " + Quote(copy.Path()) + " && patch -s -p1 < " + Quote(texts / "patch")).c_str()),
        0)
        << diff.stderrText;
    // The real run, whose bytes the patched copy must equal file by file, n.txt included.
    EXPECT_EQ(RunBatch(run).exitCode, 0);
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(ReadFile(copy / name), ReadFile(folder / name)) << name;
    }
    // The run did change a file, so the comparison above was not between untouched files.
    EXPECT_NE(ReadFile(folder / "a.txt"), files[0].second) << "the run did change it";
}

// A listed file that cannot be read is left as it is, with the message the error box would
// show and the system's text after it, in the preview's lines and in its JSON.
TEST_F(BatchTest, AFileLeftInThePreviewIsToldWithTheSystemText) {
    WriteFile(folder / "a.txt", "begin\nend\n");
    ::mkdir((folder / "dir.txt").c_str(), 0755);
    // In a preview the message has no full stop at its end, unlike an error's.
    const std::string missing =
        "Cannot open file " + folder / "missing.txt" + ": " + SystemTextOfBatch(ENOENT);
    const std::string isFolder =
        "Cannot open file " + folder / "dir.txt" + ": " + SystemTextOfBatch(EISDIR);
    const struct {
        const char* form;
        std::string told;
    } cases[] = {
        {"--dry-run", "a.txt: 1\nmulzo-batch: missing.txt left as it is: " + missing +
                          "\nmulzo-batch: dir.txt left as it is: " + isFolder +
                          "\n1 file would change, 1 replacement; 2 left as they are\n"},
        {"--json",
         "{\"file\":\"a.txt\",\"replacements\":1}\n"
         "{\"file\":\"missing.txt\",\"skipped\":\"" +
             missing + "\"}\n{\"file\":\"dir.txt\",\"skipped\":\"" + isFolder +
             "\"}\n{\"files\":1,\"replacements\":1,\"skipped\":2}\n"},
    };
    for (const auto& c : cases) {
        const Result r = RunBatchWithInput("a.txt\nmissing.txt\ndir.txt\n",
                                           {c.form, "--files-from", "-", folder.Path(), "*.txt",
                                            texts / "search", texts / "replace"});
        // A preview exits 0 even though files were left.
        EXPECT_EQ(r.exitCode, 0) << c.form;
        EXPECT_EQ(r.stderrText, c.told) << c.form;
    }
    // No preview writes a.txt.
    EXPECT_EQ(ReadFile(folder / "a.txt"), "begin\nend\n");
}

// A name that JSON cannot hold as it is: quotes and control bytes escaped, UTF-8 as it is,
// except the line and paragraph separators, at which line-oriented readers split a line; a
// name that is no UTF-8 as its bytes in base64 (here as Python's base64 module wrote them).
TEST_F(BatchTest, JsonHoldsAnyName) {
    // A name with a quote, a byte that never occurs in UTF-8, a newline and a Cyrillic letter; as
    // it is not UTF-8, JSON gives its bytes in base64 under "bytes".
    const std::string name = "q\"\xff\nя.txt";
    WriteFile(folder / name, "begin\nend\n");
    const Result json =
        RunBatch({"--json", folder.Path(), "*.txt", texts / "search", texts / "replace"});
    EXPECT_EQ(json.stderrText,
              "{\"file\":{\"bytes\":\"cSL/CtGPLnR4dA==\"},\"replacements\":1}\n"
              "{\"files\":1,\"replacements\":1,\"skipped\":0}\n");
    // The parsing check runs only where python3 does.
    const bool python = std::system("python3 --version >/dev/null 2>&1") == 0;
    const struct {
        const char* what;
        std::string name;
        std::string escaped;
    } cases[] = {
        {"a line separator", "l\u2028s.txt", "l\\u2028s.txt"},
        {"a paragraph separator", "p\u2029s.txt", "p\\u2029s.txt"},
        {"both beside their neighbours U+2027 and U+202A", "\u2027\u2028\u2029\u202a.txt",
         "\u2027\\u2028\\u2029\u202a.txt"},
    };
    // Split into lines at every Unicode line break, as some readers of lines do (Python's
    // splitlines; JavaScript before ES2019 in its strings), each line is one object for an
    // independent parser, the first naming the file.
    const std::string check =
        "import json, sys\n"
        "lines = sys.stdin.buffer.read().decode('utf-8').splitlines()\n"
        "objects = [json.loads(line) for line in lines]\n"
        "sys.stdout.buffer.write(objects[0]['file'].encode('utf-8'))\n";
    for (const auto& c : cases) {
        // Each name in a folder of its own, so the first JSON line is its file.
        TempFolder files;
        WriteFile(files / c.name, "begin\nend\n");
        const std::string command = std::string(MULZO_BATCH) + " --json " + Quote(files.Path()) +
                                    " '*.txt' " + Quote(texts / "search") + " " +
                                    Quote(texts / "replace");
        const Result output = RunCommand("sh", {"-c", command});
        EXPECT_EQ(output.stderrText, "{\"file\":\"" + c.escaped +
                                         "\",\"replacements\":1}\n"
                                         "{\"files\":1,\"replacements\":1,\"skipped\":0}\n")
            << c.what;
        if (!python) continue;
        // python exits 0 only if every line it splits off parses as JSON; it prints the first
        // object's file name, which must equal the name written.
        const Result parsed = RunCommand("sh", {"-c", command + " | python3 -c " + Quote(check)});
        EXPECT_EQ(parsed.exitCode, 0) << c.what << ": " << parsed.stderrText;
        EXPECT_EQ(parsed.stderrText, c.name) << c.what;
    }
}

TEST_F(BatchTest, WrongUsageExitsWithTwo) {
    // Too few arguments, a line-break mode other than crlf or keep, --history with a folder, and
    // an unknown code page.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{folder.Path(), "*.txt"},
          {"--line-breaks", "lf", folder.Path(), "*.txt", texts / "search", "x"},
          {"--history", folder.Path()},
          {"--codepage", "NO-SUCH-PAGE", folder.Path(), "*.txt", texts / "search", "x"}}) {
        const Result r = RunBatch(args);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        // Each also prints the usage text.
        EXPECT_NE(r.stderrText.find("usage:"), std::string::npos) << args[0];
    }
}

// As root, the command runs as nobody, for whom a folder's missing read bit counts.
std::vector<std::string> AsOrdinaryUser(const TempFolder& folder, std::vector<std::string> args) {
    // When not root, the arguments are returned as they are, since the folder's modes already
    // apply to the user running them.
    if (::geteuid() != 0) return args;
    ::chmod(folder.Path().c_str(), 0755);
    // setpriv's options to run as nobody with no supplementary groups, then the program; the
    // caller runs setpriv with these arguments.
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", MULZO_BATCH});
    return args;
}

// Folders and texts that cannot be used are errors, with the message the window would show.
TEST_F(BatchTest, AFolderOrTextThatCannotBeUsedIsAnErrorWithItsMessage) {
    ::chmod(texts.Path().c_str(), 0755);
    ::mkdir((folder / "unlistable").c_str(), 0311);  // may be entered, not read
    // Inside the folder that can be entered but not read.
    WriteFile(folder / "unlistable/a.txt", "begin\nend\n", 0666);
    // Six bytes with a NUL; the explicit length keeps it in the string.
    WriteFile(texts / "nul", std::string("be\0gin", 6), 0644);
    // Bytes that are not UTF-8, for the row that allows no other page.
    WriteFile(texts / "koi8", "\xC2\xC5\xC7\xC9\xCE", 0644);
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"a missing folder",
         {folder / "missing", "*.txt", texts / "search", texts / "replace"},
         "Cannot open folder " + folder / "missing" + ": " + SystemTextOfBatch(ENOENT) + ".\n"},
        {"a folder that may be entered but not listed",
         AsOrdinaryUser(folder,
                        {folder / "unlistable", "*.txt", texts / "search", texts / "replace"}),
         "Cannot open folder " + folder / "unlistable" + ": " + SystemTextOfBatch(EACCES) + ".\n"},
        {"a search text holding a NUL byte",
         {folder.Path(), "*.txt", texts / "nul", texts / "replace"},
         "File " + texts / "nul" + " holds a NUL byte.\n"},
        {"a text neither in UTF-8 nor in the code page given",
         {"--codepage", "UTF-8", folder.Path(), "*.txt", texts / "koi8", texts / "replace"},
         "File " + texts / "koi8" + " is neither UTF-8 nor in the code page.\n"},
        {"a missing search text",
         {folder.Path(), "*.txt", texts / "missing", texts / "replace"},
         "Cannot open file " + texts / "missing" + ": " + SystemTextOfBatch(ENOENT) + ".\n"},
    };
    for (const auto& c : cases) {
        // A row rewritten by AsOrdinaryUser starts with setpriv's option.
        const bool asNobody = c.args[0].starts_with("--reuid");
        std::vector<std::string> args = c.args;
        const Result r = asNobody ? RunCommand("setpriv", args) : RunBatch(args);
        // Every row exits 1 with exactly its message.
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_EQ(r.stderrText, c.message) << c.what;
    }
    // The file inside the unlistable folder was never reached.
    EXPECT_EQ(ReadFile(folder / "unlistable/a.txt"), "begin\nend\n");
}

// Texts from anywhere a shell can name: /dev/null for an empty replacement, a pipe, and a
// file that starts with a UTF-8 byte order mark, which is no part of the text.
TEST_F(BatchTest, TextsMayComeFromDevicesAndPipesAndLoseTheirByteOrderMark) {
    WriteFile(folder / "a.txt", "xbeginx\n");
    // The search text behind a byte order mark.
    WriteFile(texts / "bom",
              "\xEF\xBB\xBF"
              "begin\n");
    // /dev/null gives an empty replacement, so the match is cut out of "xbeginx".
    const Result r = RunBatch({folder.Path(), "*.txt", texts / "bom", "/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    // "xx" shows that the mark was dropped and that the search file's final break was not sought:
    // "begin" matched between the two x.
    EXPECT_EQ(ReadFile(folder / "a.txt"), "xx\r\n");
    // A named pipe as the replacement text.
    ASSERT_EQ(::mkfifo((texts / "pipe").c_str(), 0600), 0);
    const pid_t writer = ::fork();
    // The writer's open blocks until the program opens the pipe to read; it then writes "yy" and
    // exits.
    if (writer == 0) {
        const int fd = ::open((texts / "pipe").c_str(), O_WRONLY);
        ::_exit(fd >= 0 && ::write(fd, "yy", 2) == 2 ? 0 : 1);
    }
    // "xx" without a break, matched in "xx\r\n".
    WriteFile(texts / "xx", "xx");
    const Result piped = RunBatch({folder.Path(), "*.txt", texts / "xx", texts / "pipe"});
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(piped.exitCode, 0) << piped.stderrText;
    EXPECT_EQ(ReadFile(folder / "a.txt"), "yy\r\n");
}

// On a terminal, a file name's control bytes are shown as escapes; in a pipe, as they are.
TEST_F(BatchTest, ControlBytesOfANameAreEscapedOnATerminal) {
    // A name holding an ESC control byte.
    const std::string name = "a\x1b[31mb.txt";
    // Read-only, so the run fails and its message names the file.
    WriteFile(folder / name, "begin\nend\n", 0444);
    const std::string command = std::string(MULZO_BATCH) + " " + Quote(folder.Path()) +
                                " '*.txt' " + Quote(texts / "search") + " " +
                                Quote(texts / "replace");
    // script runs the command on a pseudo-terminal, so the program writes to a terminal; -q quiets
    // script, -e passes on the exit status and -c gives the command.
    const Result onTerminal = RunCommand("script", {"-qec", command, "/dev/null"});
    // On the terminal the ESC byte is shown as \x1b.
    EXPECT_NE(onTerminal.stderrText.find("a\\x1b[31mb.txt: "), std::string::npos)
        << onTerminal.stderrText;
    const Result piped = RunBatch({folder.Path(), "*.txt", texts / "search", texts / "replace"});
    // In a pipe the name's bytes come out as they are.
    EXPECT_EQ(piped.stderrText,
              "Cannot create file " + folder / name + ": " + SystemTextOfBatch(EACCES) + ".\n");
}

}  // namespace
}  // namespace skorvane
