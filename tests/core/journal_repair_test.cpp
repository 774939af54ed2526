// What a crash or a kill leaves of a run, planted as it would lie, and what the repair
// and the undo make of it; and what the journal keeps while runs come and go.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/disk/loaded_file.h"
#include "core/errors.h"
#include "core/journal/journal_folder.h"
#include "core/journal/journal_reading.h"
#include "core/journal/journal_repair.h"
#include "core/journal/run_journal.h"
#include "core/replace/replace_run.h"
#include "core/replace/undo_run.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

FileStamp StampOfPath(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return StampOf(st);
}

// Writes over the file itself, as an in-place save does: the same inode.
void Overwrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    ::close(fd);
}

void Put(const RunFolder& run, const std::string& name, const std::string& bytes) {
    Fd fd = run.CreateText(name);
    ASSERT_TRUE(fd.valid()) << name;
    ASSERT_EQ(::write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class JournalRepairTest : public ::testing::Test {
  protected:
    // A run folder with a log of `records` written by `log`, as a run that died left it.
    RunFolder PlantRun(const RunLogWriter& log, const RunHeader& header, const std::string& records,
                       const std::string& at = {}) {
        const auto folder = JournalFolder::Open(at.empty() ? journal : at, true);
        RunFolder run = folder->NewRun();
        Fd file = run.CreateLog();
        const std::string bytes = log.Start(header) + records;
        EXPECT_EQ(::write(file.get(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
        return run;
    }
    // A rename save whose exchange is done: the new file at p1.txt, the old one, "old text",
    // at its hidden name; the file as the log names it.
    LoggedFile PlantExchange() {
        const std::string path = folder / "p1.txt", hidden = folder / ".p1.txt.hidden";
        WriteFile(hidden, "old text\n");
        WriteFile(path, "new text\r\n");
        LoggedFile f;
        f.number = 1;
        f.path = path;
        f.old = StampOfPath(hidden);
        f.newFile = StampOfPath(path);
        f.hidden = ".p1.txt.hidden";
        return f;
    }
    std::string Run(const std::vector<std::string>& names, const std::string& search,
                    const std::string& replacement) {
        TMemoStrings searchBox, replacementBox, work;
        searchBox.SetText(search);
        replacementBox.SetText(replacement);
        RunOptions options;
        options.journal = journal;
        const auto blocks = EncodedBlocks::Bytes(ReplaceBlocks::Of(searchBox, replacementBox));
        return RunReplace(folder.Path(), names, blocks, work, nullptr, options).journalRun;
    }
    TempFolder folder, state;
    const std::string journal = state / "runs";
};

// An in-place save cut off is undone only where the file is exactly as that save could
// have left it: the new text's start over the old text, at the old length or the new.
TEST_F(JournalRepairTest, ACutOffInPlaceSaveIsUndoneOnlyWhereNothingElseWroteTheFile) {
    const std::string old = "the old text, long\n", shorter = "a new one\n";
    const std::string longer = "a new text, longer than the old\n";
    const struct {
        const char* what;
        std::string old, neu, now;  // the old and new texts, what the file holds now
        bool newKept;
        bool restored;  // else left as it is
    } cases[] = {
        {"the write not begun", old, shorter, old, true, true},
        {"half written", old, shorter, shorter.substr(0, 5) + old.substr(5), true, true},
        {"written, not yet cut to length", old, shorter, shorter + old.substr(shorter.size()), true,
         true},
        {"written whole", old, shorter, shorter, true, true},
        {"a longer text in reserved space", old, longer,
         longer.substr(0, 3) + old.substr(3) + std::string(longer.size() - old.size(), '\0'), true,
         true},
        {"appended to since", old, shorter, shorter + "mine\n", true, false},
        {"written over since", old, shorter, std::string(old.size(), 'x'), true, false},
        {"a log that kept no new text", old, shorter, shorter.substr(0, 5) + old.substr(5), false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "f.txt";
        WriteFile(path, c.now);
        LoggedFile f;
        f.number = 1;
        f.path = path;
        f.old = StampOfPath(path);
        f.old.size = static_cast<std::int64_t>(c.old.size());
        f.inPlace = true;
        const RunLogWriter log;
        std::string records = log.Coming(f) + log.Kept(1) + log.Begun(1);
        if (c.newKept) records += log.NewKept(1);
        const RunFolder run = PlantRun(log, {}, records);
        Put(run, "1", c.old);
        if (c.newKept) Put(run, "1.new", c.neu);
        const RepairReport report = RepairJournal(journal);
        EXPECT_EQ(ReadFile(path), c.restored ? c.old : c.now);
        EXPECT_EQ(report.restored.size(), c.restored ? 1u : 0u);
        ASSERT_EQ(report.left.size(), c.restored ? 0u : 1u);
        if (!c.restored) {
            EXPECT_EQ(report.left[0].path, path);
            EXPECT_EQ(report.left[0].kept, run.Path() + "/1");
            EXPECT_EQ(ReadFile(run.Path() + "/1"), c.old) << "the old text stays in the journal";
        }
        EXPECT_TRUE(RepairJournal(journal).restored.empty()) << "each run repaired once";
        JournalFolder::Open(journal, false)->RemoveRun(run.Id());
    }
}

// A kill after the exchange and before the hidden old file was done with: the repair
// takes it into the journal (or removes it where the journal has its copy already) and
// records what the name holds, so that the file can be undone and nothing of ours stays.
TEST_F(JournalRepairTest, AnExchangeCutOffIsFinishedSoTheFileCanBeUndone) {
    char shmState[] = "/dev/shm/skorvane-repair-test-XXXXXX";
    const bool shm = Exists("/dev/shm") && ::mkdtemp(shmState) != nullptr;
    const struct {
        const char* what;
        std::string journal;
        bool copiedBefore;  // the old text copied into the journal before the exchange
    } cases[] = {
        {"the journal beside the file", journal, false},
        {"the journal on another file system, a copy made before", std::string(shmState) + "/runs",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.copiedBefore && !shm) continue;
        const std::string path = folder / "p1.txt", hidden = folder / ".p1.txt.hidden";
        const LoggedFile f = PlantExchange();
        const RunLogWriter log;
        std::string records = log.Coming(f);
        if (c.copiedBefore) records += log.Kept(1);
        const RunFolder run =
            PlantRun(log, {0, folder.Path(), "*", "old", "new", {}}, records, c.journal);
        if (c.copiedBefore) Put(run, "1", "old text\n");
        RepairJournal(c.journal);
        EXPECT_FALSE(Exists(hidden)) << "nothing of ours beside the file";
        const UndoReport undo = UndoRun(c.journal, run.Id());
        EXPECT_EQ(undo.restored.size(), 1u);
        EXPECT_EQ(ReadFile(path), "old text\n");
        const auto opened = JournalFolder::Open(c.journal, false);
        for (const std::string& id : opened->Runs()) opened->RemoveRun(id);
    }
    if (shm) {
        ::rmdir((std::string(shmState) + "/runs").c_str());
        ::rmdir(shmState);
    }
}

// An exchange done and logged as placed, but for the removal of the old file the journal had
// copied (a journal on another file system): the old file left at its hidden name goes, but
// only while it is the old file as logged and the journal's copy of it is whole.
TEST_F(JournalRepairTest, AnOldFileLeftBesideAPlacedFileGoesOnlyWhereTheJournalHoldsItsText) {
    const struct {
        const char* what;
        std::string copy;   // the journal's copy of the old text
        bool changedSince;  // the hidden old file written since the run logged it
        bool removed;
    } cases[] = {
        {"its copy whole", "old text\n", false, true},
        {"its copy cut", "old te", false, false},
        {"written since", "old text\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "p1.txt", hidden = folder / ".p1.txt.hidden";
        const LoggedFile f = PlantExchange();
        const RunLogWriter log;
        const std::string records = log.Coming(f) + log.Kept(1) + log.Placed(1, f.newFile);
        const RunFolder run = PlantRun(log, {0, folder.Path(), "*", "old", "new", {}}, records);
        Put(run, "1", c.copy);
        if (c.changedSince) {
            const timespec later[2] = {{0, UTIME_OMIT}, {f.old.modifiedSeconds + 5, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, hidden.c_str(), later, 0), 0);
        }
        RepairJournal(journal);
        EXPECT_EQ(!Exists(hidden), c.removed);
        EXPECT_EQ(ReadFile(path), "new text\r\n");
        ::unlink(hidden.c_str());
        const auto opened = JournalFolder::Open(journal, false);
        for (const std::string& id : opened->Runs()) opened->RemoveRun(id);
    }
}

// The repair of an undo cut off in an in-place save gives the file back what the undone
// run left, and that run can still be undone.
TEST_F(JournalRepairTest, AnUndoCutOffLeavesTheRunItUndidUndoable) {
    WriteFile(folder / "a.txt", "cat\n");
    ASSERT_EQ(::link((folder / "a.txt").c_str(), (folder / "other").c_str()), 0);
    const std::string original = Run({"a.txt"}, "cat", "dog");
    ASSERT_EQ(ReadFile(folder / "a.txt"), "dog\r\n");
    LoggedFile f;
    f.number = 1;
    f.path = folder / "a.txt";
    f.old = StampOfPath(f.path);
    f.inPlace = true;
    const RunLogWriter log;
    RunHeader header{0, folder.Path(), "*", "dog", "cat", original};
    const RunFolder undo =
        PlantRun(log, header, log.Coming(f) + log.Kept(1) + log.NewKept(1) + log.Begun(1));
    Put(undo, "1", "dog\r\n");
    Put(undo, "1.new", "cat\n");
    Overwrite(f.path, "cag\r\n");  // "ca" of the undo's text written when it was killed
    EXPECT_EQ(RepairJournal(journal).restored.size(), 1u);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog\r\n");
    const UndoReport again = UndoRun(journal, original);
    EXPECT_EQ(again.restored.size(), 1u) << (again.left.empty() ? "" : again.left[0].first);
    EXPECT_EQ(ReadFile(folder / "other"), "cat\n");
}

// Runs at work are never dropped, however many end meanwhile; what was dropped counts until
// it is removed, and a run that finds more than the journal keeps removes it before it ends.
// A run that died before its log held its first record whole (killed as it began, or cut off
// by a crash before its log was first synced) touched no file: the repair removes its folder,
// which would otherwise be named as no run of this program at every start. Not where the
// folder holds more than the log, nor while a run may still be at work on it.
TEST_F(JournalRepairTest, ARunThatDiedBeforeItsFirstRecordLeavesNoFolder) {
    const RunLogWriter writer;
    const std::string whole = writer.Start({0, folder.Path(), "*", "old", "new", {}});
    const struct {
        const char* what;
        std::string log;
        int age;  // seconds since the log was written
        bool oldText, locked;
        bool removed;
        bool noLog = false;  // killed before it made its log: its folder alone, empty
    } cases[] = {
        {"an empty log", "", 120, false, false, true},
        {"its first record cut", whole.substr(0, whole.size() - 3), 120, false, false, true},
        {"zeros, as a crash may leave an unsynced log", std::string(200, '\0'), 120, false, false,
         true},
        {"an empty log just made, perhaps not locked yet", "", 0, false, false, false},
        {"an empty log beside an old text", "", 120, true, false, false},
        {"an empty log locked by a run at work", "", 120, false, true, false},
        {"no log", "", 120, false, false, true, true},
        {"no log yet in a folder just made", "", 0, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto journalFolder = JournalFolder::Open(journal, true);
        RunFolder run = journalFolder->NewRun();
        if (c.noLog) {
            const timespec times[2] = {{std::time(nullptr) - c.age, 0},
                                       {std::time(nullptr) - c.age, 0}};
            ASSERT_EQ(::futimens(run.Descriptor(), times), 0);
            RepairJournal(journal);
            EXPECT_EQ(!Exists(run.Path()), c.removed);
            if (!c.removed) JournalFolder::Open(journal, false)->RemoveRun(run.Id());
            continue;
        }
        Fd log = run.CreateLog();
        ASSERT_EQ(::write(log.get(), c.log.data(), c.log.size()),
                  static_cast<ssize_t>(c.log.size()));
        if (c.oldText) Put(run, "4", "old\n");
        const timespec times[2] = {{std::time(nullptr) - c.age, 0},
                                   {std::time(nullptr) - c.age, 0}};
        ASSERT_EQ(::futimens(log.get(), times), 0);
        Fd lock = run.OpenLogForAppend();
        if (c.locked) ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
        RepairJournal(journal);
        EXPECT_EQ(!Exists(run.Path()), c.removed);
        if (!c.removed) JournalFolder::Open(journal, false)->RemoveRun(run.Id());
    }
}

TEST_F(JournalRepairTest, ARunAtWorkIsKeptAndDroppedRunsNeverPileUp) {
    WriteFile(folder / "a.txt", "x\n");
    std::optional<RunJournal> atWork;
    atWork.emplace(journal, RunHeader{});
    const std::string held = atWork->Id();
    for (std::size_t i = 0; i < kRunsKept + 2; ++i) {
        ASSERT_NE(Run({"a.txt"}, "x", "x" + std::to_string(i) + "\r\n"), "");
    }
    const auto opened = JournalFolder::Open(journal, false);
    const std::vector<std::string> runs = opened->Runs();
    EXPECT_NE(std::find(runs.begin(), runs.end(), held), runs.end()) << "the run at work is kept";
    atWork.reset();
    opened->RemoveRun(held);

    for (std::size_t i = 0; i < kRunsKept + 5; ++i) {
        const std::string dropped = journal + "/.dropped-" + std::to_string(i);
        ASSERT_EQ(::mkdir(dropped.c_str(), 0700), 0);
        for (int k = 0; k < 50; ++k) WriteFile(dropped + "/" + std::to_string(k), "old\n");
    }
    ASSERT_NE(Run({"a.txt"}, "x", "y\r\n"), "");
    for (std::size_t i = 0; i < kRunsKept + 5; ++i) {
        EXPECT_FALSE(Exists(journal + "/.dropped-" + std::to_string(i))) << i;
    }
    EXPECT_EQ(opened->Runs().size(), kRunsKept) << "dropped runs take no place of a run";
}

}  // namespace
}  // namespace skorvane
