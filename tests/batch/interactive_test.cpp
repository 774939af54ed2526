// mulzo-batch --interactive on a terminal: each change shown and asked of, the answers
// deciding what is written, as one run of the journal.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/pty_run.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::PtyRun;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

constexpr const char* kPrompt = "[y,n,a,d,A,q,?] ";
const std::vector<std::string> kPlain = {"NO_COLOR=1", "TERM=xterm"};

// Three files: five questions in this order: a.txt's three changes (the line one's two
// "cat", the line two's), b.txt's one, and c.txt, whose breaks alone change to CR LF.
class InteractiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
        WriteFile(texts / "search", "cat\n");
        WriteFile(texts / "replace", "dog\n");
        WriteFile(folder / "a.txt", kA);
        WriteFile(folder / "b.txt", kB);
        WriteFile(folder / "c.txt", kC);
    }
    std::vector<std::string> FourOperands(std::vector<std::string> options = {}) const {
        std::vector<std::string> args{MULZO_BATCH, "--interactive", "--all"};
        args.insert(args.end(), options.begin(), options.end());
        for (const std::string& operand :
             {folder.Path(), std::string("*.txt"), texts / "search", texts / "replace"}) {
            args.push_back(operand);
        }
        return args;
    }
    // Types each answer once its question is asked; the exit code.
    static int Answer(PtyRun& run, const std::vector<std::string>& answers) {
        for (const std::string& answer : answers) {
            if (!run.WaitFor(kPrompt)) {
                ADD_FAILURE() << "no question for \"" << answer << "\"; so far:\n" << run.output;
                return -1;
            }
            run.Type(answer);
        }
        return run.ExitCode();
    }
    std::vector<std::string> Contents() const {
        return {ReadFile(folder / "a.txt"), ReadFile(folder / "b.txt"), ReadFile(folder / "c.txt")};
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    const std::string kA = "cat cat\ncat\n", kB = "cat\n", kC = "none\n";
    TempFolder folder, texts, state;
};

// Every answer, with the bytes written as worked out by hand (CR LF, the four-operand form's
// breaks).
TEST_F(InteractiveTest, TheAnswersDecideWhatIsWritten) {
    const struct {
        const char* name;
        std::vector<std::string> answers;  // each typed once asked
        std::vector<std::string> files;    // a.txt, b.txt, c.txt
        int questions;
        std::string shown;  // somewhere in the output
    } cases[] = {
        {"y n y, y, n",
         {"y\n", "n\n", "y\n", "y\n", "n\n"},
         {"dog cat\r\ndog\r\n", "dog\r\n", "none\n"},
         5,
         "c.txt: no text changes, its line breaks would become CR LF"},
        {"Enter alone is y",
         {"\n", "\n", "\n", "\n", "\n"},
         {"dog dog\r\ndog\r\n", "dog\r\n", "none\r\n"},
         5,
         "(3/3) Replace?"},
        {"a takes the rest of the file",
         {"n\n", "a\n", "n\n", "y\n"},
         {"cat dog\r\ndog\r\n", "cat\n", "none\r\n"},
         4,
         ""},
        {"d leaves the rest of the file",
         {"y\n", "d\n", "y\n", "d\n"},
         {"dog cat\r\ncat\r\n", "dog\r\n", "none\n"},
         4,
         ""},
        {"A takes all the rest",
         {"n\n", "A\n"},
         {"cat dog\r\ndog\r\n", "dog\r\n", "none\r\n"},
         2,
         ""},
        {"q keeps what was chosen", {"y\n", "q\n"}, {"dog cat\r\ncat\r\n", kB, kC}, 2, ""},
        {"Ctrl+D is q", {"y\n", "\x04"}, {"dog cat\r\ncat\r\n", kB, kC}, 2, ""},
        {"? helps and asks again",
         {"?\n", "y\n", "n\n", "n\n", "n\n", "n\n"},
         {"dog cat\r\ncat\r\n", kB, kC},
         6,
         "a - replace this one and the rest of this file\r\n"},
        {"an unknown letter is told and asked again",
         {"x\n", "yes\n", "y\n", "q\n"},
         {"dog cat\r\ncat\r\n", kB, kC},
         4,
         "No such answer: \"yes\" (? for help)"},
        {"all no writes nothing", {"n\n", "n\n", "n\n", "n\n", "n\n"}, {kA, kB, kC}, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, bytes] : {std::pair{"a.txt", kA}, {"b.txt", kB}, {"c.txt", kC}}) {
            WriteFile(folder / name, bytes);
        }
        PtyRun run(FourOperands(), kPlain);
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(Answer(run, c.answers), 0) << run.output;
        EXPECT_EQ(Contents(), c.files) << run.output;
        EXPECT_EQ(Count(run.output, kPrompt), c.questions) << run.output;
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    }
}

// The change as the terminal shows it: its file and line, the old line and the new one,
// the pty's output CR LF.
TEST_F(InteractiveTest, EachChangeIsShownWithItsFileLineAndLines) {
    PtyRun run(FourOperands(), kPlain);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor(kPrompt)) << run.output;
    run.Type("y\n");
    ASSERT_TRUE(run.WaitFor(kPrompt)) << run.output;
    EXPECT_NE(run.output.find("a.txt:1\r\n-cat cat\r\n+dog cat\r\n(1/3) Replace? "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("a.txt:1\r\n-cat cat\r\n+cat dog\r\n(2/3) Replace? "),
              std::string::npos)
        << run.output;
    run.Type("q\n");
    EXPECT_EQ(run.ExitCode(), 0);
}

// The path form keeps each line's own breaks; --stats counts the run as written, a file
// whose changes were all refused among the unchanged.
TEST_F(InteractiveTest, ThePathFormAsksTooAndTheCountsAreOfWhatWasWritten) {
    WriteFile(folder / "d.txt", "cat cat\r\ncat\n");
    WriteFile(folder / "e.txt", "cat\n");
    PtyRun run({MULZO_BATCH, "-p", "--all", "--stats", "-e", "cat", "-r", "dog", folder / "a.txt",
                folder / "d.txt", folder / "e.txt"},
               kPlain);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(Answer(run, {"y\n", "n\n", "y\n", "n\n", "\n", "\n", "n\n"}), 0) << run.output;
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog cat\ndog\n");
    EXPECT_EQ(ReadFile(folder / "d.txt"), "cat dog\r\ndog\n");
    EXPECT_EQ(ReadFile(folder / "e.txt"), "cat\n");
    EXPECT_NE(run.output.find("listed 3, changed 2, unchanged 1, skipped 0, replaced 4, read 29 "
                              "bytes, written 25 bytes\r\n"),
              std::string::npos)
        << run.output;
}

// The chosen changes are one run of the journal, listed and undone as any run.
TEST_F(InteractiveTest, TheRunIsOneJournalEntryThatUndoRestores) {
    PtyRun run(FourOperands(), kPlain);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(Answer(run, {"y\n", "n\n", "y\n", "y\n", "y\n"}), 0) << run.output;
    ASSERT_EQ(Contents(), (std::vector<std::string>{"dog cat\r\ndog\r\n", "dog\r\n", "none\r\n"}));
    const Result history = RunBatch({"--history"});
    EXPECT_EQ(LinesOf(history.stderrText).size(), 1u) << history.stderrText;
    EXPECT_NE(history.stderrText.find("3 files"), std::string::npos) << history.stderrText;
    const Result undo = RunBatch({"--undo"});
    EXPECT_EQ(undo.exitCode, 0) << undo.stderrText;
    EXPECT_EQ(Contents(), (std::vector<std::string>{kA, kB, kC}));
}

// Stopped while it asks: nothing written, nothing of ours left, no run in the journal.
TEST_F(InteractiveTest, AStopWhileAskingWritesNothing) {
    const struct {
        const char* name;
        bool byKill;  // else the terminal's interrupt character
        int signal;
    } cases[] = {{"Ctrl+C", false, SIGINT}, {"SIGINT", true, SIGINT}, {"SIGTERM", true, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRun run(FourOperands(), kPlain);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor(kPrompt)) << run.output;
        run.Type("y\n");
        ASSERT_TRUE(run.WaitFor(kPrompt)) << run.output;
        run.Type("a\n");  // a.txt chosen whole, b.txt asked of
        ASSERT_TRUE(run.WaitFor(kPrompt)) << run.output;
        if (c.byKill) {
            ::kill(run.Pid(), c.signal);
        } else {
            run.Type("\x03");
        }
        EXPECT_EQ(run.ExitCode(), 128 + c.signal) << run.output;
        EXPECT_NE(run.output.find("nothing written"), std::string::npos) << run.output;
        EXPECT_EQ(Contents(), (std::vector<std::string>{kA, kB, kC}));
        EXPECT_EQ(testing::ListFolder(folder.Path()), "a.txt b.txt c.txt");
        EXPECT_EQ(RunBatch({"--history"}).stderrText, "");
    }
}

// Without a terminal to answer on, or with a preview, it refuses before reading any file.
TEST_F(InteractiveTest, ItRefusesWithoutATerminalOrWithAPreview) {
    WriteFile(texts / "answers", "y\ny\ny\ny\ny\n");
    const std::string run = Quote(MULZO_BATCH) + " -p --all " + Quote(folder.Path()) + " '*.txt' " +
                            Quote(texts / "search") + " " + Quote(texts / "replace");
    const struct {
        const char* name;
        std::string command;
        std::string told;
    } cases[] = {
        {"stdin a file", run + " < " + Quote(texts / "answers"), "from a terminal"},
        {"stdin /dev/null", run + " < /dev/null", "from a terminal"},
        {"--dry-run", run + " --dry-run", "no --dry-run, --diff or --json"},
        {"--diff", run + " --diff", "no --dry-run, --diff or --json"},
        {"--json", run + " --json", "no --dry-run, --diff or --json"},
        {"--files-from -", run + " --files-from - < /dev/null", "no --files-from -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = RunCommand("sh", {"-c", c.command});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.stderrText.find(c.told), std::string::npos) << r.stderrText;
        EXPECT_EQ(r.stderrText.find("Replace?"), std::string::npos) << r.stderrText;
        EXPECT_EQ(Contents(), (std::vector<std::string>{kA, kB, kC}));
    }
    EXPECT_EQ(testing::ListFolder(state.Path()), "");
}

// Colours as git add -p shows them, and none where they are not wanted; the escape bytes
// of a file's own text never reach the terminal.
TEST_F(InteractiveTest, ColoursOnlyWhereWantedAndNoEscapeOfTheFileReachesTheTerminal) {
    // UTF-8 with a stray byte: its sequences far outnumber it.
    WriteFile(folder / "a.txt", "\x1b[2Jcat\bx\xc2\x9b\xff ééé\n");
    const struct {
        const char* name;
        std::vector<std::string> environment;
        bool colours;
    } cases[] = {
        {"TERM=xterm", {"TERM=xterm", "NO_COLOR="}, true},
        {"NO_COLOR=1", {"TERM=xterm", "NO_COLOR=1"}, false},
        {"TERM=dumb", {"TERM=dumb", "NO_COLOR="}, false},
        {"no TERM", {"TERM=", "NO_COLOR="}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRun run(FourOperands(), c.environment);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitFor(kPrompt)) << run.output;
        run.Type("q\n");
        EXPECT_EQ(run.ExitCode(), 0);
        const std::string& out = run.output;
        if (c.colours) {
            EXPECT_NE(out.find("\033[31m-\\x1b[2J\033[7mcat\033[27m\\x08x\\u009b\\xff ééé\033[m"),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find("\033[32m+\\x1b[2J\033[7mdog\033[27m\\x08x\\u009b\\xff ééé\033[m"),
                      std::string::npos)
                << out;
        } else {
            EXPECT_EQ(out.find('\033'), std::string::npos) << out;
            EXPECT_NE(
                out.find(
                    "-\\x1b[2Jcat\\x08x\\u009b\\xff ééé\r\n+\\x1b[2Jdog\\x08x\\u009b\\xff ééé\r\n"),
                std::string::npos)
                << out;
        }
        EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos);
    }
}

// A file changed while the questions are asked is left as it is and told: one before its
// questions, and one after its answers, before the write.
TEST_F(InteractiveTest, FilesChangedWhileAskingAreLeftAndTold) {
    PtyRun run(FourOperands(), kPlain);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor(kPrompt)) << run.output;
    WriteFile(folder / "b.txt", "cat, a longer text\n");
    run.Type("a\n");  // a.txt whole; b.txt is not asked of
    ASSERT_TRUE(run.WaitFor("b.txt has changed since it was read; left as it is")) << run.output;
    ASSERT_TRUE(run.WaitFor(kPrompt)) << run.output;  // c.txt
    WriteFile(folder / "a.txt", "cat cat cat\n");
    run.Type("y\n");
    EXPECT_EQ(run.ExitCode(), 0) << run.output;
    EXPECT_NE(run.output.find("a.txt has changed since it was read; left as it is"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Contents(),
              (std::vector<std::string>{"cat cat cat\n", "cat, a longer text\n", "none\r\n"}));
}

// An error ends the run where a run without questions ends: the files before it are asked
// of and written, the error told after, the files after it left.
TEST_F(InteractiveTest, TheFirstErrorEndsTheRunAsARunWithoutQuestions) {
    ASSERT_EQ(::mkdir((folder / "sub.txt").c_str(), 0755), 0);
    WriteFile(texts / "list", "a.txt\nsub.txt\nb.txt\n");
    PtyRun run(FourOperands({"--files-from", texts / "list"}), kPlain);
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(Answer(run, {"y\n", "n\n", "y\n"}), 1) << run.output;
    EXPECT_NE(run.output.find("Cannot open file " + folder / "sub.txt"), std::string::npos)
        << run.output;
    EXPECT_EQ(Contents(), (std::vector<std::string>{"dog cat\r\ndog\r\n", kB, kC}));
    EXPECT_EQ(Count(run.output, kPrompt), 3) << run.output;
}

// A line of a file in a legacy code page is shown in the page the run searches it in.
TEST_F(InteractiveTest, ALegacyFileIsShownInItsCodePage) {
    WriteFile(folder / "a.txt", "\xCF\xF0\xE8\xE2\xE5\xF2 cat\n");  // "Привет" in CP1251
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::string shown;
    } cases[] = {
        {"the page by hand", {"--codepage", "CP1251"}, "-Привет cat\r\n+Привет dog\r\n"},
        {"another page by hand", {"--codepage", "KOI8-R"}, "-оПХБЕР cat\r\n+оПХБЕР dog\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRun run(FourOperands(c.options), kPlain);
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(Answer(run, {"q\n"}), 0);
        EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace skorvane
