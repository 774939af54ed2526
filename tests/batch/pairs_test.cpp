// mulzo-batch --pairs: a list of pairs from a file and from standard input, in both command
// forms, in order and in one pass; its errors before any file is read; one journal entry,
// its --history line and its undo; the previews of a list run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Each test gets three folders: `files` is where every run starts, so relative operands such as
// "a.txt" resolve there; `lists` holds list files; `state` becomes XDG_STATE_HOME, keeping this
// test's journal apart from any other.
class PairsTest : public ::testing::Test {
  protected:
    // mulzo-batch started in the folder of the files, with its own journal; `input` on its
    // standard input.
    Result Batch(const std::vector<std::string>& args, const std::string& input = "") {
        // printf %s passes `input` byte for byte, with no escapes read and no newline added, so an
        // empty `input` gives an empty standard input.
        std::string command = "cd " + Quote(files.Path()) + " && printf %s " + Quote(input) +
                              " | XDG_STATE_HOME=" + Quote(state.Path()) + " " + MULZO_BATCH;
        // Each argument is quoted so the shell expands no glob such as "*.txt" and splits no word;
        // the program sees it as written.
        for (const std::string& a : args) command += " " + Quote(a);
        return RunCommand("sh", {"-c", command});
    }
    TempFolder files, lists, state;
};

TEST_F(PairsTest, AListFromAFileOrStandardInputRunsInOrderOrInOnePass) {
    const std::string text = "cat and dog\r\nthe dog, the cat\r\n";
    // Trace, in order: cat -> dog gives "dog and dog", then dog -> cat gives "cat and cat". In one
    // pass each match is replaced once, so the two names swap: "dog and cat".
    const std::string swap = "cat,dog,all\r\ndog,cat,all\r\n";
    WriteFile(lists / "swap.csv", swap);
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        const char* expected;  // by hand
    } cases[] = {
        {"in order, the four-operand form",
         {"--pairs", lists / "swap.csv", files.Path(), "*.txt"},
         "",
         "cat and cat\r\nthe cat, the cat\r\n"},
        {"one pass, the four-operand form",
         {"--one-pass", "--pairs", lists / "swap.csv", files.Path(), "*.txt"},
         "",
         "dog and cat\r\nthe cat, the dog\r\n"},
        {"one pass, the path form, from standard input",
         {"--one-pass", "--pairs", "-", "a.txt"},
         swap,
         "dog and cat\r\nthe cat, the dog\r\n"},
        {"in order, a quoted field with a comma, the path form",
         {"--pairs", "-"},
         "\xEF\xBB\xBF\"dog, the\",\"fox, a\"\ncat,\"\"\"cat\"\"\"\n",
         "\"cat\" and dog\r\nthe fox, a \"cat\"\r\n"},
    };
    // a.txt is written anew before each case, so no case starts from an earlier case's output.
    for (const auto& c : cases) {
        WriteFile(files / "a.txt", text);
        // The fourth case's list starts with a UTF-8 BOM and ends rows with LF. Its row "dog, the"
        // -> "fox, a" runs first, turning "the dog, the cat" into "the fox, a cat". The doubled
        // quotes in the next row then replace each "cat" with the quoted word.
        const Result r = Batch(c.args, c.input);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.stderrText;
        EXPECT_EQ(ReadFile(files / "a.txt"), c.expected) << c.what;
    }
}

TEST_F(PairsTest, ABadListIsAnErrorBeforeAnyFileIsRead) {
    WriteFile(files / "a.txt", "ab\n");
    const struct {
        const char* what;
        std::string list;
        const char* message;
    } cases[] = {
        {"an unclosed quote", "a,b\n\"c,d\n",
         "Invalid pairs list at line 2: a quoted field is not closed."},
        {"a row of one field", "a,b\n\"x\ny\",z\nalone\n",
         "Invalid pairs list at line 4: a row needs a search and a replacement."},
        {"an unknown option word", "a,b,regex fast\n",
         "Invalid pairs list at line 1: an unknown option word \"fast\""},
        {"an invalid pattern", "a,b\nb,c\n(,x,regex\n",
         "Invalid pairs list at line 3: Invalid search pattern at offset 1: missing closing "
         "parenthesis."},
        {"more than 3 fields", "a,b,,\n",
         "Invalid pairs list at line 1: a row holds 4 fields, at most 3."},
        {"no row", "\n", "Invalid pairs list at line 1: the list holds no row."},
    };
    for (const auto& c : cases) {
        const Result r = Batch({"--pairs", "-", "a.txt"}, c.list);
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_EQ(r.stderrText, std::string(c.message) + "\n") << c.what;
        EXPECT_EQ(ReadFile(files / "a.txt"), "ab\n") << c.what;
    }
    // Usage errors exit 2, while a bad list exits 1.
    const Result alone = Batch({"--one-pass", "-e", "a", "-r", "b", "a.txt"});
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_EQ(LinesOf(alone.stderrText).front(), "mulzo-batch: --one-pass goes with --pairs");
    const Result both = Batch({"--pairs", "-", "-e", "a", "-r", "b", "a.txt"}, "a,b\n");
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_EQ(ReadFile(files / "a.txt"), "ab\n");
    // An empty --history shows that none of the failed runs above left a journal entry.
    EXPECT_EQ(Batch({"--history"}).stderrText, "");
}

TEST_F(PairsTest, ARunOfAListIsOneJournalEntryShownWithItsFirstRowsAndUndoneWhole) {
    WriteFile(files / "1.txt", "cat\n");
    WriteFile(files / "2.txt", "dog\n");
    WriteFile(files / "3.txt", "bird\n");
    const std::string list = "cat,dog\ndog,cat\nbird,\"fish, big\",ignore-case\n";
    // No path operand is given, so all three files in the folder are taken.
    const Result run = Batch({"--one-pass", "--pairs", "-"}, list);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(files / "1.txt"), "dog\n");
    EXPECT_EQ(ReadFile(files / "2.txt"), "cat\n");
    EXPECT_EQ(ReadFile(files / "3.txt"), "fish, big\n");
    const std::vector<std::string> history = LinesOf(Batch({"--history"}).stderrText);
    ASSERT_EQ(history.size(), 1u);
    // The entry shows the first two rows, then "..." for the rest, and marks the run as one pass.
    EXPECT_TRUE(history[0].ends_with(
        "  3 files  3 pairs: \"cat\" -> \"dog\", \"dog\" -> \"cat\", ...  [one pass]"))
        << history[0];
    // A single --undo restores every file the run changed.
    const Result undo = Batch({"--undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.stderrText;
    EXPECT_EQ(ReadFile(files / "1.txt"), "cat\n");
    EXPECT_EQ(ReadFile(files / "2.txt"), "dog\n");
    EXPECT_EQ(ReadFile(files / "3.txt"), "bird\n");
}

TEST_F(PairsTest, AListRunIsPreviewedAsItWrites) {
    const std::string text = "a1\nb2\n";
    WriteFile(files / "a.c", text);
    // Rows run in order, giving 5 replacements: "a" -> "b" makes 1 (b1, b2), "b" -> "c" makes 2
    // (c1, c2), and the regex wraps each digit, 2 more.
    const std::string list = "a,b\nb,c\n[0-9],<$0>,regex\n";
    EXPECT_EQ(Batch({"--pairs", "-", "--dry-run"}, list).stderrText,
              "a.c: 5\n1 file would change, 5 replacements; 0 left as they are\n");
    EXPECT_EQ(Batch({"--pairs", "-", "--json"}, list).stderrText,
              "{\"file\":\"a.c\",\"replacements\":5}\n"
              "{\"files\":1,\"replacements\":5,\"skipped\":0}\n");
    EXPECT_EQ(Batch({"--pairs", "-", "--diff"}, list).stderrText,
              "--- a/a.c\n+++ b/a.c\n@@ -1,2 +1,2 @@\n-a1\n-b2\n+c<1>\n+c<2>\n");
    // --dry-run, --json and --diff all print their preview to standard error; a.c still holds its
    // first text until the plain run.
    EXPECT_EQ(ReadFile(files / "a.c"), text) << "a preview writes nothing";
    EXPECT_EQ(Batch({"--pairs", "-"}, list).exitCode, 0);
    EXPECT_EQ(ReadFile(files / "a.c"), "c<1>\nc<2>\n");
}

}  // namespace
}  // namespace skorvane
