/*
 * Tests the undo journal that replace runs write: a run records the prior text of each file it
 * changes under a run id, UndoRun puts files back and reports which it restored and which it left
 * with a reason, and ListJournal reads the entries back newest first. The JournalTest fixture
 * calls RunReplace over named files in one temporary folder. It journals into a "runs" folder
 * inside a second temporary state folder, unless a test passes another path. Cases cover files
 * edited, removed, renamed, swapped for links or given another mode after a run, hard links, a
 * name listed twice, a low descriptor limit, a journal on another file system, pruning to
 * kRunsKept, damaged or foreign entries, and a journal that cannot be written.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/journal/journal_folder.h"
#include "core/journal/journal_reading.h"
#include "core/replace/replace_run.h"
#include "core/replace/undo_run.h"
#include "support/raises.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Fixture owning a folder of files to change and a separate state folder that holds the journal,
// so journal files never mix with the files a run searches.
class JournalTest : public ::testing::Test {
  protected:
    // A run over the names with the journal; its entry's id.
    std::string Run(const std::vector<std::string>& names, const std::string& search,
                    const std::string& replacement, const std::string& at = {}) {
        // Runs over the fixture's own folder; RunIn takes any folder, as the undo table needs a
        // fresh one per case.
        return RunIn(folder, names, search, replacement, at);
    }
    // Types search and replacement into memo boxes, encodes them as byte blocks and runs
    // RunReplace over names in files. Returns the run's journal id, which is empty when the run
    // journaled nothing, as the no-change test expects.
    std::string RunIn(const TempFolder& files, const std::vector<std::string>& names,
                      const std::string& search, const std::string& replacement,
                      const std::string& at = {}) {
        TMemoStrings searchBox, replacementBox, work;
        searchBox.SetText(search);
        replacementBox.SetText(replacement);
        RunOptions options;
        // An empty at means the fixture's journal; a test passes another path to journal elsewhere
        // or into a path that cannot be written.
        options.journal = at.empty() ? journal : at;
        options.header.masks = "*.txt";
        // The header carries search, replacement and masks into the entry; ListJournal reports
        // them back, as the undo-of-an-undo test reads.
        options.header.search = search;
        options.header.replacement = replacement;
        const auto blocks = EncodedBlocks::Bytes(ReplaceBlocks::Of(searchBox, replacementBox));
        return RunReplace(files.Path(), names, blocks, work, nullptr, options).journalRun;
    }
    // Lists the run ids in the journal folder, or nothing when JournalFolder::Open yields no
    // folder.
    std::vector<std::string> Runs() const {
        const auto opened = JournalFolder::Open(journal, false);
        return opened ? opened->Runs() : std::vector<std::string>{};
    }
    TempFolder folder, state;
    // Initialised from state, which is declared before it and so is already constructed when this
    // member is initialised.
    const std::string journal = state / "runs";
};

struct UndoCase {
    const char* why;
    // What happens to the files a.txt and b.txt between the run and the undo.
    std::function<void(const TempFolder&)> meanwhile;
    // a.txt is compared as empty when the undo leaves it missing.
    std::string a, b;               // a.txt and b.txt after the undo
    // Each is "name: reason", with the name relative to the case's folder, as built in the loop
    // below.
    std::vector<std::string> left;  // the names the undo left, with their reasons
};

TEST_F(JournalTest, UndoRestoresEveryFileAsTheRunLeftItAndLeavesTheOthers) {
    const std::string oldA = "cat one\nline\n", oldB = "cat two\r\n";
    // The run writes breaks as CR LF, so a.txt changes in both its word and its breaks, while
    // b.txt only changes its word.
    const std::string newA = "dog one\r\nline\r\n", newB = "dog two\r\n";
    // In the link case, b.txt becomes a symlink to c.txt, which holds the run's text; reading
    // b.txt therefore gives newB, and the undo leaves the link as it is.
    const UndoCase cases[] = {
        {"nothing since", [](const TempFolder&) {}, oldA, oldB, {}},
        {"a file edited since",
         [](const TempFolder& f) { WriteFile(f / "b.txt", "mine\n"); },
         oldA,
         "mine\n",
         {"b.txt: changed since"}},
        {"a file removed since",
         [](const TempFolder& f) { ::unlink((f / "a.txt").c_str()); },
         "",
         oldB,
         {"a.txt: removed or renamed since"}},
        {"a file renamed since",
         [](const TempFolder& f) { ::rename((f / "a.txt").c_str(), (f / "c.txt").c_str()); },
         "",
         oldB,
         {"a.txt: removed or renamed since"}},
        {"a link put in a file's place",
         [](const TempFolder& f) {
             ::rename((f / "b.txt").c_str(), (f / "c.txt").c_str());
             ::symlink("c.txt", (f / "b.txt").c_str());
         },
         oldA,
         newB,
         {"b.txt: changed since"}},
        {"a file's mode changed since",
         [](const TempFolder& f) { ::chmod((f / "a.txt").c_str(), 0600); },
         newA,
         oldB,
         {"a.txt: changed since"}},
    };
    // Each case gets its own fresh folder, so what one case does to a.txt or b.txt cannot reach
    // the next; only the journal is shared.
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder here;
        WriteFile(here / "a.txt", oldA);
        WriteFile(here / "b.txt", oldB);
        const std::string id = RunIn(here, {"a.txt", "b.txt"}, "cat", "dog");
        ASSERT_FALSE(id.empty());
        // Confirms the run really changed a.txt before the case interferes with the files.
        ASSERT_EQ(ReadFile(here / "a.txt"), newA);
        c.meanwhile(here);
        const UndoReport report = UndoRun(journal, id);
        // After a removal or rename there is no a.txt to read, so a missing file counts as empty
        // text.
        EXPECT_EQ(Exists(here / "a.txt") ? ReadFile(here / "a.txt") : "", c.a);
        EXPECT_EQ(ReadFile(here / "b.txt"), c.b);
        std::vector<std::string> left;
        for (const auto& [path, why] : report.left) {
            // Report paths are full; cutting the folder path plus its slash turns "<folder>/b.txt"
            // into "b.txt".
            left.push_back(path.substr(here.Path().size() + 1) + ": " + DescribeInEnglish(why));
        }
        EXPECT_EQ(left, c.left);
        // Each of the two files must be counted once, either as restored or as left, never both or
        // neither.
        EXPECT_EQ(report.restored.size() + report.left.size(), 2u);
    }
}

TEST_F(JournalTest, AnInPlaceSaveIsUndoneInPlaceAndAnUndoCanBeUndone) {
    WriteFile(folder / "a.txt", "cat\n");
    // a.txt and other-name share one inode, so other-name reading "dog" after the run shows the
    // save wrote into the same file rather than putting a new file under the name.
    ASSERT_EQ(::link((folder / "a.txt").c_str(), (folder / "other-name").c_str()), 0);
    WriteFile(folder / "b.txt", "cat cat\n");
    const std::string id = Run({"a.txt", "b.txt"}, "cat", "dog");
    EXPECT_EQ(ReadFile(folder / "other-name"), "dog\r\n");
    const UndoReport undo = UndoRun(journal, id);
    EXPECT_EQ(undo.restored.size(), 2u);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "cat\n");
    // The undo writes in place too, so the second name still shares a.txt's text.
    EXPECT_EQ(ReadFile(folder / "other-name"), "cat\n") << "the hard link is kept";
    EXPECT_EQ(ReadFile(folder / "b.txt"), "cat cat\n");
    // Undoing the undo's own entry brings back what the run made.
    const UndoReport redo = UndoRun(journal, undo.undoRun);
    EXPECT_EQ(redo.restored.size(), 2u);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog\r\n");
    // Only the first "cat" in the line was replaced by the run, and the redo restores exactly
    // that.
    EXPECT_EQ(ReadFile(folder / "b.txt"), "dog cat\r\n");
    // Three entries: the run, its undo and the redo; newest first puts the redo at index 0, whose
    // undoOf is the undo's id.
    const std::vector<JournalEntry> entries = ListJournal(journal);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].header.undoOf, undo.undoRun) << "newest first";
    EXPECT_EQ(entries[1].header.undoOf, id);
    EXPECT_EQ(entries[2].header.search, "cat");
    EXPECT_EQ(entries[2].header.folder, folder.Path());
    // changed counts files, here a.txt and b.txt.
    EXPECT_EQ(entries[2].changed, 2u);
}

TEST_F(JournalTest, ANameListedTwiceIsUndoneToItsTextBeforeTheRun) {
    WriteFile(folder / "a.txt", "cat cat\n");
    // a.txt is named twice; had it been taken twice, "cat cat" would have become "dog dog".
    const std::string id = Run({"a.txt", "a.txt"}, "cat", "dog");
    ASSERT_EQ(ReadFile(folder / "a.txt"), "dog cat\r\n") << "the file is taken once";
    // One restore, back to the text from before the run rather than to a middle state.
    EXPECT_EQ(UndoRun(journal, id).restored.size(), 1u);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "cat cat\n");
}

// An undo of more files than the process may hold open: every file, each folder once.
TEST_F(JournalTest, AnUndoOfManyFilesHoldsNoDescriptorAFile) {
    // 600 files, well above the soft limit of 256 set below, so holding one descriptor per file
    // would fail.
    constexpr int kFiles = 600;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back(std::to_string(i) + ".txt");
        WriteFile(folder / names.back(), "cat\n");
    }
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit low = before;
    // Only the soft limit is lowered; rlim_max stays, so the old limit can be set back afterwards.
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::size_t restored = 0;
    // The run and the undo both work under the low limit; an Exception is reported as a failure
    // instead of escaping before the limit is restored.
    try {
        restored = UndoRun(journal, Run(names, "cat", "dog")).restored.size();
    } catch (const Exception& e) {
        ADD_FAILURE() << e.Message();
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(restored, static_cast<std::size_t>(kFiles));
    // The last file checked stands for all of them; the count above covers the rest.
    EXPECT_EQ(ReadFile(folder / names.back()), "cat\n");
}

TEST_F(JournalTest, AJournalOnAnotherFileSystemKeepsCopies) {
    if (!Exists("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    struct stat shm {
    }, here{};
    ASSERT_EQ(::stat(folder.Path().c_str(), &here), 0);
    // When /dev/shm shares the folder's device, the test could not show the cross-file-system
    // case, so it skips.
    if (::stat("/dev/shm", &shm) != 0 || shm.st_dev == here.st_dev) {
        GTEST_SKIP() << "/dev/shm is no other file system here";
    }
    // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder.
    char shmState[] = "/dev/shm/skorvane-journal-test-XXXXXX";  // the user's own, as a state folder
    ASSERT_NE(::mkdtemp(shmState), nullptr);
    const std::string elsewhere = std::string(shmState) + "/runs";
    WriteFile(folder / "a.txt", "cat\n");
    const std::string id = Run({"a.txt"}, "cat", "dog", elsewhere);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog\r\n");
    // No hard link can cross file systems, so the entry holds the old text as a file of its own,
    // here "1" in the run's folder.
    EXPECT_EQ(ReadFile(elsewhere + "/" + id + "/1"), "cat\n");
    EXPECT_EQ(UndoRun(elsewhere, id).restored.size(), 1u);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "cat\n");
    const auto other = JournalFolder::Open(elsewhere, false);
    // rmdir only removes empty folders, so every run is removed from the journal first.
    for (const std::string& run : other->Runs()) other->RemoveRun(run);
    ::rmdir(elsewhere.c_str());
    ::rmdir(shmState);
}

TEST_F(JournalTest, KeepsTheLastRunsAndNoneForARunThatChangedNothing) {
    WriteFile(folder / "a.txt", "x\n");
    // Turning LF into CR LF alone is a change, so an entry is written even with no match.
    EXPECT_NE(Run({"a.txt"}, "absent", "y"), "") << "made CR LF: a change";
    WriteFile(folder / "a.txt", "x\r\n");
    // The file is already CR LF and has no match, so nothing changes and no entry is written.
    EXPECT_EQ(Run({"a.txt"}, "absent", "y"), "");
    // before is the one entry from the first run; the second run added none.
    const std::size_t before = Runs().size();
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < kRunsKept + 1; ++i) {
        // Each replacement keeps an "x" at the start of a line, so every run finds a match again
        // and writes an entry.
        ids.push_back(Run({"a.txt"}, "x", "x" + std::to_string(i) + "\r\n"));
    }
    const std::vector<std::string> runs = Runs();
    EXPECT_EQ(runs.size(), kRunsKept);
    // ids holds kRunsKept+1 runs, so ids[1] is the oldest kept; ids[0] and the earlier entry were
    // dropped.
    EXPECT_EQ(runs.front(), ids[ids.size() - kRunsKept]) << "the oldest were dropped";
    EXPECT_EQ(runs.back(), ids.back());
    // What the runs dropped goes while later runs work; left to finish, nothing is left.
    JournalFolder::Open(journal, false)->RemoveDropped(std::stop_token());
    std::string entries = testing::ListFolder(journal);
    // Any '.' in the listing would be a dropped run still being removed; none may be left.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), '.'), 0) << entries;
    EXPECT_EQ(before, 1u);
}

TEST_F(JournalTest, ADamagedOrForeignEntryIsSkippedWithAMessageAndNeverFollowed) {
    WriteFile(folder / "a.txt", "cat\n");
    WriteFile(folder / "b.txt", "cat\n");
    const std::string id = Run({"a.txt", "b.txt"}, "cat", "dog");
    const std::string log = ReadFile(journal + "/" + id + "/log");
    ::mkdir((journal + "/29991231-235959-000000").c_str(), 0700);
    WriteFile(journal + "/29991231-235959-000000/log", "not a log of ours\n");
    std::string scribbled = log;
    scribbled[scribbled.size() - 12] ^= 0x20;  // inside the last record: b.txt's new identity
    WriteFile(journal + "/" + id + "/log", scribbled);
    std::vector<std::string> problems;
    // ListJournal fills problems with one message for each entry it skips or reads only in part.
    const std::vector<JournalEntry> entries = ListJournal(journal, &problems);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, id);
    // The flipped bit lies in b.txt's record, so only a.txt's record is read whole.
    EXPECT_EQ(entries[0].changed, 1u) << "the file whose record is damaged is not taken";
    EXPECT_EQ(problems, (std::vector<std::string>{
                            journal + "/29991231-235959-000000 is no run of this program",
                            journal + "/" + id + " is damaged; read as far as it is whole"}));
    // The foreign entry is never acted on: undoing it throws EFOpenError.
    EXPECT_THROW(UndoRun(journal, "29991231-235959-000000"), EFOpenError);
    // Only the whole record is undone, so a.txt returns to "cat" while b.txt keeps the run's text.
    EXPECT_EQ(UndoRun(journal, id).restored.size(), 1u);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "cat\n");
    EXPECT_EQ(ReadFile(folder / "b.txt"), "dog\r\n");
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenStopsTheRunBeforeItsFirstSave) {
    WriteFile(folder / "a.txt", "cat\n");
    // A plain file at state/file, so a journal path under it fails with ENOTDIR.
    WriteFile(state / "file", "");
    EXPECT_TRUE(testing::Raises<EFCreateError>(
        [&] { Run({"a.txt"}, "cat", "dog", state / "file/runs"); },
        "Cannot write the undo journal " + state / "file/runs" + ": " + std::strerror(ENOTDIR)));
    // The run stopped before saving, so a.txt keeps its text.
    EXPECT_EQ(ReadFile(folder / "a.txt"), "cat\n");
    // A full disk under the journal: the copy of a hard-linked file's old text fails.
    const std::string big(200000, 'c');
    WriteFile(folder / "b.txt", big + "\n");
    // A second name for b.txt, so the run needs a copy of b.txt's old text, as the comment above
    // says.
    ASSERT_EQ(::link((folder / "b.txt").c_str(), (folder / "b-link").c_str()), 0);
    {
        // Limits the size of files written in this block to 100000 bytes, below the 200001 bytes
        // of b.txt's text; the limit ends with the block.
        testing::FileSizeLimit full(100000);
        EXPECT_THROW(Run({"a.txt", "b.txt"}, "c", "d"), EFCreateError);
    }
    // The copy failed before b.txt was saved, so its bytes are untouched.
    EXPECT_EQ(ReadFile(folder / "b.txt"), big + "\n");
}

}  // namespace
}  // namespace skorvane
