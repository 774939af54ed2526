/*
 * Checks UnifiedDiff both by its exact bytes and by use. Fixed cases must match diff -u output,
 * headers with a/ and b/ included. Other cases write the old text and the diff into a temporary
 * folder and run the system's patch -p1, which must turn the old text into the new one, also for
 * large inputs and file names holding blanks, quotes, tabs or line breaks. The tests that need
 * patch are skipped where it is not installed.
 */
#include "core/diff/unified_diff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// why labels failure messages; expected is null where patch, not exact text, judges the result.
struct DiffCase {
    const char* why;
    std::string oldText, newText;
    const char* expected;
};

TEST(UnifiedDiff, WritesTheFormOfDiffU) {
    const DiffCase cases[] = {
        {"equal texts: nothing", "a\n", "a\n", ""},
        {"one line changed, context around it", "1\n2\n3\n4\n5\n6\n7\n8\n",
         "1\n2\n3\n4\nV\n6\n7\n8\n",
         "--- a/f\n+++ b/f\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+V\n 6\n 7\n 8\n"},
        {"a line added at the start", "b\n", "a\nb\n", "--- a/f\n+++ b/f\n@@ -1 +1,2 @@\n+a\n b\n"},
        {"into an empty file", "", "a\n", "--- a/f\n+++ b/f\n@@ -0,0 +1 @@\n+a\n"},
        {"no final break, and CR LF kept in the lines", "x\r\ny", "x\r\nz",
         "--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n x\r\n-y\n\\ No newline at end of file\n+z\n"
         "\\ No newline at end of file\n"},
        {"two changes far apart: two hunks", "a\n1\n2\n3\n4\n5\n6\n7\n8\nb\n",
         "A\n1\n2\n3\n4\n5\n6\n7\n8\nB\n",
         "--- a/f\n+++ b/f\n@@ -1,4 +1,4 @@\n-a\n+A\n 1\n 2\n 3\n@@ -7,4 +7,4 @@\n 6\n 7\n 8\n"
         "-b\n+B\n"},
    };
    for (const DiffCase& c : cases) {
        EXPECT_EQ(UnifiedDiff(c.oldText, c.newText, "f"), c.expected) << c.why;
    }
}

// Whatever the texts, patch -p1 makes the new one of the old one with the diff.
TEST(UnifiedDiff, PatchMakesTheNewTextOfTheOld) {
    // The shell's nonzero status, when patch cannot be run, skips rather than fails the test.
    if (std::system("patch --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no patch";
    std::string many, manyChanged;
    // Every third of 20000 lines differs, leaving only two unchanged lines between changes, fewer
    // than the six that two context runs need, so all merge into one hunk.
    for (int i = 0; i < 20000; ++i) {
        many += "line " + std::to_string(i) + "\r\n";
        manyChanged += (i % 3 == 0 ? "LINE " : "line ") + std::to_string(i) + "\r\n";
    }
    const DiffCase cases[] = {
        {"lines removed and added", "a\nb\nc\nd\ne\nf\n", "a\nc\nX\nY\nd\nf\n", nullptr},
        {"everything", "a\nb\n", "c\nd\ne", nullptr},
        {"to nothing", "a\nb\n", "", nullptr},
        {"lone CR inside lines", "a\rb\nc\n", "a\rB\nc\n", nullptr},
        {"more differences than the search keeps: one change", many, manyChanged, nullptr},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder work;
        WriteFile(work / "f", c.oldText);
        WriteFile(work / "patch", UnifiedDiff(c.oldText, c.newText, "f"));
        // The folder is single-quoted for the shell; -p1 strips the a/ and b/ prefixes so patch
        // opens f inside it, and -s keeps it quiet.
        const std::string command = "cd '" + work.Path() + "' && patch -s -p1 < patch";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // Comparing with == inside EXPECT_TRUE reports a mismatch without printing both 20000-line
        // texts.
        EXPECT_TRUE(ReadFile(work / "f") == c.newText);
    }
}

// Names with blanks, quotes and line breaks come through to patch as they are.
TEST(UnifiedDiff, PatchFindsFilesWithAnyName) {
    if (std::system("patch --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no patch";
    for (const std::string name : {"a b.txt", "quote\"d", "new\nline", "back\\slash\ttab"}) {
        SCOPED_TRACE(name);
        TempFolder work;
        WriteFile(work / name, "old\n");
        WriteFile(work / "patch", UnifiedDiff("old\n", "new\n", name));
        const std::string command = "cd '" + work.Path() + "' && patch -s -p1 < patch";
        // On failure the diff is printed, to show how its header wrote the name.
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(work / "patch");
        EXPECT_EQ(ReadFile(work / name), "new\n");
    }
}

}  // namespace
}  // namespace skorvane
