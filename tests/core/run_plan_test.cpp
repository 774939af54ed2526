/*
 * Checks the preview and apply against the plain replace run over the same files. PlanRun gives
 * the preview's counts and a RunPlan of changes, and RunOver with a DiffSink reports each file's
 * before and after text. RunReplace on a copy of the files supplies the bytes and counts each
 * preview must agree with. ApplyPlan then writes the plan in the original folder; it must leave
 * any file changed or removed since the preview, report where such files sit in the list, and
 * report progress over the planned files only.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/replace/diff_sink.h"
#include "core/replace/replace_run.h"
#include "core/text/code_page.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Records what a preview tells of each file.
class PreviewNotes : public DiffSink {
  public:
    // Maps each full path to its bytes before and after, as the preview reports them.
    std::map<std::string, std::pair<std::string, std::string>> texts;
    // Maps each full path to the message the preview gave for it.
    std::map<std::string, std::string> unreadable;

  protected:
    // The views are copied into owned strings here, before the later comparisons.
    void Changes(const ListedFile& file, std::string_view before, std::string_view after) override {
        texts[file.path] = {std::string(before), std::string(after)};
    }
    void Unreadable(const ListedFile& file, const std::string& message) override {
        unreadable[file.path] = message;
    }
};

// `files` is what is written to disk, while `names` is the list handed to the run. The two may
// differ: a name can be missing or listed twice.
struct Corpus {
    const char* why;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<std::string> names;                          // as listed
    const char* search;
    const char* replacement;
};

// Missing files are left out of the map, so a name absent both before and after compares equal.
std::map<std::string, std::string> Contents(const TempFolder& folder,
                                            const std::vector<std::string>& names) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : names) {
        if (testing::Exists(folder / name)) contents[name] = ReadFile(folder / name);
    }
    return contents;
}

TEST(RunPlan, ThePreviewPlansExactlyWhatTheRunThenWrites) {
    // The same word as in "u.txt", but in a single-byte code page.
    const std::string koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4 cat\n";  // "Привет" in KOI8-R
    // The last corpus lists "a.txt" twice and adds a name that does not exist, to check
    // deduplication and unreadable files.
    const Corpus corpora[] = {
        {"single-line search",
         {{"a.txt", "cat cat\ncat\n"}, {"b.txt", "dog\r\n"}, {"c.txt", "x\n"}},
         {"a.txt", "b.txt", "c.txt"},
         "cat",
         "lion"},
        {"blocks",
         {{"a.txt", "begin\nend\nbegin\r\nend\r\n"}, {"b.txt", "begin\r\n"}},
         {"a.txt", "b.txt"},
         "begin\r\nend",
         "B"},
        {"encodings",
         {{"u.txt", "Привет cat\n"}, {"k.txt", koi8}},
         {"u.txt", "k.txt"},
         "Привет",
         "Пока"},
        {"NUL files and names that cannot be read",
         {{"a.txt", "cat\n"}, {"n.bin", std::string("cat\0", 4)}},
         {"a.txt", "n.bin", "missing.txt", "a.txt"},
         "cat",
         "dog"},
    };
    for (const Corpus& c : corpora) {
        SCOPED_TRACE(c.why);
        TempFolder folder;
        for (const auto& [name, bytes] : c.files) WriteFile(folder / name, bytes);
        TMemoStrings searchBox, replacementBox, work;
        searchBox.SetText(c.search);
        replacementBox.SetText(c.replacement);
        // The same blocks serve the preview, the run and the apply, so all three search for
        // identical bytes.
        const EncodedBlocks blocks =
            EncodedBlocks::For(ReplaceBlocks::Of(searchBox, replacementBox), "KOI8-R");
        const std::map<std::string, std::string> before = Contents(folder, c.names);
        // `preview` carries the counts and `plan` carries the planned changes.
        auto [preview, plan] = PlanRun(folder.Path(), c.names, blocks, work);
        PreviewNotes notes;
        // This second preview pass only reports to `notes`; the check below confirms that it, too,
        // writes nothing.
        RunOver({folder.Path(), c.names}, blocks, BreakMode::kCrLf, work, notes);
        EXPECT_EQ(Contents(folder, c.names), before) << "a preview writes nothing";
        // The plain run on a copy of the files, for what it writes and counts.
        TempFolder copy;
        for (const auto& [name, bytes] : c.files) WriteFile(copy / name, bytes);
        std::vector<std::string> runNames;
        for (const std::string& name : c.names) {
            if (name != "missing.txt") runNames.push_back(name);  // a run stops there
        }
        // The plain run on the copy supplies the reference bytes and counts.
        const RunResult run = RunReplace(copy.Path(), runNames, blocks, work);
        EXPECT_EQ(preview.counts.changed, run.counts.changed);
        EXPECT_EQ(preview.counts.replaced, run.counts.replaced);
        EXPECT_EQ(preview.counts.skipped, run.counts.skipped);
        // What the preview showed of each file is what the run wrote.
        for (const auto& [path, texts] : notes.texts) {
            // Each path is the folder, a slash and the name, so size() + 1 strips the slash.
            const std::string name = path.substr(folder.Path().size() + 1);
            EXPECT_EQ(texts.first, before.at(name)) << name;
            EXPECT_EQ(texts.second, ReadFile(copy / name)) << name;
        }
        // And its apply writes the same bytes as the run.
        const RunResult applied = ApplyPlan(folder.Path(), c.names, plan, blocks, work).result;
        // Every planned change is applied when nothing moved since the preview.
        EXPECT_EQ(applied.counts.changed, plan.changes.size());
        for (const std::string& name : runNames) {
            EXPECT_EQ(ReadFile(folder / name), ReadFile(copy / name)) << name;
        }
        if (std::string(c.why).starts_with("NUL")) {
            // The one unreadable file is "missing.txt", reported with the ENOENT text.
            EXPECT_EQ(preview.counts.unreadable, 1u);
            EXPECT_EQ(notes.unreadable.at(folder / "missing.txt"),
                      "Cannot open file " + folder / "missing.txt" + ": " + std::strerror(ENOENT));
            EXPECT_EQ(plan.changes.size(), 1u) << "a name listed twice is planned once";
        }
    }
}

// Three files holding "cat", previewed for "cat" → "dog".
struct ThreeFilesPreviewed {
    TempFolder folder;
    TMemoStrings work;
    EncodedBlocks blocks;
    std::vector<std::string> names{"a.txt", "b.txt", "c.txt"};
    RunPlan plan;
    // `blocks` is built in the initializer list before the body runs, so PlanRun sees ready blocks
    // and files written just before it.
    ThreeFilesPreviewed() : blocks(Blocks()) {
        for (const std::string& name : names) WriteFile(folder / name, "cat\n");
        plan = PlanRun(folder.Path(), names, blocks, work).plan;
    }
    // Raw bytes with no code page, shared with the monitor test.
    static EncodedBlocks Blocks() {
        TMemoStrings searchBox, replacementBox;
        searchBox.SetText("cat");
        replacementBox.SetText("dog");
        return EncodedBlocks::Bytes(ReplaceBlocks::Of(searchBox, replacementBox));
    }
};

// The places in the list of the files the apply left for the reason `why`.
std::vector<std::size_t> Left(const AppliedPlan& applied, FileOutcome::Kind why) {
    // The indexes are places in the whole list of names, not in the plan.
    std::vector<std::size_t> places;
    for (const LeftUnapplied& file : applied.left) {
        if (file.why == why) places.push_back(file.index);
    }
    return places;
}

TEST(RunPlan, AFileChangedSinceThePreviewIsLeftAndTold) {
    ThreeFilesPreviewed previewed;
    ASSERT_EQ(previewed.plan.changes.size(), 3u);
    // The binding follows the declaration order of the struct's five members, so reordering them
    // would break it.
    auto& [folder, work, blocks, names, plan] = previewed;
    WriteFile(folder / "b.txt", "cat, said another program\n");
    ::chmod((folder / "c.txt").c_str(), 0600);  // its change time moves: no longer as read
    const AppliedPlan told = ApplyPlan(folder.Path(), names, plan, blocks, work);
    const RunResult& applied = told.result;
    // Only a.txt is written; b.txt and c.txt are counted as changed since the preview.
    EXPECT_EQ(applied.counts.changed, 1u);
    EXPECT_EQ(applied.counts.changedSincePreview, 2u);
    EXPECT_EQ(Left(told, FileOutcome::Kind::kChangedSincePreview), (std::vector<std::size_t>{1, 2}))
        << "their places in the whole list";
    // The applied file ends in CR LF although the original ended in LF.
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog\r\n");
    EXPECT_EQ(ReadFile(folder / "b.txt"), "cat, said another program\n");
    EXPECT_EQ(ReadFile(folder / "c.txt"), "cat\n");
}

TEST(RunPlan, AFileRemovedSinceThePreviewIsLeftAndToldAndTheRestApplied) {
    ThreeFilesPreviewed previewed;
    ASSERT_EQ(previewed.plan.changes.size(), 3u);
    auto& [folder, work, blocks, names, plan] = previewed;
    ::unlink((folder / "b.txt").c_str());
    const AppliedPlan told = ApplyPlan(folder.Path(), names, plan, blocks, work);
    const RunResult& applied = told.result;
    EXPECT_EQ(applied.counts.changed, 2u);
    // A removed file is counted under changedSincePreview, though its kind is kGoneSincePreview.
    EXPECT_EQ(applied.counts.changedSincePreview, 1u);
    EXPECT_EQ(Left(told, FileOutcome::Kind::kGoneSincePreview), (std::vector<std::size_t>{1}));
    EXPECT_EQ(ReadFile(folder / "c.txt"), "dog\r\n") << "the file after it is applied";
}

// The apply's progress window counts "file N of M" over the planned files alone: the monitor
// hears each planned file by its place among them, not by its place in the whole list.
TEST(RunPlan, TheApplysMonitorCountsThePlannedFilesAlone) {
    TempFolder folder;
    const std::vector<std::string> names{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
    for (const std::string& name : names) {
        // Only b.txt and d.txt hold "cat", so two of the five files are planned.
        WriteFile(folder / name, name == "b.txt" || name == "d.txt" ? "cat\r\n" : "dog\r\n");
    }
    TMemoStrings work;
    const EncodedBlocks blocks = ThreeFilesPreviewed::Blocks();
    const RunPlan plan = PlanRun(folder.Path(), names, blocks, work).plan;
    ASSERT_EQ(plan.changes.size(), 2u);
    // Records each start with its place and bare file name, and each finish with its place.
    struct Heard : RunMonitor {
        void FileStarted(std::size_t place, const std::string& path) override {
            started.emplace_back(place, NameOf(path));
        }
        void FileDone(std::size_t place, const std::string&, const FileOutcome&) override {
            done.push_back(place);
        }
        std::vector<std::pair<std::size_t, std::string>> started;
        std::vector<std::size_t> done;
    } heard;
    ApplyPlan(folder.Path(), names, plan, blocks, work, &heard);
    using Started = std::vector<std::pair<std::size_t, std::string>>;
    // Places 0 and 1 among the planned files, although the two files sit at 1 and 3 in the whole
    // list.
    EXPECT_EQ(heard.started, (Started{{0, "b.txt"}, {1, "d.txt"}}));
    EXPECT_EQ(heard.done, (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace skorvane
