// A search by pattern scans files ahead of the run on other threads: the run must still do,
// write and tell exactly what it does on its own thread alone, in list order.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/replace/replace_run.h"
#include "core/text/code_page.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Sets how many threads scan ahead while it lives.
class ScanThreadsSet {
  public:
    explicit ScanThreadsSet(const char* threads) { ::setenv("SKORVANE_SCAN_THREADS", threads, 1); }
    ~ScanThreadsSet() { ::unsetenv("SKORVANE_SCAN_THREADS"); }
};

EncodedBlocks PatternBlocks(const std::string& pattern, const std::string& replacement) {
    TMemoStrings search, replace;
    search.SetText(pattern);
    replace.SetText(replacement);
    return EncodedBlocks::For(ReplaceBlocks::Of(search, replace, {.regex = true}), kAutoCodePage);
}

// Hears each file's end, in order.
class Heard : public RunMonitor {
  public:
    std::vector<std::pair<std::size_t, FileOutcome::Kind>> done;
    std::size_t stopAfter = static_cast<std::size_t>(-1);
    void FileDone(std::size_t place, const std::string&, const FileOutcome& file) override {
        done.emplace_back(place, file.kind);
        ++doneCount_;
    }
    // Asked by the threads ahead too.
    bool StopRequested() override { return doneCount_ > stopAfter; }

  private:
    std::atomic<std::size_t> doneCount_{0};
};

// Files of every kind a run treats apart: plain ones, with no match, with a NUL byte, a
// second name of one, a link to one, a name listed twice, one larger than a thread ahead
// takes, one in a legacy page, and last one missing.
std::vector<std::string> MakeCorpus(const TempFolder& folder) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        WriteFile(folder / name, i % 5 == 0 ? "no match\n" : "cat " + std::to_string(i) + " cat\n");
        names.push_back(name);
    }
    WriteFile(folder / "nul.txt", std::string("cat\0", 4));
    EXPECT_EQ(::link((folder / "f1.txt").c_str(), (folder / "second.txt").c_str()), 0);
    EXPECT_EQ(::symlink("f2.txt", (folder / "link.txt").c_str()), 0);
    WriteFile(folder / "big.txt", std::string(5 << 20, 'x') + " cat\n");
    WriteFile(folder / "legacy.txt", "\xEA\xEE\xF2 cat\n");  // "кот" in Windows-1251
    names.insert(names.begin() + 10,
                 {"nul.txt", "second.txt", "link.txt", "f3.txt", "big.txt", "legacy.txt"});
    names.push_back("missing.txt");
    return names;
}

struct Outcome {
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<std::pair<std::size_t, FileOutcome::Kind>> heard;
    std::size_t changed = 0, replaced = 0, skipped = 0, unreadable = 0;
    std::string error;
};

Outcome RunOverCorpus(const char* threads, bool preview, std::size_t stopAfter = -1) {
    const ScanThreadsSet set(threads);
    TempFolder folder;
    const std::vector<std::string> names = MakeCorpus(folder);
    TMemoStrings work;
    Heard heard;
    heard.stopAfter = stopAfter;
    Outcome outcome;
    const EncodedBlocks blocks = PatternBlocks("c(a)t", "d$1g");
    RunResult result;
    try {
        result = preview
                     ? PlanRun(folder.Path(), names, blocks, work, BreakMode::kCrLf, &heard).result
                     : RunReplace(folder.Path(), names, blocks, work, &heard);
    } catch (const Exception& e) {
        outcome.error = e.Message();
    }
    for (const std::string& name : names) {
        if (testing::Exists(folder / name))
            outcome.files.emplace_back(name, ReadFile(folder / name));
    }
    if (const std::size_t at = outcome.error.find(folder.Path()); at != std::string::npos) {
        outcome.error.replace(at, folder.Path().size(), "<folder>");
    }
    outcome.heard = heard.done;
    outcome.changed = result.counts.changed;
    outcome.replaced = result.counts.replaced;
    outcome.skipped = result.counts.skipped;
    outcome.unreadable = result.counts.unreadable;
    return outcome;
}

void ExpectSame(const Outcome& alone, const Outcome& ahead, const char* what) {
    EXPECT_EQ(ahead.files, alone.files) << what;
    EXPECT_EQ(ahead.heard, alone.heard) << what;
    EXPECT_EQ(ahead.changed, alone.changed) << what;
    EXPECT_EQ(ahead.replaced, alone.replaced) << what;
    EXPECT_EQ(ahead.skipped, alone.skipped) << what;
    EXPECT_EQ(ahead.unreadable, alone.unreadable) << what;
    EXPECT_EQ(ahead.error, alone.error) << what;
}

TEST(ScanAhead, ARunWithThreadsAheadDoesWhatARunAloneDoes) {
    const Outcome alone = RunOverCorpus("0", false);
    // The run alone, by hand: each file once, whatever its names; the missing one ends it.
    const std::map<std::string, std::string> files(alone.files.begin(), alone.files.end());
    EXPECT_EQ(files.at("f0.txt"), "no match\r\n");
    EXPECT_EQ(files.at("f1.txt"), "dag 1 dag\r\n");
    EXPECT_EQ(files.at("f2.txt"), "dag 2 dag\r\n");
    EXPECT_EQ(files.at("f39.txt"), "dag 39 dag\r\n");
    EXPECT_EQ(files.at("nul.txt"), std::string("cat\0", 4));
    EXPECT_EQ(files.at("big.txt"), std::string(5 << 20, 'x') + " dag\r\n");
    EXPECT_EQ(files.at("legacy.txt"), "\xEA\xEE\xF2 dag\r\n");
    EXPECT_EQ(alone.error, "Cannot open file <folder>/missing.txt: No such file or directory");
    for (const char* threads : {"1", "4"}) {
        ExpectSame(alone, RunOverCorpus(threads, false), threads);
        ExpectSame(RunOverCorpus("0", true), RunOverCorpus(threads, true), threads);
        ExpectSame(RunOverCorpus("0", false, 9), RunOverCorpus(threads, false, 9), threads);
    }
}

// Scans slow enough for the run to hand the files after the first few to threads of its own.
TEST(ScanAhead, ThreadsThatStartMidwayChangeNothingEither) {
    std::string text;
    for (int i = 0; i < 8000; ++i) text += i % 7 == 0 ? "ipsum lorem\n" : "dolor sit amet\n";
    std::string expected;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t hit = text.find("ipsum", at);
        const std::size_t end = hit == std::string::npos ? text.size() : hit;
        expected += text.substr(at, end - at);
        if (hit == std::string::npos) break;
        expected += "ipsUM";
        at = hit + 5;
    }
    std::string crlf;
    for (const char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const auto run = [&](const char* threads) {
        if (threads) ::setenv("SKORVANE_SCAN_THREADS", threads, 1);
        TempFolder folder;
        std::vector<std::string> names;
        for (int i = 0; i < 60; ++i) {
            names.push_back("f" + std::to_string(i) + ".txt");
            WriteFile(folder / names.back(), i % 9 == 4 ? "dolor\n" : text);
        }
        TMemoStrings work;
        Heard heard;
        const RunResult result = RunReplace(
            folder.Path(), names, PatternBlocks(R"(\b(\w+)um\b)", "${1}UM"), work, &heard);
        ::unsetenv("SKORVANE_SCAN_THREADS");
        std::vector<std::string> bytes;
        for (const std::string& name : names) bytes.push_back(ReadFile(folder / name));
        return std::make_tuple(bytes, heard.done, result.counts.replaced);
    };
    const auto alone = run("0");
    EXPECT_EQ(std::get<0>(alone)[0], crlf);
    EXPECT_EQ(std::get<0>(alone)[4], "dolor\r\n");
    EXPECT_EQ(run(nullptr), alone);
}

}  // namespace
}  // namespace skorvane
