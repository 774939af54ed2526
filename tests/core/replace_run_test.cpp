/*
 * Tests the replace engine at two levels: ScanWorkingText over a TMemoStrings working text in
 * memory, and RunReplace over files in a temporary folder. The scan cases set the rules for plain
 * text: a search of one line replaces the first occurrence in each line, a search of several lines
 * replaces blocks of whole lines, and inserted lines are searched only where the rules say so.
 * Large inputs guard that the scan stays linear. The run tests check that each file is rewritten
 * once, in list order, with CR LF breaks, and how write errors, read-only files, stops, binary
 * files, encodings and links end the run or leave files. They also check the RunCounts the run
 * reports.
 */
#include "core/replace/replace_run.h"
#include "core/replace/run_loop.h"
#include "core/replace/scan.h"

#include "core/text/code_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/disk/dir_listing.h"
#include "core/errors.h"
#include "core/files/file_list.h"
#include "core/text/code_page.h"
#include "support/raises.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::Raises;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Builds the blocks with default options, as typed into the boxes, and returns the working text
// after the scan. The ScanOutcome is dropped.
std::string Scan(const std::string& text, const std::string& search,
                 const std::string& replacement) {
    TMemoStrings work, searchBox, replacementBox;
    work.SetText(text);
    searchBox.SetText(search);
    replacementBox.SetText(replacement);
    ScanWorkingText(work, ReplaceBlocks::Of(searchBox, replacementBox));
    return work.Text();
}

// The same on a text that was edited, which the scan first makes one piece again.
std::string ScanEdited(const std::string& text, const std::string& search,
                       const std::string& replacement) {
    TMemoStrings work, searchBox, replacementBox;
    work.SetText(text);
    work.Put(0, work.Get(0));
    searchBox.SetText(search);
    replacementBox.SetText(replacement);
    ScanWorkingText(work, ReplaceBlocks::Of(searchBox, replacementBox));
    return work.Text();
}

// why labels a failing row. text is the working text before the scan, and expected is the text
// after it.
struct ScanCase {
    const char* why;
    const char* text;
    const char* search;  // as typed into the box, breaks as CR LF
    const char* replacement;
    const char* expected;
};

TEST(ReplaceScan, SingleLineSearchReplacesTheFirstOccurrenceInEachLine) {
    // Worked examples: "abb" with "ab" -> "x\r\na" gives the line "ab" (the replacement's last
    // line plus the rest), which is searched and gives "x\r\nx\r\na". With "x\r\nabab", the line
    // "abab" comes only from the replacement and is passed over. In "abab" the new line "yab"
    // reaches into the file's bytes, so it is replaced again. "ab\r\n" with its single final break
    // searches for the one line "ab".
    const ScanCase cases[] = {
        {"first occurrence only", "abcab\r\n", "ab", "x", "xcab\r\n"},
        {"every line", "ab\r\nab\r\nzz\r\nab", "ab", "x", "x\r\nx\r\nzz\r\nx"},
        {"cut out", "abc\r\n", "b", "", "ac\r\n"},
        {"a line of only the text stays, empty", "b\r\nc\r\n", "b", "", "\r\nc\r\n"},
        {"unterminated last line emptied", "a\r\nb", "b", "", "a\r\n"},
        {"case counts", "Ab\r\n", "ab", "x", "Ab\r\n"},
        {"at the start", "abZ", "ab", "x", "xZ"},
        {"at the end", "Zab", "ab", "x", "Zx"},
        {"the whole line", "ab", "ab", "xyz", "xyz"},
        {"longer than the line", "ab\r\n", "abc", "x", "ab\r\n"},
        {"one final break is no line", "ab\r\n", "ab\r\n", "x\r\n", "x\r\n"},
        {"replacement never searched", "a\r\n", "a", "aa", "aa\r\n"},
        {"empty search finds nothing", "ab\r\n", "", "x", "ab\r\n"},
        {"search whose first line is empty", "ab\r\n\r\n", "\r\n", "x", "ab\r\n\r\n"},
        {"blanks count", "a b\r\n", "a  b", "x", "a b\r\n"},
        {"two replacement lines", "1ab2\r\nab\r\n", "ab", "x\r\ny", "1x\r\ny2\r\nx\r\ny\r\n"},
        {"three lines, then on after them", "ab\r\nab", "ab", "p\r\nab\r\nq",
         "p\r\nab\r\nq\r\np\r\nab\r\nq"},
        {"the lines a replacement makes are searched on", "abb", "ab", "x\r\na", "x\r\nx\r\na"},
        {"an occurrence that only the replacement brought passes its line over", "ab", "ab",
         "x\r\nabab", "x\r\nabab"},
        {"an occurrence reaching into the file's bytes counts", "abab", "ab", "x\r\ny",
         "x\r\nyx\r\ny"},
        {"empty file", "", "ab", "x", ""},
    };
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Scan(c.text, c.search, c.replacement), c.expected) << c.why;
    }
}

TEST(ReplaceScan, MultiLineSearchReplacesBlocksOfWholeLines) {
    const ScanCase cases[] = {
        {"a block", "x\r\nbegin\r\nend\r\ny\r\n", "begin\r\nend", "B", "x\r\nB\r\ny\r\n"},
        {"whole lines only", "begin here\r\nend\r\n", "begin\r\nend", "B", "begin here\r\nend\r\n"},
        {"a blank before", " begin\r\nend\r\n", "begin\r\nend", "B", " begin\r\nend\r\n"},
        {"removed: the line after a removed block is not examined",
         "a\r\nb\r\na\r\nb\r\na\r\nb\r\n", "a\r\nb", "", "a\r\nb\r\n"},
        {"inserted lines form the block again", "a\r\nb\r\nb\r\n", "a\r\nb", "x\r\na",
         "x\r\nx\r\na\r\n"},
        {"second line empty, past the end reads empty", "k\r\nq", "q\r\n\r\n", "Z", "k\r\nZ\r\n"},
        {"second line empty, before an empty line", "q\r\n\r\nr\r\n", "q\r\n\r\n", "Z",
         "Z\r\nr\r\n"},
        {"a block that ends the file", "x\r\na\r\nb", "a\r\nb", "", "x\r\n"},
        {"first search line empty never matches", "\r\na\r\n", "\r\na", "Z", "\r\na\r\n"},
        {"the replacement holds the block again: no endless scan", "a\r\nb\r\n", "a\r\nb",
         "a\r\na\r\nb", "a\r\na\r\nb\r\n"},
        {"a block of three, two lines back", "1\r\n2\r\n3\r\n4\r\n", "2\r\n3\r\n4", "x\r\ny",
         "1\r\nx\r\ny\r\n"},
    };
    // Each row must come out the same from text held in one piece and from edited text.
    for (const ScanCase& c : cases) {
        EXPECT_EQ(Scan(c.text, c.search, c.replacement), c.expected) << c.why;
        EXPECT_EQ(ScanEdited(c.text, c.search, c.replacement), c.expected) << c.why << ", edited";
    }
}

TEST(ReplaceScan, ScanTimeStaysLinearWhenEveryLineMatches) {
    // Not timed: a quadratic line list would take minutes here, which the suite would show.
    std::string text;
    // Each row is "key value\r\n" (11 bytes), "key\r\n" and "other\r\n". The single search turns
    // each "value" into "v". The block search cuts each "key"/"other" pair, leaving 11 bytes per
    // row, hence 200000 * 11.
    for (int i = 0; i < 200000; ++i) text += "key value\r\nkey\r\nother\r\n";
    const std::string single = Scan(text, "value", "v");
    EXPECT_EQ(single.substr(0, 22), "key v\r\nkey\r\nother\r\nkey");
    const std::string blocks = Scan(text, "key\r\nother", "");
    EXPECT_EQ(blocks.size(), 200000u * 11);
}

// Every occurrence in one line of 40 MB, 400,000 of them, and in the line after it. Not
// timed: a scan that looked for the end of the line again at every occurrence would take
// minutes, past the suite's limit.
TEST(ReplaceScan, EveryOccurrenceInALongLineStaysLinear) {
    std::string text, expected;
    // Each chunk is 96 x's plus "cat ", 100 bytes, so 400,000 chunks make the 40 MB line. The two
    // "cat" in "end cat cat" bring the count to 400002.
    for (int i = 0; i < 400000; ++i) {
        text += std::string(96, 'x') + "cat ";
        expected += std::string(96, 'x') + "dog ";
    }
    text += "\r\nend cat cat";
    expected += "\r\nend dog dog";
    TMemoStrings work, searchBox, replacementBox;
    work.SetText(text);
    searchBox.SetText("cat");
    replacementBox.SetText("dog");
    const ScanOutcome outcome =
        ScanWorkingText(work, ReplaceBlocks::Of(searchBox, replacementBox, {.all = true}));
    EXPECT_EQ(outcome.replaced, 400002u);
    // EXPECT_TRUE on == keeps a failure from printing both 40 MB strings, as EXPECT_EQ would.
    EXPECT_TRUE(work.Text() == expected);
}

class ReplaceRunTest : public ::testing::Test {
  protected:
    // Uses the RunReplace overload that takes the boxes directly, with default options and no
    // monitor. The working text is the fixture's, so a test can read the last file's text from it
    // afterward.
    void Run(const std::vector<std::string>& names, const std::string& search,
             const std::string& replacement) {
        TMemoStrings searchBox, replacementBox;
        searchBox.SetText(search);
        replacementBox.SetText(replacement);
        RunReplace(folder.Path(), names, searchBox, replacementBox, work);
    }
    TempFolder folder;
    TMemoStrings work;
};

TEST_F(ReplaceRunTest, EveryListedFileIsRewrittenInListOrder) {
    WriteFile(folder / "a.txt", "cat\n");
    WriteFile(folder / "b.txt", "dog\n");  // no match: still saved, with CR LF breaks
    Run({"a.txt", "b.txt"}, "cat", "lion");
    // The default run writes CR LF, so "cat\n" becomes "lion\r\n" and the unmatched "dog\n" still
    // gains CR.
    EXPECT_EQ(ReadFile(folder / "a.txt"), "lion\r\n");
    EXPECT_EQ(ReadFile(folder / "b.txt"), "dog\r\n");
    EXPECT_EQ(work.Text(), "dog\r\n") << "the working text holds the last file";
}

// A second pass over a file would replace in what the first one wrote ("x" -> "xx" gave
// "xxx"); the list names files, the run works on each once.
TEST_F(ReplaceRunTest, AFileUnderTwoNamesIsReplacedOnce) {
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::size_t changed;
    } cases[] = {
        {"a name listed twice", {"a.txt", "a.txt"}, 1},
        {"a hard link", {"a.txt", "hard.txt"}, 1},
        {"a hard link first", {"hard.txt", "a.txt"}, 1},
        {"a symbolic link", {"a.txt", "link.txt"}, 1},
        {"a symbolic link first", {"link.txt", "a.txt"}, 1},
        {"./a.txt beside a.txt", {"a.txt", "./a.txt"}, 1},
        {"a path through a folder", {"sub/../a.txt", "a.txt"}, 1},
        // The in-place save of the linked b.txt finishes the batch first: a.txt's new file
        // is in its place before its link is met.
        {"a symbolic link met once the new file took its place", {"a.txt", "b.txt", "link.txt"}, 2},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh folder, so the links and the rewritten files of one row cannot
        // reach the next.
        TempFolder files;
        WriteFile(files / "a.txt", "x\n");
        WriteFile(files / "b.txt", "x\n");
        ::mkdir((files / "sub").c_str(), 0755);
        // Only where it is listed: a.txt with a second link is saved in place, else renamed.
        const bool hardLink = std::ranges::count(c.names, "hard.txt") > 0;
        if (hardLink) {
            ASSERT_EQ(::link((files / "a.txt").c_str(), (files / "hard.txt").c_str()), 0);
        }
        ASSERT_EQ(::symlink("a.txt", (files / "link.txt").c_str()), 0);
        // b.txt always has the second link b-too.txt, so it is saved in place in every row. Only
        // the last row lists it.
        ASSERT_EQ(::link((files / "b.txt").c_str(), (files / "b-too.txt").c_str()), 0);
        TMemoStrings searchBox, replacementBox;
        searchBox.SetText("x");
        replacementBox.SetText("xx");
        const RunResult result = RunReplace(files.Path(), c.names, searchBox, replacementBox, work);
        EXPECT_EQ(ReadFile(files / "a.txt"), "xx\r\n") << c.what;
        if (hardLink) {
            EXPECT_EQ(ReadFile(files / "hard.txt"), "xx\r\n") << c.what;
        }
        EXPECT_EQ(ReadFile(files / "b.txt"), c.changed == 2 ? "xx\r\n" : "x\n") << c.what;
        EXPECT_EQ(result.counts.changed, c.changed) << c.what;
        EXPECT_EQ(result.counts.replaced, c.changed) << c.what;
        // Names that lead to a file already handled count as unchanged. For example, {"a.txt",
        // "a.txt"} gives one changed file and one unchanged.
        EXPECT_EQ(result.counts.unchanged, c.names.size() - c.changed) << c.what;
    }
}

// What the journal must keep at most: each file once, whatever leads to it, and only files.
TEST(ListedBytes, CountEachRegularFileOnceHoweverManyNamesLeadToIt) {
    TempFolder files;
    WriteFile(files / "a.txt", std::string(1000, 'a'));
    WriteFile(files / "b.txt", std::string(20, 'b'));
    ::mkdir((files / "sub").c_str(), 0755);
    ASSERT_EQ(::link((files / "a.txt").c_str(), (files / "hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", (files / "link.txt").c_str()), 0);
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::uint64_t bytes;
    } cases[] = {
        {"two files", {"a.txt", "b.txt"}, 1020},
        {"a name twice", {"a.txt", "a.txt"}, 1000},
        {"a hard link", {"a.txt", "hard.txt", "b.txt"}, 1020},
        {"a symbolic link", {"link.txt", "a.txt"}, 1000},
        {"a path through a folder, and the absolute path",
         {"sub/../a.txt", files / "a.txt", "./a.txt"},
         1000},
        {"a folder and a missing name count nothing", {"sub", "missing.txt", "b.txt"}, 20},
    };
    // Worked example: "two files" is 1000 + 20. Every other row lists a.txt by several names and
    // still counts its 1000 bytes once, and the folder and the missing name add 0.
    for (const auto& c : cases) {
        EXPECT_EQ(ListedBytes(files.Path(), c.names), c.bytes) << c.what;
    }
}

TEST_F(ReplaceRunTest, ManyFilesAllGetTheirTextAndNoTemporaryFileStays) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        WriteFile(folder / names.back(), "n " + std::to_string(i) + "\n");
    }
    Run(names, "n", "m");
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(ReadFile(folder / names[i]), "m " + std::to_string(i) + "\r\n");
    }
    // None of the 300 names f0.txt...f299.txt holds ".f" in the space-separated listing, so any
    // such entry is a file the run left behind.
    EXPECT_EQ(testing::ListFolder(folder.Path()).find(".f"), std::string::npos);
}

TEST_F(ReplaceRunTest, AWriteThatFailsKeepsThatFileAndTheFilesBeforeItGetTheirText) {
    WriteFile(folder / "1.txt", "a\n");
    WriteFile(folder / "2.txt", std::string(3000, 'a') + "\n");
    WriteFile(folder / "3.txt", "a\n");
    // 1.txt grows to 2000 + 2 bytes, under 4096. In 2.txt only the first "a" of its line is
    // replaced, giving 2000 + 2999 + 2 = 5001 bytes, which is over the limit.
    const std::string longer(2000, 'b');  // 2.txt grows past the limit, 1.txt does not
    {
        // The limit is held only inside this block, so the reads below run without it.
        testing::FileSizeLimit full(4096);
        EXPECT_THROW(Run({"1.txt", "2.txt", "3.txt"}, "a", longer), EWriteError);
    }
    EXPECT_EQ(ReadFile(folder / "1.txt"), longer + "\r\n");
    EXPECT_TRUE(ReadFile(folder / "2.txt") == std::string(3000, 'a') + "\n");
    EXPECT_EQ(ReadFile(folder / "3.txt"), "a\n");
    // Only the three listed files are in the folder: the failed write left no other file beside
    // them.
    EXPECT_EQ(testing::ListFolder(folder.Path()), "1.txt 2.txt 3.txt");
}

TEST_F(ReplaceRunTest, AReadOnlyFileInTheMiddleStopsTheRun) {
    WriteFile(folder / "1.txt", "a\n");
    // Mode 0444 makes the new file for 2.txt fail with EACCES. 1.txt is already rewritten, and
    // 3.txt is never reached.
    WriteFile(folder / "2.txt", "a\n", 0444);
    WriteFile(folder / "3.txt", "a\n");
    EXPECT_TRUE(Raises<EFCreateError>(
        [&] {
            Run({"1.txt", "2.txt", "3.txt"}, "a", "b");
        },
        "Cannot create file " + folder.Path() + "/2.txt: " + std::strerror(EACCES)));
    EXPECT_EQ(ReadFile(folder / "1.txt"), "b\r\n");
    EXPECT_EQ(ReadFile(folder / "2.txt"), "a\n");
    EXPECT_EQ(ReadFile(folder / "3.txt"), "a\n");
}

TEST_F(ReplaceRunTest, AMissingFileStopsTheRunWithItsPath) {
    WriteFile(folder / "1.txt", "a\n");
    EXPECT_TRUE(Raises<EFOpenError>(
        [&] {
            // The missing file comes first, so the run stops before 1.txt and leaves it as it was.
            Run({"gone.txt", "1.txt"}, "a", "b");
        },
        "Cannot open file " + folder.Path() + "/gone.txt: " + std::strerror(ENOENT)));
    EXPECT_EQ(ReadFile(folder / "1.txt"), "a\n");
}

TEST_F(ReplaceRunTest, AFileWithANulByteIsLeftAsItIsAndTheRunGoesOn) {
    // The NUL byte makes the run leave the whole file byte for byte, lone CR included, and go on
    // to z.txt.
    const std::string binary("a\nb\0a\r", 6);
    WriteFile(folder / "bin.txt", binary);
    WriteFile(folder / "z.txt", "a\n");
    Run({"bin.txt", "z.txt"}, "a", "b");
    EXPECT_EQ(ReadFile(folder / "bin.txt"), binary);
    EXPECT_EQ(ReadFile(folder / "z.txt"), "b\r\n");
}

// One typed text, "Р" for "Ж", over files in UTF-8 and in Windows-1251.
TEST_F(ReplaceRunTest, EachFileIsMatchedInItsOwnEncodingAndNoUtf8SequenceIsCut) {
    const auto cp1251 = [](const char* text) { return FromUtf8(text, "CP1251").value(); };
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"UTF-8", "привет Рим", "привет Жим"},
        {"UTF-8 with a stray byte", "привет Рим\xFF", "привет Жим\xFF"},
        {"Windows-1251", cp1251("привет Рим"), cp1251("привет Жим")},
        {"Windows-1251 with a UTF-8 word first in the line",
         cp1251("привет ") + "Рим " + cp1251("Рим"), cp1251("привет ") + "Рим " + cp1251("Жим")},
    };
    ReplaceBlocks utf8{{"Р"}, {"Ж"}};
    // One typed pair gives blocks for UTF-8 and for CP1251. Each file is matched in its own
    // encoding: in the fourth row only the CP1251 "Рим" changes, and the UTF-8 one before it
    // stays. A stray 0xFF byte is kept as it was.
    const EncodedBlocks blocks = EncodedBlocks::Of(utf8, "CP1251");
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        names.push_back(std::to_string(i) + ".txt");
        WriteFile(folder / names.back(), cases[i].before);
    }
    RunReplace(folder.Path(), names, blocks, work);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ReadFile(folder / names[i]), cases[i].after) << cases[i].what;
    }
}

TEST_F(ReplaceRunTest, NamesThatAreNoValidUtf8KeepTheirBytes) {
    const std::string name = "caf\xE9 \xFF.txt";  // Latin-1 bytes
    WriteFile(folder / name, "cat\n");
    const std::string previous = CurrentDirectory();
    // ASSERT_TRUE returns before anything changes, so a failure there never leaves the working
    // folder changed.
    ASSERT_TRUE(MakeCurrentDirectory(folder.Path()));
    FileList list("*.TXT");
    list.Created();
    // The earlier folder is made current again before the assertions, so a failed ASSERT_EQ does
    // not leave the process in the temporary folder. The upper-case "*.TXT" still lists the
    // lower-case name.
    MakeCurrentDirectory(previous);
    ASSERT_EQ(list.Items(), std::vector<std::string>{name});
    Run(list.Items(), "cat", "dog");
    EXPECT_EQ(ReadFile(folder / name), "dog\r\n");
}

TEST(ListedFilePath, AddsOneSlashAlsoAtTheRoot) {
    EXPECT_EQ(ListedFilePath("/tmp/a", "f.txt"), "/tmp/a/f.txt");
    // A slash is added even after a base that ends in one, so "/" gives "//f.txt".
    EXPECT_EQ(ListedFilePath("/", "f.txt"), "//f.txt");
}

}  // namespace
}  // namespace skorvane

namespace skorvane {
namespace {

struct CountCase {
    const char* why;
    std::vector<std::pair<std::string, std::string>> files;  // in list order
    const char* search;
    const char* replacement;
    // The expected counts are listed in the order the test compares them: listed, changed,
    // unchanged, skipped, replaced, bytesRead, bytesWritten.
    RunCounts expected;
};

TEST_F(ReplaceRunTest, CountsWhatBecameOfEveryFile) {
    const CountCase cases[] = {
        {"changed, unchanged and skipped",
         {{"a.txt", "ab\r\nab\r\n"}, {"b.txt", "zz\r\n"}, {"c.txt", std::string("a\0b", 3)}},
         "ab",
         "x",
         {3, 1, 1, 1, 2, 8 + 4, 6}},  // a skipped file's bytes are not counted
        {"breaks made CR LF count as a change, with nothing replaced",
         {{"a.txt", "zz\n"}},
         "ab",
         "x",
         {1, 1, 0, 0, 0, 3, 4}},
        {"blocks", {{"a.txt", "a\r\nb\r\na\r\nb\r\n"}}, "a\r\nb", "c", {1, 1, 0, 0, 2, 12, 6}},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder here;
        std::vector<std::string> names;
        for (const auto& [name, bytes] : c.files) {
            WriteFile(here / name, bytes);
            names.push_back(name);
        }
        TMemoStrings searchBox, replacementBox;
        searchBox.SetText(c.search);
        replacementBox.SetText(c.replacement);
        const RunCounts got =
            RunReplace(here.Path(), names, searchBox, replacementBox, work).counts;
        const RunCounts& want = c.expected;
        EXPECT_EQ(got.listed, want.listed);
        EXPECT_EQ(got.changed, want.changed);
        EXPECT_EQ(got.unchanged, want.unchanged);
        EXPECT_EQ(got.skipped, want.skipped);
        EXPECT_EQ(got.replaced, want.replaced);
        EXPECT_EQ(got.bytesRead, want.bytesRead);
        EXPECT_EQ(got.bytesWritten, want.bytesWritten);
    }
}

// Asks to stop once `after` checks have been made.
class StopAfter : public RunMonitor {
  public:
    explicit StopAfter(int after) : left_(after) {}
    // Returns false for the first `after` calls and true from then on. StopAfter(0) asks to stop
    // at the very first check.
    bool StopRequested() override { return left_-- <= 0; }

  private:
    int left_;
};

TEST_F(ReplaceRunTest, AStopLeavesEveryFileOldOrNewAndTheFilesAfterItOld) {
    constexpr int kFiles = 5;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) names.push_back(std::to_string(i) + ".txt");
    // stopAt runs from 0 to kFiles. Every row short of kFiles must end kStopped, with exactly the
    // first stopAt files rewritten. At kFiles the run ends kDone.
    for (int stopAt = 0; stopAt <= kFiles; ++stopAt) {
        SCOPED_TRACE("stop at check " + std::to_string(stopAt));
        // Every file is written back to "a\n" before each row, so each row starts from old files.
        for (const auto& name : names) WriteFile(folder / name, "a\n");
        TMemoStrings searchBox, replacementBox;
        searchBox.SetText("a");
        replacementBox.SetText("b");
        StopAfter stop(stopAt);
        const RunResult result =
            RunReplace(folder.Path(), names, searchBox, replacementBox, work, &stop);
        EXPECT_EQ(result.end, stopAt < kFiles ? RunEnd::kStopped : RunEnd::kDone);
        for (int i = 0; i < kFiles; ++i) {
            EXPECT_EQ(ReadFile(folder / names[i]), i < stopAt ? "b\r\n" : "a\n") << names[i];
        }
        EXPECT_EQ(testing::ListFolder(folder.Path()), "0.txt 1.txt 2.txt 3.txt 4.txt");
    }
}

// n - 1 lines "a" and a "b", searched for over 4n lines "a": every line begins the block
// again. Not timed: a search that compared the block anew at every line would take minutes.
TEST(ReplaceScan, ABlockSearchStaysLinearWhereEveryLineBeginsTheBlock) {
    // The search is n - 1 lines "a" followed by "b", and the text is 4n lines "a". Every line can
    // start the block, but no "b" ever ends it, so nothing is replaced and the text stays as it
    // was.
    constexpr int n = 100000;
    std::string search, text;
    for (int i = 0; i < n - 1; ++i) search += "a\r\n";
    search += "b";
    for (int i = 0; i < 4 * n; ++i) text += "a\r\n";
    for (const bool edited : {false, true}) {
        TMemoStrings work, searchBox, replacementBox;
        work.SetText(text);
        if (edited) work.Put(0, "a");  // pieces to be joined first
        searchBox.SetText(search);
        replacementBox.SetText("x");
        const ScanOutcome outcome =
            ScanWorkingText(work, ReplaceBlocks::Of(searchBox, replacementBox));
        EXPECT_EQ(outcome.replaced, 0u) << "edited " << edited;
        EXPECT_TRUE(work.Text() == text) << "edited " << edited;
    }
}

// Every other line begins the block and none ends it: the scan is long and replaces nothing.
TEST(ReplaceScan, ABlockSearchIsStoppedAlsoWhereNothingMatches) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "a\r\nb\r\n";
    for (const bool edited : {false, true}) {
        TMemoStrings work, searchBox, replacementBox;
        work.SetText(text);
        if (edited) work.Put(0, "a");
        // The replacement box is left empty: only the stop is under test here. "a" begins the
        // block on every other line, but "c" is never found.
        searchBox.SetText("a\r\nc");
        const ScanOutcome outcome = ScanWorkingText(
            work, ReplaceBlocks::Of(searchBox, replacementBox), [] { return true; });
        EXPECT_TRUE(outcome.stopped) << "edited " << edited;
    }
}

TEST(ReplaceScan, AStopDuringTheScanOfALargeFileGivesItUp) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "ab\r\n";
    TMemoStrings work, searchBox, replacementBox;
    work.SetText(text);
    searchBox.SetText("ab");
    replacementBox.SetText("x");
    int asked = 0;
    const ScanOutcome outcome = ScanWorkingText(work, ReplaceBlocks::Of(searchBox, replacementBox),
                                                [&] { return ++asked == 2; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_LT(outcome.replaced, 5000u);
}

}  // namespace
}  // namespace skorvane
