// mulzo-batch's search options: --regex, --ignore-case, --word, --all in both command forms,
// their errors, their previews and undo, and the journal's record of them.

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

// Fixture for running the program in three temporary folders. `files` holds the files it rewrites
// and is its working directory. `texts` holds the search and replacement texts of the
// four-argument form. `state` is where its journal goes, so `--history` lists this test's runs
// only.
class SearchOptionsTest : public ::testing::Test {
  protected:
    // mulzo-batch started in the folder of the files, with its own journal.
    Result Batch(const std::vector<std::string>& args) {
        // The shell's `cd` makes bare names such as "1.txt" resolve in `files`, and
        // `XDG_STATE_HOME` points the journal at `state`. `exec` puts the program in the shell's
        // place, so the exit code seen is the program's own.
        std::string command = "cd " + Quote(files.Path()) +
                              " && XDG_STATE_HOME=" + Quote(state.Path()) + " exec " + MULZO_BATCH;
        for (const std::string& a : args) command += " " + Quote(a);
        return RunCommand("sh", {"-c", command});
    }
    // A fresh set of folders for each test, so no test sees another's files or journal.
    TempFolder files, texts, state;
};

// Ignore case, whole word and every occurrence change each standalone form of the word in any
// letter case. The same letters inside a longer word are left alone. The four-argument form and
// the path form must give the same bytes.
TEST_F(SearchOptionsTest, BothFormsTakeTheOptionsAndTheJournalKeepsThem) {
    const std::string text = "Кот и КОТ\nкотлета кот\n";
    WriteFile(files / "a.txt", text);
    WriteFile(texts / "search", "кот");
    WriteFile(texts / "replace", "пёс");
    // `--line-breaks=keep` leaves the LF breaks as written, so the result compares with LF text.
    const Result four = Batch({"-i", "-w", "--all", "--line-breaks=keep", files.Path(), "*.txt",
                               texts / "search", texts / "replace"});
    EXPECT_EQ(four.exitCode, 0) << four.stderrText;
    EXPECT_EQ(ReadFile(files / "a.txt"), "пёс и пёс\nкотлета пёс\n");
    WriteFile(files / "a.txt", text);
    const Result path = Batch({"--ignore-case", "--word", "--all", "-e", "кот", "-r", "пёс"});
    EXPECT_EQ(path.exitCode, 0) << path.stderrText;
    EXPECT_EQ(ReadFile(files / "a.txt"), "пёс и пёс\nкотлета пёс\n");
    // Swaps each pair of adjacent words, so `\w` must take the Cyrillic letters too. For "пёс и
    // пёс", the first match is "пёс и", which becomes "и пёс", and the lone " пёс" left after it
    // has no pair. The second line's two words simply trade places.
    const Result regex = Batch({"--regex", "-e", R"((\w+) (\w+))", "-r", "$2 $1"});
    EXPECT_EQ(regex.exitCode, 0) << regex.stderrText;
    EXPECT_EQ(ReadFile(files / "a.txt"), "и пёс пёс\nпёс котлета\n");
    // The history is printed on stderr, newest run first: entry 0 is the pattern run, and entries
    // 1 and 2 are the two option runs. Each entry ends with the search and replacement quoted,
    // followed by the options in brackets.
    const std::vector<std::string> history = LinesOf(Batch({"--history"}).stderrText);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_TRUE(history[0].ends_with("\"(\\w+) (\\w+)\" -> \"$2 $1\"  [regex]")) << history[0];
    EXPECT_TRUE(history[1].ends_with("  [ignore case, whole word, every occurrence]"))
        << history[1];
    EXPECT_TRUE(history[2].ends_with("  [ignore case, whole word, every occurrence]"))
        << history[2];
}

// Errors in the pattern or template exit with 1, and wrong combinations of options exit with 2 and
// carry the program's name as a prefix. In every case the file keeps its bytes.
TEST_F(SearchOptionsTest, APatternOrTemplateInErrorStopsTheProgramBeforeAnyFileIsRead) {
    WriteFile(files / "a.txt", "ab\n");
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string firstLine;
    } cases[] = {
        {"an invalid pattern",
         {"--regex", "-e", "a(", "-r", "x"},
         1,
         "Invalid search pattern at offset 2: missing closing parenthesis."},
        {"a group the pattern lacks",
         {"--regex", "-e", "(a)(b)", "-r", "$7"},
         1,
         "The replacement names the group $7, which the search pattern does not have."},
        {"ignore case with a block",
         {"-i", "-e", "a\nb", "-r", "x"},
         2,
         "mulzo-batch: Ignore case and whole word take a search text of one line, or a "
         "pattern"},
        {"preserve case alone",
         {"--preserve-case", "-e", "a", "-r", "x"},
         2,
         "mulzo-batch: Preserve case goes with ignore case"},
    };
    for (const auto& c : cases) {
        const Result r = Batch(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        // Only the first line of the error is compared, since further lines may follow it.
        EXPECT_EQ(LinesOf(r.stderrText).front(), c.firstLine) << c.what;
        EXPECT_EQ(ReadFile(files / "a.txt"), "ab\n") << c.what;
    }
    // An empty history shows that none of the failed runs left an entry in the journal.
    EXPECT_EQ(Batch({"--history"}).stderrText, "");
}

// "(a+)+$" on forty a's followed by a b backtracks without end. Files are taken in the order
// given: 1.txt is rewritten, the run stops at 2.txt with exit code 1 and an error naming its full
// path, and 3.txt is never reached.
TEST_F(SearchOptionsTest, ARunawayPatternIsTheRunsErrorAtItsFile) {
    const std::string runaway = std::string(40, 'a') + "b\n";
    WriteFile(files / "1.txt", "aa\n");
    WriteFile(files / "2.txt", runaway);
    WriteFile(files / "3.txt", "aa\n");
    const Result r = Batch({"--regex", "-e", "(a+)+$", "-r", "X", "1.txt", "2.txt", "3.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stderrText, "The search pattern is too complex for " + files.Path() + "/2.txt.\n");
    EXPECT_EQ(ReadFile(files / "1.txt"), "X\n");
    EXPECT_EQ(ReadFile(files / "2.txt"), runaway);
    EXPECT_EQ(ReadFile(files / "3.txt"), "aa\n");
}

// Swaps a name and its number. "x = 1" becomes "1 = x", and the first line's CR is kept in every
// form of output.
TEST_F(SearchOptionsTest, APatternRunIsPreviewedAsItWritesAndUndoneToTheByte) {
    const std::string text = "x = 1;\r\ny = 22;\n";
    WriteFile(files / "a.c", text);
    const std::vector<std::string> run = {"--regex", "-e", R"((\w) = (\d+))", "-r", "$2 = $1"};
    // The run's arguments with one more option appended.
    const auto with = [&run](const char* option) {
        std::vector<std::string> args = run;
        args.push_back(option);
        return args;
    };
    EXPECT_EQ(Batch(with("--dry-run")).stderrText,
              "a.c: 2\n1 file would change, 2 replacements; 0 left as they are\n");
    EXPECT_EQ(Batch(with("--json")).stderrText,
              "{\"file\":\"a.c\",\"replacements\":2}\n"
              "{\"files\":1,\"replacements\":2,\"skipped\":0}\n");
    EXPECT_EQ(Batch(with("--diff")).stderrText,
              "--- a/a.c\n+++ b/a.c\n@@ -1,2 +1,2 @@\n-x = 1;\r\n-y = 22;\n+1 = x;\r\n"
              "+22 = y;\n");
    EXPECT_EQ(ReadFile(files / "a.c"), text) << "a preview writes nothing";
    // The real run keeps the file's mixed breaks: CRLF after the first line and a bare LF after
    // the second.
    EXPECT_EQ(Batch(run).exitCode, 0);
    EXPECT_EQ(ReadFile(files / "a.c"), "1 = x;\r\n22 = y;\n");
    // Undo brings back the exact bytes that were there before the run.
    EXPECT_EQ(Batch({"--undo"}).exitCode, 0);
    EXPECT_EQ(ReadFile(files / "a.c"), text);
}

}  // namespace
}  // namespace skorvane
