// The path form of the batch driver (texts as arguments, PATHs and globs), its options as
// getopt_long reads them, names in JSON, and a change made by many runs (shards) undone as one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "core/journal/journal_folder.h"
#include "core/journal/journal_reading.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;

void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing::WriteFile(path, bytes);
}

// mulzo-batch started in `folder` by a shell, with the journal in `state`.
Result RunIn(const std::string& folder, const std::string& state,
             const std::vector<std::string>& args) {
    std::string command =
        "cd " + Quote(folder) + " && XDG_STATE_HOME=" + Quote(state) + " exec " + MULZO_BATCH;
    for (const std::string& a : args) command += " " + Quote(a);
    return RunCommand("sh", {"-c", command});
}

// The names a --dry-run lists as changing ("NAME: N"), without the totals.
std::set<std::string> NamesListed(const std::string& output) {
    std::set<std::string> names;
    for (const std::string& line : LinesOf(output)) {
        const std::size_t colon = line.rfind(": ");
        if (colon != std::string::npos) names.insert(line.substr(0, colon));
    }
    return names;
}

// Each file the journal's runs changed, oldest run first: its path below `root` and its old
// text as the journal keeps it.
std::vector<std::pair<std::string, std::string>> Journaled(const std::string& state,
                                                           const std::string& root) {
    std::vector<std::pair<std::string, std::string>> files;
    const auto journal = JournalFolder::Open(state + "/skorvane/runs", false);
    if (!journal) return files;
    for (const std::string& id : journal->Runs()) {
        const auto run = journal->OpenRun(id);
        const auto log = run->ReadLog();
        for (const ChangedFile& f : ChangedFiles(*log)) {
            files.emplace_back(f.first->path.substr(root.size()),
                               std::string(run->ReadOldText(*f.first).view()));
        }
    }
    return files;
}

// How many lines of --history name `group`.
std::size_t RunsOfGroup(const std::string& history, const std::string& group) {
    const std::vector<std::string> lines = LinesOf(history);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.ends_with("  group " + group);
    });
}

class PathFormTest : public ::testing::Test {
  protected:
    // What the dynamic loader says of a run in the tree, with `path` for PATH.
    std::string LoaderTrace(const std::string& path, const std::string& args) {
        const std::string command = "cd " + Quote(tree.Path()) + " && env PATH=" + path +
                                    " XDG_STATE_HOME=" + Quote(state.Path()) + " LD_DEBUG=files " +
                                    MULZO_BATCH + " " + args;
        return RunCommand("/bin/sh", {"-c", command}).stderrText;
    }

    TempFolder tree, texts, state;
};

TEST_F(PathFormTest, WritesWhatTheFourOperandFormWritesAndJournalsTheSame) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.txt", "x\nbegin\nend\n"},        {"sub/b.htm", "begin\nend\n"},
        {"sub/deep/c.dat", "begin\nend\ny"}, {".hidden/d.txt", "begin\nend\n"},
        {"skip.log", "begin\nend\n"},        {"e.txt", "nothing here\n"},
        {".gitignore", "*.log\n"},
    };
    Write(texts / "search", "begin\nend\n");
    Write(texts / "replace", "BEGIN-END\n");
    TempFolder four, byFiles, typed, fourState, byFilesState, typedState;
    for (const TempFolder* copy : {&four, &byFiles, &typed}) {
        for (const auto& [name, bytes] : files) Write(*copy / name, bytes);
        ASSERT_EQ(RunCommand("git", {"init", "-q", copy->Path()}).exitCode, 0);
    }
    const std::string search = texts / "search", replace = texts / "replace";
    EXPECT_EQ(
        RunIn("/", fourState.Path(), {"--recursive", four.Path(), "*", search, replace}).exitCode,
        0);
    EXPECT_EQ(RunIn(byFiles.Path(), byFilesState.Path(),
                    {"--search-file", search, "--replace-file", replace, "--line-breaks=crlf"})
                  .exitCode,
              0);
    const Result r = RunIn(typed.Path(), typedState.Path(),
                           {"-e", "begin\nend", "-r", "BEGIN-END", "--line-breaks", "crlf"});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(ReadFile(four / "a.txt"), "x\r\nBEGIN-END\r\n") << "the run did change it";
    EXPECT_EQ(ReadFile(four / "skip.log"), "begin\nend\n") << "git ignores it";
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(ReadFile(byFiles / name), ReadFile(four / name)) << name;
        EXPECT_EQ(ReadFile(typed / name), ReadFile(four / name)) << name;
    }
    const auto journaled = Journaled(fourState.Path(), four.Path());
    EXPECT_EQ(journaled.size(), 4u);
    EXPECT_EQ(Journaled(byFilesState.Path(), byFiles.Path()), journaled);
    EXPECT_EQ(Journaled(typedState.Path(), typed.Path()), journaled);
    // Unless told, the path form keeps each line's break, as the four-operand form does with
    // --line-breaks keep.
    TempFolder fourKept, kept;
    for (const TempFolder* copy : {&fourKept, &kept}) {
        for (const auto& [name, bytes] : files) Write(*copy / name, bytes);
    }
    RunIn("/", fourState.Path(),
          {"--recursive", "--line-breaks=keep", fourKept.Path(), "*", search, replace});
    RunIn(kept.Path(), typedState.Path(), {"-e", "begin\nend", "-r", "BEGIN-END"});
    EXPECT_EQ(ReadFile(kept / "a.txt"), "x\nBEGIN-END\n");
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(ReadFile(kept / name), ReadFile(fourKept / name)) << name;
    }
}

TEST_F(PathFormTest, GlobsChooseAmongTheFilesFoundUnderEachPath) {
    for (const char* name : {"a.c", "b.h", "README.md", "src/c.c", "src/deep/d.c", "src/deep/e.txt",
                             "doc/f.c", "build/g.c"}) {
        Write(tree / name, "begin\n");
    }
    const std::set<std::string> all = {"a.c",     "b.h",          "README.md",
                                       "src/c.c", "src/deep/d.c", "src/deep/e.txt",
                                       "doc/f.c", "build/g.c"};
    const struct {
        const char* what;
        std::vector<std::string> globs, paths;
        std::set<std::string> taken;
    } cases[] = {
        {"no glob: every file", {}, {}, all},
        {"a name in any folder",
         {"*.c"},
         {},
         {"a.c", "src/c.c", "src/deep/d.c", "doc/f.c", "build/g.c"}},
        {"\"*\" stays within a folder", {"src/*.c"}, {}, {"src/c.c"}},
        {"\"**\" spans folders, none too", {"src/**/*.c"}, {}, {"src/c.c", "src/deep/d.c"}},
        {"\"**\" at the start", {"**/deep/*"}, {}, {"src/deep/d.c", "src/deep/e.txt"}},
        {"a leading \"/\" anchors a name", {"/a.c"}, {}, {"a.c"}},
        {"a folder left out",
         {"*.c", "!build/"},
         {},
         {"a.c", "src/c.c", "src/deep/d.c", "doc/f.c"}},
        {"a folder left out by its name anywhere",
         {"!deep"},
         {},
         {"a.c", "b.h", "README.md", "src/c.c", "doc/f.c", "build/g.c"}},
        {"a name left out", {"*.c", "!d.c"}, {}, {"a.c", "src/c.c", "doc/f.c", "build/g.c"}},
        {"only exclusions: the rest taken", {"!*.c"}, {}, {"b.h", "README.md", "src/deep/e.txt"}},
        {"with a glob that takes files, only what one takes",
         {"!*.c", "d.c"},
         {},
         {"src/deep/d.c"}},
        {"the last that matches decides",
         {"*.c", "!d.c", "src/deep/d.c"},
         {},
         {"a.c", "src/c.c", "src/deep/d.c", "doc/f.c", "build/g.c"}},
        {"classes and \"?\"", {"[ab].?"}, {}, {"a.c", "b.h"}},
        {"case counts", {"*.C"}, {}, {}},
        {"relative to the PATH", {"deep/*.c"}, {"src"}, {"src/deep/d.c"}},
        {"not relative to the current folder", {"src/deep/*.c"}, {"src/"}, {}},
        {"a file named is taken as it is",
         {"*.c"},
         {"README.md", "src"},
         {"README.md", "src/c.c", "src/deep/d.c"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-e", "begin", "-r", "end", "--dry-run"};
        for (const std::string& glob : c.globs) args.insert(args.end(), {"--glob", glob});
        args.insert(args.end(), c.paths.begin(), c.paths.end());
        const Result r = RunIn(tree.Path(), state.Path(), args);
        EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.stderrText;
        EXPECT_EQ(NamesListed(r.stderrText), c.taken) << c.what << ":\n" << r.stderrText;
    }
}

// Every option with a value takes it as "--opt=value" and as "--opt value" (a short one as
// "-x value" and "-xvalue"), each the same, and the option has an effect.
TEST_F(PathFormTest, EveryValueIsTakenAfterAnEqualsSignOrAsTheNextWord) {
    Write(tree / "a.txt", "begin\nend\n");
    Write(tree / "sub/b.txt", "begin\nend\n");
    Write(tree / "z.txt", "zzz\n");
    Write(tree / "koi8.txt", "\xF0\xD2\xC9\xD7\xC5\xD4\n");  // "Привет" in KOI8-R
    Write(texts / "search", "begin\n");
    Write(texts / "replace", "BEGIN\n");
    Write(texts / "list", "z.txt\n");
    const std::vector<std::string> diff = {"--diff", "-e", "begin", "-r", "B"};
    const struct {
        std::string option;
        char shortName;
        std::string value;
        std::vector<std::string> rest;  // the arguments beside it
    } cases[] = {
        {"search", 'e', "begin", {"--diff", "-r", "B"}},
        {"replace", 'r', "B", {"--diff", "-e", "begin"}},
        {"search-file", 0, texts / "search", {"--diff", "-r", "B"}},
        {"replace-file", 0, texts / "replace", {"--diff", "-e", "begin"}},
        {"glob", 'g', "sub/*", diff},
        {"max-depth", 0, "0", diff},
        {"line-breaks", 0, "crlf", diff},
        {"files-from", 0, texts / "list", diff},
        {"codepage", 0, "KOI8-R", {"--diff", "-e", "Привет", "-r", "Пока"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const auto with = [&](std::vector<std::string> option) {
            option.insert(option.end(), c.rest.begin(), c.rest.end());
            return RunIn(tree.Path(), state.Path(), option);
        };
        const Result joined = with({"--" + c.option + "=" + c.value});
        EXPECT_EQ(joined.exitCode, 0) << joined.stderrText;
        EXPECT_NE(joined.stderrText, with({}).stderrText) << "the option has no effect";
        const Result apart = with({"--" + c.option, c.value});
        EXPECT_EQ(apart.exitCode, 0);
        EXPECT_EQ(apart.stderrText, joined.stderrText);
        if (!c.shortName) continue;
        const std::string flag = std::string("-") + c.shortName;
        EXPECT_EQ(with({flag, c.value}).stderrText, joined.stderrText);
        EXPECT_EQ(with({flag + c.value}).stderrText, joined.stderrText);
    }
    // Those that change the journal: the group of a run, undone by name, and a run by its id.
    for (const bool joined : {true, false}) {
        SCOPED_TRACE(joined ? "joined" : "apart");
        TempFolder journal;
        const auto option = [&](const std::string& name, const std::string& value) {
            return joined ? std::vector<std::string>{"--" + name + "=" + value}
                          : std::vector<std::string>{"--" + name, value};
        };
        const auto run = [&](std::vector<std::string> args) {
            return RunIn(tree.Path(), journal.Path(), args);
        };
        auto grouped = option("group", "g1");
        grouped.insert(grouped.end(), {"-e", "begin", "-r", "B", "a.txt"});
        ASSERT_EQ(run(grouped).exitCode, 0);
        EXPECT_EQ(RunsOfGroup(run({"--history"}).stderrText, "g1"), 1u);
        EXPECT_EQ(run(option("undo-group", "g1")).exitCode, 0);
        EXPECT_EQ(ReadFile(tree / "a.txt"), "begin\nend\n");
        ASSERT_EQ(run({"-e", "begin", "-r", "B", "a.txt"}).exitCode, 0);
        const std::string line = LinesOf(run({"--history"}).stderrText).at(0);
        const std::string newest = line.substr(0, line.find(' '));
        const Result undone = run(option("undo", newest));
        EXPECT_EQ(undone.exitCode, 0) << undone.stderrText;
        EXPECT_EQ(ReadFile(tree / "a.txt"), "begin\nend\n");
    }
}

TEST_F(PathFormTest, AWrongValueIsAUsageErrorThatNamesTheOption) {
    Write(tree / "a.txt", "begin\n");
    Write(texts / "search", "begin\n");
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string firstLine;
    } cases[] = {
        {{"-e", "a", "-r", "b", "--max-depth=x"}, 2, "mulzo-batch: --max-depth needs a number"},
        {{"-e", "a", "-r", "b", "--max-depth", "-1"}, 2, "mulzo-batch: --max-depth needs a number"},
        {{"-e", "a", "-r", "b", "--line-breaks=lf"},
         2,
         "mulzo-batch: --line-breaks needs crlf or keep"},
        {{"-e", "a", "-r", "b", "--codepage", "NO-SUCH"},
         2,
         "mulzo-batch: --codepage: iconv knows no code page NO-SUCH"},
        {{"-e", "a", "-r", "b", "--codepage", "CP932"},
         2,
         "mulzo-batch: --codepage: CP932 writes characters in several bytes; only UTF-8 and the "
         "pages of one byte a character can be searched"},
        {{"-e", "a", "-r", "b", "--glob"}, 2, "mulzo-batch: --glob needs a glob"},
        {{"-e", "a", "-r", "b", "--group="},
         2,
         "mulzo-batch: --group needs a name of 1 to 200 bytes of UTF-8, on one line"},
        {{"--undo-group", "two\nlines"},
         2,
         "mulzo-batch: --undo-group needs a name of 1 to 200 bytes of UTF-8, on one line"},
        {{"-e", "a", "-r", "b", "--stats=yes"}, 2, "mulzo-batch: --stats takes no value"},
        {{"-e", "a", "-r", "b", "-q"}, 2, "mulzo-batch: unknown option -q"},
        {{"-e", "a", "-r", "b", "--frobnicate=1"}, 2, "mulzo-batch: unknown option --frobnicate"},
        {{"-e", "a", "--search-file", texts / "search", "-r", "b"},
         2,
         "mulzo-batch: --search and --search-file exclude each other"},
        {{"-e", "a"}, 2, "mulzo-batch: the path form needs --replace TEXT or --replace-file FILE"},
        {{"--glob", "*.txt", "x", "*", "s", "r"},
         2,
         "mulzo-batch: the path form needs --search TEXT or --search-file FILE"},
        // After "--" a word is a PATH, whatever it looks like.
        {{"-e", "a", "-r", "b", "--", "--stats"},
         1,
         std::string("Cannot open file --stats: ") + SystemTextOfBatch(ENOENT) + "."},
        {{"-e", "a", "-r", "b", "no-such"},
         1,
         std::string("Cannot open file no-such: ") + SystemTextOfBatch(ENOENT) + "."},
    };
    for (const auto& c : cases) {
        const Result r = RunIn(tree.Path(), state.Path(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.firstLine;
        EXPECT_EQ(LinesOf(r.stderrText).at(0), c.firstLine);
    }
    EXPECT_EQ(ReadFile(tree / "a.txt"), "begin\n");
}

// A script must tell a name with a stray byte from its UTF-8 look-alike: each name read back by
// an independent JSON parser (and base64 decoder) is the name on the disk.
TEST_F(PathFormTest, JsonTellsANameThatIsNoUtf8FromItsLookAlike) {
    if (std::system("python3 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const std::set<std::string> names = {"caf\xE9.txt", "café.txt", "\xFF\xFE.txt", "\xC3\x28.txt",
                                         "plain.txt"};
    for (const std::string& name : names) Write(tree / name, "begin\n");
    const std::string check =
        "import base64, json, sys\n"
        "for line in sys.stdin.buffer.read().decode('utf-8').split('\\n')[:-1]:\n"
        "    o = json.loads(line)\n"
        "    if 'file' not in o: continue\n"
        "    f = o['file']\n"
        "    name = base64.b64decode(f['bytes']) if isinstance(f, dict) else f.encode()\n"
        "    sys.stdout.buffer.write(name + b'\\0')\n";
    const std::string command = "cd " + Quote(tree.Path()) +
                                " && XDG_STATE_HOME=" + Quote(state.Path()) + " " + MULZO_BATCH +
                                " --json -e begin -r end | python3 -c " + Quote(check);
    const Result r = RunCommand("sh", {"-c", command});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    std::set<std::string> read;
    for (std::size_t start = 0; start < r.stderrText.size();) {
        const std::size_t end = r.stderrText.find('\0', start);
        read.insert(r.stderrText.substr(start, end - start));
        start = end == std::string::npos ? r.stderrText.size() : end + 1;
    }
    EXPECT_EQ(read, names);
}

// A tree changed in shards by xargs -P2, more than the journal keeps runs, is one change: kept
// whole while it counts as one run of the 20, taken back by one command (a file changed since
// left and listed), and dropped whole once it is the oldest beyond the 20.
TEST_F(PathFormTest, ShardsOfOneChangeAreKeptUndoneAndDroppedTogether) {
    constexpr int kFiles = 90;  // 45 shards of 2
    for (int i = 0; i < kFiles; ++i) Write(tree / ("f" + std::to_string(i) + ".txt"), "begin\n");
    const std::string sharded =
        "cd " + Quote(tree.Path()) + " && XDG_STATE_HOME=" + Quote(state.Path()) +
        " find . -name 'f*.txt' -printf '%P\\0' | " + "XDG_STATE_HOME=" + Quote(state.Path()) +
        " xargs -0 -P2 -n 2 " + MULZO_BATCH + " --group big -e begin -r end";
    const Result shards = RunCommand("sh", {"-c", sharded});
    ASSERT_EQ(shards.exitCode, 0) << shards.stderrText;
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_EQ(ReadFile(tree / ("f" + std::to_string(i) + ".txt")), "end\n");
    }
    const auto history = [&] { return RunIn(tree.Path(), state.Path(), {"--history"}).stderrText; };
    EXPECT_EQ(RunsOfGroup(history(), "big"), 45u);
    // 19 runs of their own: with the group, the 20 runs the journal keeps.
    Write(tree / "solo.dat", "0");
    for (int i = 0; i < 19; ++i) {
        const std::string from = std::to_string(i), to = std::to_string(i + 1);
        ASSERT_EQ(RunIn(tree.Path(), state.Path(), {"-e", from, "-r", to, "solo.dat"}).exitCode, 0);
    }
    EXPECT_EQ(RunsOfGroup(history(), "big"), 45u) << "a group is one of the 20";
    Write(tree / "f7.txt", "edited since\n");
    const Result undo = RunIn(tree.Path(), state.Path(), {"--undo-group", "big"});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(LinesOf(undo.stderrText),
              (std::vector<std::string>{"mulzo-batch: taking back 45 runs of the group big",
                                        "mulzo-batch: restored 89 files; left 1 as they are:",
                                        "  " + tree.Path() + "/f7.txt: changed since"}));
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        EXPECT_EQ(ReadFile(tree / name), i == 7 ? "edited since\n" : "begin\n") << name;
    }
    EXPECT_EQ(ReadFile(tree / "solo.dat"), "19") << "no run of another group";
    // The undo is the 21st: the group, the oldest, goes, all of it.
    const std::string after = history();
    EXPECT_EQ(RunsOfGroup(after, "big"), 0u) << after;
    EXPECT_EQ(LinesOf(after).size(), 20u) << after;
    EXPECT_NE(LinesOf(after).at(0).find("undo of group big"), std::string::npos) << after;
}

// Two runs of a group that changed one file: the newer is taken back first, and the older
// then finds the file as it left it and takes it back too.
TEST_F(PathFormTest, AFileThatTwoRunsOfAGroupChangedGetsItsFirstTextBack) {
    Write(tree / "a.txt", "one\n");
    Write(tree / "b.txt", "one\n");
    for (const std::vector<std::string>& run :
         {std::vector<std::string>{"--group=g", "-e", "one", "-r", "two"},
          {"--group=g", "-e", "two", "-r", "three", "a.txt"}}) {
        ASSERT_EQ(RunIn(tree.Path(), state.Path(), run).exitCode, 0);
    }
    ASSERT_EQ(ReadFile(tree / "a.txt"), "three\n");
    ASSERT_EQ(ReadFile(tree / "b.txt"), "two\n");
    const Result undo = RunIn(tree.Path(), state.Path(), {"--undo-group=g"});
    EXPECT_EQ(undo.exitCode, 0) << undo.stderrText;
    EXPECT_EQ(ReadFile(tree / "a.txt"), "one\n");
    EXPECT_EQ(ReadFile(tree / "b.txt"), "one\n");
    // The undo is one run of its own, and takes the whole change back in turn.
    EXPECT_EQ(RunIn(tree.Path(), state.Path(), {"--undo"}).exitCode, 0);
    EXPECT_EQ(ReadFile(tree / "a.txt"), "three\n");
    EXPECT_EQ(ReadFile(tree / "b.txt"), "two\n");
}

// libgit2 (and the Kerberos, TLS and SSH libraries it pulls in) is mapped only where a walk
// inside a work tree has no git program to ask; it then reads git's rules itself.
TEST_F(PathFormTest, LibGit2IsLoadedOnlyWhereAWalkNeedsIt) {
    ASSERT_EQ(RunCommand("git", {"init", "-q", tree.Path()}).exitCode, 0);
    Write(tree / ".gitignore", "ignored.txt\n");
    Write(tree / "ignored.txt", "begin\n");
    Write(tree / "a.txt", "begin\n");
    const auto mapped = [&](const std::string& path, const std::string& args) {
        return LoaderTrace(path, args);
    };
    const std::string withGit = "/usr/bin:/bin", withoutGit = "/nonexistent";
    EXPECT_EQ(mapped(withGit, "--version").find("libgit2"), std::string::npos);
    EXPECT_EQ(mapped(withGit, "-e begin -r end a.txt").find("libgit2"), std::string::npos);
    EXPECT_EQ(mapped(withGit, "-e begin -r end --dry-run").find("libgit2"), std::string::npos);
    const std::string walked = mapped(withoutGit, "-e begin -r end");
    EXPECT_NE(walked.find("libgit2"), std::string::npos) << walked;
    EXPECT_EQ(ReadFile(tree / "a.txt"), "end\n");
    EXPECT_EQ(ReadFile(tree / "ignored.txt"), "begin\n");
}

// ICU (some 30 MB with its data) is mapped only where names are put in order and need it: a
// folder listed with a name beyond ASCII, not one of ASCII names, a file named or the version
// asked.
TEST_F(PathFormTest, IcuIsLoadedOnlyWhereNamesAreOrdered) {
    Write(tree / "b.txt", "begin\n");
    Write(tree / "A.txt", "begin\n");
    Write(texts / "search", "begin\n");
    Write(texts / "replace", "end\n");
    const std::string path = "/usr/bin:/bin";
    EXPECT_EQ(LoaderTrace(path, "--version").find("libicu"), std::string::npos);
    EXPECT_EQ(LoaderTrace(path, "-e begin -r end b.txt").find("libicu"), std::string::npos);
    EXPECT_EQ(ReadFile(tree / "b.txt"), "end\n");
    const std::string run = ". '*.txt' " + Quote(texts / "search") + " " + Quote(texts / "replace");
    // Names of ASCII alone are ordered without the library in most languages.
    EXPECT_EQ(LoaderTrace(path, run).find("libicu"), std::string::npos);
    EXPECT_EQ(ReadFile(tree / "A.txt"), "end\r\n");
    Write(tree / "ё.txt", "begin\n");
    const std::string listed = LoaderTrace(path, run);
    EXPECT_NE(listed.find("libicui18n"), std::string::npos) << listed;
    EXPECT_EQ(ReadFile(tree / "ё.txt"), "end\r\n");
}

}  // namespace
}  // namespace skorvane
