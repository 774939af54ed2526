/*
 * Tests how RunReplace treats line breaks under BreakMode. With kKeep, each line keeps its own LF,
 * CR LF or lone CR, and the lines a replacement brings in take the break of the line they replace.
 * With kCrLf, every break is written as CR LF. A file whose lines come out the same is not written
 * at all. The KeptBreaksRun fixture writes f.txt into a temporary folder, types the search and
 * replacement into memo boxes where breaks are CR LF, and runs one replace over that single file.
 * Each table case gives the bytes before and after.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/replace/replace_run.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

struct BreakCase {
    const char* why;
    const char* file;
    // A typed "b\r\nc" therefore searches for a block of two lines, whatever breaks the file uses.
    const char* search;  // as typed into the box, breaks as CR LF
    const char* replacement;
    // Unread by the unwritten-file test, where it is null and the file must keep its own bytes.
    const char* expected;
};

class KeptBreaksRun : public ::testing::Test {
  protected:
    RunResult Run(const std::string& bytes, const std::string& search,
                  const std::string& replacement, BreakMode mode) {
        // Writes f.txt anew, so each case starts from its own bytes.
        WriteFile(folder / "f.txt", bytes);
        return RunOnFile(search, replacement, mode);
    }
    // On f.txt as it is.
    RunResult RunOnFile(const std::string& search, const std::string& replacement, BreakMode mode) {
        TMemoStrings searchBox, replacementBox;
        searchBox.SetText(search);
        replacementBox.SetText(replacement);
        const auto blocks = EncodedBlocks::Bytes(ReplaceBlocks::Of(searchBox, replacementBox));
        // The braces build the run options from the break mode alone.
        return RunReplace(folder.Path(), {"f.txt"}, blocks, work, nullptr, {mode});
    }
    TempFolder folder;
    TMemoStrings work;
};

TEST_F(KeptBreaksRun, EveryLineKeepsItsOwnBreakAndBroughtInLinesTakeTheReplacedOnes) {
    // For example, "a\r\nb\nc\rd\n" with "b\r\nc" matches lines b (LF) and c (CR); both
    // replacement lines take c's CR, giving "a\r\nB1\rB2\rd\n".
    const BreakCase cases[] = {
        {"LF", "a cat\nb\n", "cat", "dog", "a dog\nb\n"},
        {"CR LF", "cat\r\nx\r\n", "cat", "dog", "dog\r\nx\r\n"},
        {"lone CR", "cat\rx\r", "cat", "dog", "dog\rx\r"},
        {"mixed", "cat\r\nx\ncat\ry", "cat", "dog", "dog\r\nx\ndog\ry"},
        {"no final break", "x\ncat", "cat", "dog", "x\ndog"},
        {"CR CR LF is two breaks", "cat\r\r\n", "cat", "dog", "dog\r\r\n"},
        {"LF CR is two breaks", "cat\n\rx", "cat", "dog", "dog\n\rx"},
        {"a replacement of two lines in an LF file", "1cat2\ncat\n", "cat", "X\r\nY",
         "1X\nY2\nX\nY\n"},
        {"brought-in lines take the break of the line replaced", "1cat2\nz\r\n", "cat", "X\r\nY",
         "1X\nY2\nz\r\n"},
        {"a file without breaks gets LF", "cat", "cat", "X\r\nY", "X\nY"},
        {"an LF block found by a search typed with Enter", "a\nb\nc\n", "a\r\nb", "X\r\nY\r\nZ",
         "X\nY\nZ\nc\n"},
        {"a block across mixed breaks takes its last line's", "a\r\nb\nc\rd\n", "b\r\nc",
         "B1\r\nB2", "a\r\nB1\rB2\rd\n"},
        {"a block removed from a mixed file", "a\nb\r\nc\rd", "b\r\nc", "", "a\nd"},
        {"a block ending the file keeps it without a final break", "x\nb\nc", "b\r\nc", "Z",
         "x\nZ"},
        {"a block ending a mixed file ending with a break", "x\rb\r\nc\n", "b\r\nc", "Z", "x\rZ\n"},
        {"blocks over and over in a mixed file", "a\nb\r\na\rb\na\r\nb\r", "a\r\nb", "Q",
         "Q\r\nQ\nQ\r"},
        // A last line that a replacement empties is still a line, empty and without a
        // break, so the line before it keeps its own.
        {"an emptied last line after LF", "x\nfoo", "foo", "", "x\n"},
        {"an emptied last line after a lone CR", "x\rfoo", "foo", "", "x\r"},
        {"an emptied last line after CR LF", "x\r\nfoo", "foo", "", "x\r\n"},
        {"an emptied last line in a mixed file", "a\r\nx\nfoo", "foo", "", "a\r\nx\n"},
        {"two lines emptied, the last of them without a break", "x\nfoo\nfoo", "foo", "", "x\n\n"},
        {"a last line replaced by two lines, the second empty", "x\nfoo", "foo", "A\r\n\r\n",
         "x\nA\n"},
        {"an emptied last line of a file with a final break", "x\nfoo\n", "foo", "", "x\n\n"},
        {"a file of one line emptied", "foo", "foo", "", ""},
        // A block removed from the end leaves no line in its place: the file's last line
        // then ends as the file did.
        {"a block removed from the end", "x\nb\nc", "b\r\nc", "", "x"},
    };
    for (const BreakCase& c : cases) {
        Run(c.file, c.search, c.replacement, BreakMode::kKeep);
        EXPECT_EQ(ReadFile(folder / "f.txt"), c.expected) << c.why;
    }
}

TEST_F(KeptBreaksRun, CrLfModeStillWritesEveryBreakAsCrLf) {
    // Here "a block removed from the end" gives "x\r\n", while kKeep leaves "x", the way the file
    // ended.
    const BreakCase cases[] = {
        {"LF", "a cat\nb\n", "cat", "dog", "a dog\r\nb\r\n"},
        {"mixed, no match", "x\ny\rz", "cat", "dog", "x\r\ny\r\nz"},
        {"a block", "a\nb\nc", "a\r\nb", "X", "X\r\nc"},
        {"an emptied last line after LF", "x\nfoo", "foo", "", "x\r\n"},
        {"an emptied last line after a lone CR", "x\rfoo", "foo", "", "x\r\n"},
        {"a block removed from the end", "x\nb\nc", "b\r\nc", "", "x\r\n"},
    };
    for (const BreakCase& c : cases) {
        Run(c.file, c.search, c.replacement, BreakMode::kCrLf);
        EXPECT_EQ(ReadFile(folder / "f.txt"), c.expected) << c.why;
    }
}

TEST_F(KeptBreaksRun, AFileWhoseLinesStayTheSameIsNotWritten) {
    const BreakCase cases[] = {
        {"no match in an LF file", "a\nb\n", "cat", "dog", nullptr},
        {"no match in a mixed file", "a\rb\r\nc\n", "cat", "dog", nullptr},
        {"a replacement by the same text", "cat\n", "cat", "cat", nullptr},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.why);
        WriteFile(folder / "f.txt", c.file);
        // The inode taken before the run is compared with the one after, alongside zero bytes
        // written and unchanged content.
        struct stat before {};
        ASSERT_EQ(::stat((folder / "f.txt").c_str(), &before), 0);
        const RunCounts counts = RunOnFile(c.search, c.replacement, BreakMode::kKeep).counts;
        struct stat after {};
        ASSERT_EQ(::stat((folder / "f.txt").c_str(), &after), 0);
        // unchanged counts files: here f.txt is the one file and it is counted as unchanged.
        EXPECT_EQ(counts.unchanged, 1u);
        EXPECT_EQ(counts.bytesWritten, 0u);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was written";
        EXPECT_EQ(ReadFile(folder / "f.txt"), c.file);
    }
}

TEST_F(KeptBreaksRun, CountsTheBytesAsWritten) {
    // "a dog\n" is 6 bytes and "b\n" 2, so 8; kept LF breaks add no CR.
    const RunCounts counts = Run("a cat\nb\n", "cat", "dog", BreakMode::kKeep).counts;
    EXPECT_EQ(counts.changed, 1u);
    EXPECT_EQ(counts.bytesWritten, 8u);
}

}  // namespace
}  // namespace skorvane
