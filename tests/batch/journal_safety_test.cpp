// The undo journal seen from outside: what another user or a crash may have left in it is
// outside input, and every command answers it without harm.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "core/disk/loaded_file.h"
#include "core/journal/run_log.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

constexpr uid_t kNobody = 65534;

FileStamp StampOfPath(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return StampOf(st);
}

class JournalSafetyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
        WriteFile(texts / "search", "cat");
        WriteFile(texts / "replace", "dog");
    }
    std::string Runs() const { return state / "skorvane/runs"; }
    std::vector<std::string> Replace(const std::string& folderPath) const {
        return {folderPath, "*.txt", texts / "search", texts / "replace"};
    }
    // The first word of the newest line of --history: the newest run's id.
    std::string NewestRun() const {
        const std::vector<std::string> history = LinesOf(RunBatch({"--history"}).stderrText);
        return history.empty() ? "" : history[0].substr(0, history[0].find(' '));
    }
    // A run folder as a run cut off during an in-place save of `path` leaves it, its old
    // text kept as `kept` and its new text as `written`.
    void PlantCutOffSave(const std::string& run, const std::string& path, const std::string& kept,
                         const std::string& written) const {
        ASSERT_EQ(std::system(("mkdir -p " + Quote(run)).c_str()), 0);
        LoggedFile file;
        file.number = 1;
        file.path = path;
        file.old = StampOfPath(path);
        file.old.size = static_cast<std::int64_t>(kept.size());
        file.inPlace = true;
        WriteFile(run + "/1", kept, 0600);
        WriteFile(run + "/1.new", written, 0600);
        const RunLogWriter log;
        WriteFile(run + "/log",
                  log.Start({0, "/", "*.txt", "cat", "dog", {}}) + log.Coming(file) + log.Kept(1) +
                      log.NewKept(1) + log.Begun(1),
                  0600);
    }
    TempFolder folder, texts, state;
};

// A journal under another user's state folder (root run with that user's HOME) is not
// used at all: not read, repaired, written nor pruned, and says whose it is.
TEST_F(JournalSafetyTest, AnotherUsersJournalIsNeverUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's folder";
    TempFolder other, mine;
    const std::string victim = mine / "root-only.txt";
    WriteFile(victim, "root's own text\n", 0644);
    // What the other user plants: a save "cut off" whose old text is theirs, aimed at
    // root's file, consistent in every byte it can check.
    PlantCutOffSave(other / "skorvane/runs/20260101-000000-000000", victim, "planted\n",
                    "root's own text\n");
    ASSERT_EQ(std::system(("chown -R 65534:65534 " + Quote(other.Path())).c_str()), 0);
    WriteFile(folder / "a.txt", "cat\n");
    const std::string owned =
        "The undo journal folder " + other.Path() + " belongs to another user: nobody.\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string output;  // empty: not checked
    } cases[] = {
        {"the history", {"--history"}, 1, owned},
        {"an undo", {"--undo"}, 1, owned},
        {"a run that keeps a journal", Replace(folder.Path()), 1, owned},
        {"a preview, which needs none",
         {"--dry-run", folder.Path(), "*.txt", texts / "search", texts / "replace"},
         0,
         ""},
        {"a run that keeps none",
         {"--no-undo", folder.Path(), "*.txt", texts / "search", texts / "replace"},
         0,
         ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"XDG_STATE_HOME=" + other.Path(), MULZO_BATCH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = RunCommand("env", args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << ": " << r.stderrText;
        if (!c.output.empty()) EXPECT_EQ(r.stderrText, c.output) << c.what;
        EXPECT_EQ(ReadFile(victim), "root's own text\n") << c.what;
    }
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog\r\n") << "by the run that keeps no journal";
    // A state folder that the other user's link puts in a folder of root's.
    TempFolder home, rootOnly;
    ASSERT_EQ(::mkdir((home / ".local").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(rootOnly.Path().c_str(), (home / ".local/state").c_str()), 0);
    ASSERT_EQ(::lchown((home / ".local/state").c_str(), kNobody, kNobody), 0);
    WriteFile(folder / "a.txt", "cat\n");
    const Result linked =
        RunCommand("env", {"-u", "XDG_STATE_HOME", "HOME=" + home.Path(), MULZO_BATCH,
                           folder.Path(), "*.txt", texts / "search", texts / "replace"});
    EXPECT_EQ(linked.stderrText, "The undo journal folder " + home / ".local/state" +
                                     " belongs to another user: nobody.\n");
    EXPECT_FALSE(Exists(rootOnly / "skorvane"));
    // Our own journal, but open to others' writing: the same.
    ASSERT_EQ(std::system(("mkdir -p " + Quote(Runs())).c_str()), 0);
    ::chmod(Runs().c_str(), 0777);
    WriteFile(folder / "a.txt", "cat\n");
    EXPECT_EQ(RunBatch(Replace(folder.Path())).stderrText,
              "The undo journal folder " + Runs() + " may be written by other users.\n");
    EXPECT_EQ(ReadFile(folder / "a.txt"), "cat\n");
}

// In a journal of one's own, a name that is a link or a pipe where a file or folder of the
// journal should be is never followed, opened for reading nor waited on.
TEST_F(JournalSafetyTest, WhatLiesInTheJournalIsNeverFollowedNorWaitedOn) {
    WriteFile(folder / "a.txt", "cat\n");
    ASSERT_EQ(RunBatch(Replace(folder.Path())).exitCode, 0);
    const std::string run = Runs() + "/" + NewestRun();
    TempFolder elsewhere;
    WriteFile(elsewhere / "secret", "secret\n", 0600);
    ASSERT_EQ(::mkdir((elsewhere / "keep").c_str(), 0700), 0);
    WriteFile(elsewhere / "keep/file", "kept\n");
    // The run's kept old text a link to a file the undo must not read.
    ASSERT_EQ(::unlink((run + "/1").c_str()), 0);
    ASSERT_EQ(::symlink((elsewhere / "secret").c_str(), (run + "/1").c_str()), 0);
    // Its closed mark a dangling link: a repair must not make the file it points to.
    ::unlink((run + "/closed").c_str());
    ASSERT_EQ(::symlink((elsewhere / "made").c_str(), (run + "/closed").c_str()), 0);
    // A dropped run that is a link to a folder: removing it removes no file there.
    ASSERT_EQ(::symlink((elsewhere / "keep").c_str(), (Runs() + "/.dropped-x").c_str()), 0);
    // And a run whose log is a pipe.
    ASSERT_EQ(::mkdir((Runs() + "/20000101-000000-000000").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((Runs() + "/20000101-000000-000000/log").c_str(), 0600), 0);

    const Result history = RunCommand("timeout", {"-k", "5", "20", MULZO_BATCH, "--history"});
    EXPECT_EQ(history.exitCode, 0) << "no wait on the pipe: " << history.stderrText;
    EXPECT_FALSE(Exists(elsewhere / "made"));
    const Result undo = RunCommand("timeout", {"-k", "5", "20", MULZO_BATCH, "--undo"});
    EXPECT_EQ(undo.exitCode, 1) << undo.stderrText;
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog\r\n") << "the link's target never read";
    WriteFile(folder / "b.txt", "cat\n");
    EXPECT_EQ(RunCommand("timeout", {"-k", "5", "20", MULZO_BATCH, folder.Path(), "*.txt",
                                     texts / "search", texts / "replace"})
                  .exitCode,
              0);
    EXPECT_EQ(ReadFile(elsewhere / "keep/file"), "kept\n");
    EXPECT_EQ(ReadFile(elsewhere / "secret"), "secret\n");
}

// A damaged entry is named and skipped; every other command works; --undo takes only the
// id of a run in the journal, and a damaged run's undo says so and fails.
TEST_F(JournalSafetyTest, ADamagedEntryIsToldAndEveryOtherCommandWorks) {
    WriteFile(folder / "cut.txt", "half\n");
    const std::string run = Runs() + "/20260101-000000-000000";
    PlantCutOffSave(run, folder / "cut.txt", "whole old text\n", "half\n");
    WriteFile(run + "/1", "whole", 0600);  // the kept text shorter than the old file was
    const Result history = RunBatch({"--history"});
    EXPECT_EQ(history.exitCode, 0) << history.stderrText;
    EXPECT_NE(history.stderrText.find(run + "/1 (" + folder / "cut.txt" + ") is damaged"),
              std::string::npos)
        << history.stderrText;
    EXPECT_EQ(ReadFile(folder / "cut.txt"), "half\n");
    TempFolder work;
    WriteFile(work / "a.txt", "cat\n");
    EXPECT_EQ(
        RunBatch({"--no-undo", work.Path(), "*.txt", texts / "search", texts / "replace"}).exitCode,
        0);
    WriteFile(work / "a.txt", "cat\n");
    ASSERT_EQ(RunBatch(Replace(work.Path())).exitCode, 0);
    const std::string good = NewestRun();
    for (const std::string& id : std::vector<std::string>{"..", "/etc", ".", "../runs/" + good}) {
        const Result r = RunBatch({"--undo", id});
        EXPECT_EQ(r.exitCode, 1) << id;
        EXPECT_EQ(r.stderrText, "No run " + id + " in the undo journal.\n") << id;
    }
    // A log scribbled over after its first file: the undo restores what it can read, and
    // fails, naming the damage.
    WriteFile(work / "b.txt", "cat\n");
    WriteFile(work / "c.txt", "cat\n");
    ASSERT_EQ(RunBatch(Replace(work.Path())).exitCode, 0);
    const std::string damaged = NewestRun();
    std::string log = ReadFile(Runs() + "/" + damaged + "/log");
    log[log.size() - 12] ^= 0x20;
    WriteFile(Runs() + "/" + damaged + "/log", log, 0600);
    const Result undo = RunBatch({"--undo", damaged});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_NE(undo.stderrText.find(Runs() + "/" + damaged + " is damaged"), std::string::npos)
        << undo.stderrText;
}

// Runs sort as they were made, whatever the time zone each ran in.
TEST_F(JournalSafetyTest, RunsAreOrderedAsTheyWereMadeWhateverTheTimeZone) {
    WriteFile(folder / "a.txt", "cat\n");
    TempFolder later;
    WriteFile(later / "b.txt", "cat\n");
    ASSERT_EQ(RunCommand("env", {"TZ=Etc/GMT-14", MULZO_BATCH, folder.Path(), "*.txt",
                                 texts / "search", texts / "replace"})
                  .exitCode,
              0);
    ASSERT_EQ(RunCommand("env", {"TZ=UTC", MULZO_BATCH, later.Path(), "*.txt", texts / "search",
                                 texts / "replace"})
                  .exitCode,
              0);
    const std::vector<std::string> history = LinesOf(RunBatch({"--history"}).stderrText);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_NE(history[0].find(later.Path()), std::string::npos) << history[0];
    EXPECT_EQ(RunBatch({"--undo"}).exitCode, 0);
    EXPECT_EQ(ReadFile(later / "b.txt"), "cat\n") << "the newest run undone";
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog\r\n");
}

// Undo after undo takes back one run after the other, on the files both changed; and a
// name that was no link when the run saved it and is one now is left.
TEST_F(JournalSafetyTest, UndoesTakeBackRunAfterRunAndNeverWriteThroughANewLink) {
    WriteFile(folder / "a.txt", "cat\n");
    WriteFile(texts / "search2", "dog");
    WriteFile(texts / "replace2", "cow");
    ASSERT_EQ(RunBatch(Replace(folder.Path())).exitCode, 0);
    const std::string first = NewestRun();
    ASSERT_EQ(RunBatch({folder.Path(), "*.txt", texts / "search2", texts / "replace2"}).exitCode,
              0);
    ASSERT_EQ(ReadFile(folder / "a.txt"), "cow\r\n");
    EXPECT_EQ(RunBatch({"--undo"}).exitCode, 0);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog\r\n");
    const Result undoFirst = RunBatch({"--undo", first});
    EXPECT_EQ(undoFirst.exitCode, 0) << undoFirst.stderrText;
    EXPECT_EQ(ReadFile(folder / "a.txt"), "cat\n");

    // The folder moved away and a link to the same file put at the old name.
    TempFolder tree;
    ASSERT_EQ(::mkdir((tree / "d").c_str(), 0755), 0);
    WriteFile(tree / "d/a.txt", "cat\n");
    WriteFile(tree / "target.txt", "cat\n");
    ASSERT_EQ(::symlink("target.txt", (tree / "link.txt").c_str()), 0);
    ASSERT_EQ(RunBatch({tree / "d", "*.txt", texts / "search", texts / "replace"}).exitCode, 0);
    const std::string moved = NewestRun();
    ASSERT_EQ(RunBatch({tree.Path(), "link.txt", texts / "search", texts / "replace"}).exitCode, 0);
    ASSERT_EQ(ReadFile(tree / "target.txt"), "dog\r\n");
    EXPECT_EQ(RunBatch({"--undo"}).exitCode, 0) << "a link at run time is followed by its undo";
    EXPECT_EQ(ReadFile(tree / "target.txt"), "cat\n");
    ASSERT_EQ(::rename((tree / "d").c_str(), (tree / "d2").c_str()), 0);
    ASSERT_EQ(::mkdir((tree / "d").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("../d2/a.txt", (tree / "d/a.txt").c_str()), 0);
    const Result undo = RunBatch({"--undo", moved});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(undo.stderrText, "mulzo-batch: restored 0 files; left 1 as they are:\n  " +
                                   tree / "d/a.txt" + ": changed since\n");
    EXPECT_EQ(ReadFile(tree / "d2/a.txt"), "dog\r\n");
}

// A journal that cannot start its run (too few descriptors) stops the run and leaves no
// folder behind that would read as no run of ours.
TEST_F(JournalSafetyTest, AJournalThatCannotStartLeavesNothingBehind) {
    for (int descriptors = 4; descriptors <= 12; ++descriptors) {
        SCOPED_TRACE("descriptors " + std::to_string(descriptors));
        WriteFile(folder / "a.txt", "cat\n");
        const Result r = RunCommand(
            "sh", {"-c", "ulimit -n " + std::to_string(descriptors) + "; exec \"$0\" \"$@\"",
                   MULZO_BATCH, folder.Path(), "*.txt", texts / "search", texts / "replace"});
        // Descriptors this process holds (a test runner's) count too: too few to load at all.
        if (r.exitCode == 127 && r.stderrText.find("loading shared") != std::string::npos) continue;
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << ": " << r.stderrText;
        if (r.exitCode == 1) EXPECT_EQ(ReadFile(folder / "a.txt"), "cat\n");
        const Result history = RunBatch({"--history"});
        EXPECT_EQ(history.stderrText.find("no run of this program"), std::string::npos)
            << history.stderrText;
    }
}

// A journal on a small file system: the run goes on without an entry and says both sizes,
// the listed files' counted each once (while the list waits for its order, and beside its
// sort).
TEST_F(JournalSafetyTest, ARunTooLargeForTheJournalSaysBothSizes) {
    const struct {
        const char* name;
        std::function<void(const TempFolder&)> make;
        const char* changed;
    } cases[] = {
        {"one file of 300 KB",
         [](const TempFolder& f) {
             WriteFile(f / "a.txt", "cat\n" + std::string(300 * 1024, 'x'));
         },
         "a.txt"},
        {"600 files of 512 bytes and a second name of one",
         [](const TempFolder& f) {
             for (int i = 0; i < 600; ++i) {
                 WriteFile(f / ("f" + std::to_string(i) + ".txt"), "cat\n" + std::string(508, 'x'));
             }
             std::filesystem::create_hard_link(f / "f0.txt", f / "link.txt");
         },
         "f599.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder small, files;
        if (::geteuid() != 0 ||
            std::system(("mount -t tmpfs -o size=2m tmpfs " + Quote(small.Path()) + " 2>/dev/null")
                            .c_str()) != 0) {
            GTEST_SKIP() << "no tmpfs to be mounted here";
        }
        c.make(files);
        const Result r =
            RunCommand("env", {"XDG_STATE_HOME=" + small.Path(), MULZO_BATCH, files.Path(), "*.txt",
                               texts / "search", texts / "replace"});
        ::umount(small.Path().c_str());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(
            r.stderrText,
            "mulzo-batch: the listed files (300.0 KB) are more than the undo journal can keep "
            "(204.8 KB, a tenth of its file system's free space); this run cannot be undone\n");
        EXPECT_EQ(ReadFile(files / c.changed).substr(0, 5), "dog\r\n");
    }
}

// A journal on a tmpfs of its own, mounted for the test (root only); empty where none can be.
class OwnJournalMount {
  public:
    OwnJournalMount() {
        mounted_ = ::geteuid() == 0 && std::system(("mount -t tmpfs -o size=64m tmpfs " +
                                                    Quote(folder_.Path()) + " 2>/dev/null")
                                                       .c_str()) == 0;
    }
    ~OwnJournalMount() {
        if (mounted_) ::umount(folder_.Path().c_str());
    }
    bool Mounted() const { return mounted_; }
    std::string Path() const { return folder_.Path(); }

  private:
    TempFolder folder_;
    bool mounted_ = false;
};

// A run killed at any of its first removals, with the journal on the same file system as
// the files (the old files moved in) or on another (their texts copied): the next start
// leaves nothing of ours beside the files, and the run's undo gives back every old text.
TEST_F(JournalSafetyTest, AKillAtARemovalLeavesNoOldFileBesideTheFiles) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace to kill with";
    OwnJournalMount other;
    if (!other.Mounted()) GTEST_SKIP() << "no tmpfs to be mounted here";
    const std::vector<std::string> names{"a.txt", "b.txt", "c.txt"};
    for (const std::string& journal : {state.Path(), other.Path()}) {
        for (int removal = 1; removal <= 6; ++removal) {
            SCOPED_TRACE((journal == state.Path() ? "the same file system, removal "
                                                  : "another file system, removal ") +
                         std::to_string(removal));
            TempFolder work, own;
            const std::string home =
                journal == state.Path() ? own.Path() : journal + "/" + std::to_string(removal);
            ASSERT_EQ(std::system(("mkdir -p -m 700 " + Quote(home)).c_str()), 0);
            for (const std::string& name : names) WriteFile(work / name, name + " cat\n");
            RunCommand("env",
                       {"XDG_STATE_HOME=" + home, "strace", "-f", "-o", "/dev/null", "-e",
                        "inject=unlinkat:signal=SIGKILL:when=" + std::to_string(removal),
                        MULZO_BATCH, work.Path(), "*.txt", texts / "search", texts / "replace"});
            const Result history =
                RunCommand("env", {"XDG_STATE_HOME=" + home, MULZO_BATCH, "--history"});
            EXPECT_EQ(history.exitCode, 0) << history.stderrText;
            EXPECT_EQ(testing::ListFolder(work.Path()).find(".skorvane-"), std::string::npos)
                << testing::ListFolder(work.Path());
            RunCommand("env", {"XDG_STATE_HOME=" + home, MULZO_BATCH, "--undo"});
            for (const std::string& name : names) {
                EXPECT_EQ(ReadFile(work / name), name + " cat\n") << name;
            }
        }
    }
}

// A run killed before it changed any file (in its scan of files that stay as they are)
// leaves no entry after the next start: the newest run is still the one before, and an
// undo takes that one back.
TEST_F(JournalSafetyTest, ARunKilledBeforeItChangedAFileLeavesNoEntry) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace to kill with";
    TempFolder before, unchanged;
    for (int i = 0; i < 1000; ++i) WriteFile(unchanged / (std::to_string(i) + ".txt"), "dog\r\n");
    for (int opened : {100, 400, 800}) {
        SCOPED_TRACE("killed at the opening of a file, number " + std::to_string(opened));
        WriteFile(before / "a.txt", "cat\n");
        ASSERT_EQ(RunBatch(Replace(before.Path())).exitCode, 0);
        const std::string run = NewestRun();
        RunCommand("strace",
                   {"-f", "-o", "/dev/null", "-e",
                    "inject=openat:signal=SIGKILL:when=" + std::to_string(opened), MULZO_BATCH,
                    unchanged.Path(), "*.txt", texts / "search", texts / "replace"});
        EXPECT_EQ(NewestRun(), run);
        EXPECT_EQ(RunBatch({"--undo"}).exitCode, 0);
        EXPECT_EQ(ReadFile(before / "a.txt"), "cat\n");
    }
}

// Where the journal lies on another file system, the old texts are copied into it; each copy
// is durable before the first exchange puts a new file in an old one's place (a sync of the
// copy, or of the journal's whole file system), as a crash then would leave the run an
// undo without its old texts. Seen in the system calls the run makes.
TEST_F(JournalSafetyTest, OldTextsCopiedToAnotherFileSystemAreDurableBeforeTheFirstExchange) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace to watch with";
    OwnJournalMount other;
    if (!other.Mounted()) GTEST_SKIP() << "no tmpfs to be mounted here";
    TempFolder work, traced;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(work / name, "cat\n");
    const std::string trace = traced / "calls";
    const Result r = RunCommand(
        "env", {"XDG_STATE_HOME=" + other.Path() + "/state",
                "ASAN_OPTIONS=detect_leaks=0",  // no leak check under a tracer
                "strace", "-f", "-y", "-o", trace, "-e", "trace=fsync,fdatasync,syncfs,renameat2",
                MULZO_BATCH, work.Path(), "*.txt", texts / "search", texts / "replace"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_EQ(ReadFile(work / "a.txt"), "dog\r\n");
    const std::string calls = ReadFile(trace);
    const std::vector<std::string> lines = LinesOf(calls.substr(0, calls.find("RENAME_EXCHANGE")));
    // A call before the first exchange whose line holds every one of `words`.
    const auto called = [&](std::initializer_list<std::string> words) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return std::all_of(words.begin(), words.end(), [&](const std::string& w) {
                return line.find(w) != std::string::npos;
            });
        });
    };
    if (called({"syncfs(", other.Path()})) return;  // the journal's whole file system
    const std::string run = other.Path() + "/state/skorvane/runs/";
    for (const char* kept : {"/1>", "/2>", "/3>"}) {
        EXPECT_TRUE(called({"fsync(", run, kept}) || called({"fdatasync(", run, kept}))
            << "the old text kept as " << kept << " is not synced before the first exchange:\n"
            << calls.substr(0, calls.find("RENAME_EXCHANGE"));
    }
}

// A journal on another file system that cannot take a run's old texts (too few descriptors
// to copy them) stops the run before its first save and leaves no entry: the newest run is
// still the one before, which an undo would take back.
TEST_F(JournalSafetyTest, AJournalThatCannotKeepTheOldTextsLeavesNoEntry) {
    if (!testing::kFewDescriptorsWork) GTEST_SKIP() << "the sanitizers need descriptors too";
    OwnJournalMount other;
    if (!other.Mounted()) GTEST_SKIP() << "no tmpfs to be mounted here";
    const std::string home = other.Path() + "/state";
    const auto batch = [&](const std::string& limit, std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"-c", limit + "exec env XDG_STATE_HOME=\"$0\" \"$@\"", home, MULZO_BATCH});
        return RunCommand("sh", args);
    };
    TempFolder before, many;
    WriteFile(before / "a.txt", "cat\n");
    ASSERT_EQ(batch("", Replace(before.Path())).exitCode, 0);
    const Result first = batch("", {"--history"});
    const std::string run = first.stderrText.substr(0, first.stderrText.find(' '));
    int refused = 0;
    for (int descriptors = 8; descriptors <= 24; ++descriptors) {
        SCOPED_TRACE("descriptors " + std::to_string(descriptors));
        for (int i = 0; i < 60; ++i) WriteFile(many / (std::to_string(i) + ".txt"), "cat\n");
        // Without the descriptors a test runner may hand down, which would count too.
        const Result r = batch("exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n " +
                                   std::to_string(descriptors) + "; ",
                               Replace(many.Path()));
        // Too few to load at all, or to open the first file.
        if (r.exitCode == 127 && r.stderrText.find("loading shared") != std::string::npos) continue;
        if (r.stderrText.starts_with("Cannot open file ") &&
            r.stderrText.find(": Too many open files.") != std::string::npos) {
            continue;
        }
        int changed = 0;
        for (int i = 0; i < 60; ++i)
            changed += ReadFile(many / (std::to_string(i) + ".txt")) != "cat\n";
        // Enough for the journal's first batch from here on (a later one may still fail, after
        // files before it changed, and the run keeps its entry for them).
        if (r.stderrText.find("Cannot write the undo journal") == std::string::npos ||
            changed > 0) {
            break;
        }
        ++refused;
        const Result history = batch("", {"--history"});
        EXPECT_EQ(history.stderrText.substr(0, history.stderrText.find(' ')), run)
            << history.stderrText;
    }
    EXPECT_GT(refused, 0) << "no limit made the journal refuse the run";
}

// A repair or an undo that cannot write blocks no other command and leaves no empty entry;
// a damaged old text leaves its file alone and the others are undone; the newest run that
// cannot be read, or one still at work, is not undone in its place.
TEST_F(JournalSafetyTest, WhatCannotBeRepairedOrUndoneStopsOnlyItself) {
    const std::string limited = "ulimit -f 20; exec \"$0\" \"$@\"";
    const std::string old(60 * 1024, 'o');
    WriteFile(folder / "cut.txt", "half\n");
    PlantCutOffSave(Runs() + "/20260101-000000-000000", folder / "cut.txt", old, "half\n");
    const Result blocked = RunCommand("sh", {"-c", limited, MULZO_BATCH, "--history"});
    EXPECT_EQ(blocked.exitCode, 0) << blocked.stderrText;
    EXPECT_NE(blocked.stderrText.find("could not be repaired now"), std::string::npos)
        << blocked.stderrText;
    EXPECT_EQ(ReadFile(folder / "cut.txt"), "half\n");
    EXPECT_EQ(RunBatch({"--history"}).exitCode, 0) << "without the limit, repaired";
    EXPECT_EQ(ReadFile(folder / "cut.txt"), old);

    TempFolder work;
    WriteFile(work / "big.txt", "cat\n" + old);
    ASSERT_EQ(RunBatch(Replace(work.Path())).exitCode, 0);
    const std::string big = NewestRun();
    const Result failed = RunCommand("sh", {"-c", limited, MULZO_BATCH, "--undo"});
    EXPECT_EQ(failed.exitCode, 1) << failed.stderrText;
    EXPECT_EQ(NewestRun(), big) << "a failed undo that restored nothing leaves no entry";

    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(work / name, "cat\n");
    ASSERT_EQ(RunBatch(Replace(work.Path())).exitCode, 0);
    const std::string three = NewestRun();
    WriteFile(Runs() + "/" + three + "/2", "ca", 0600);  // b.txt's old text, cut short
    const Result undo = RunBatch({"--undo"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_NE(undo.stderrText.find(work / "b.txt" + ": its old text in the journal is damaged"),
              std::string::npos)
        << undo.stderrText;
    EXPECT_EQ(ReadFile(work / "a.txt"), "cat\n");
    EXPECT_EQ(ReadFile(work / "c.txt"), "cat\n");

    // The newest run's log scribbled over in its first record: no older run in its place.
    WriteFile(work / "a.txt", "cat\n");
    ASSERT_EQ(RunBatch(Replace(work.Path())).exitCode, 0);
    const std::string newest = NewestRun();
    std::string log = ReadFile(Runs() + "/" + newest + "/log");
    log[30] ^= 0x20;
    WriteFile(Runs() + "/" + newest + "/log", log, 0600);
    const Result older = RunBatch({"--undo"});
    EXPECT_EQ(older.exitCode, 1) << older.stderrText;
    EXPECT_EQ(ReadFile(work / "a.txt"), "dog\r\n");
    EXPECT_EQ(RunBatch({"--undo", newest}).stderrText,
              Runs() + "/" + newest + " is no run of this program.\n");

    // A run still at work holds its log locked.
    const int lock = ::open((Runs() + "/" + three + "/log").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    EXPECT_EQ(RunBatch({"--undo", three}).stderrText, "Run " + three + " is still at work.\n");
    ::close(lock);
}

}  // namespace
}  // namespace skorvane
