#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "core/replace/replace_run.h"
#include "core/text/code_page.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Records what a preview tells of each file.
class PreviewNotes : public RunObserver {
  public:
    void WouldChange(std::size_t, const std::string& path, std::string_view before,
                     std::string_view after) override {
        texts[path] = {std::string(before), std::string(after)};
    }
    void Unreadable(std::size_t, const std::string& path, const std::string& message) override {
        unreadable[path] = message;
    }
    std::map<std::string, std::pair<std::string, std::string>> texts;
    std::map<std::string, std::string> unreadable;
};

struct Corpus {
    const char* why;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<std::string> names;                          // as listed
    const char* search;
    const char* replacement;
};

std::map<std::string, std::string> Contents(const TempFolder& folder,
                                            const std::vector<std::string>& names) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : names) {
        if (testing::Exists(folder / name)) contents[name] = ReadFile(folder / name);
    }
    return contents;
}

TEST(RunPlan, ThePreviewPlansExactlyWhatTheRunThenWrites) {
    const std::string koi8 = "\xF0\xD2\xC9\xD7\xC5\xD4 cat\n";  // "Привет" in KOI8-R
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
        const EncodedBlocks blocks =
            EncodedBlocks::For(ReplaceBlocks::Of(searchBox, replacementBox), "KOI8-R");
        const std::map<std::string, std::string> before = Contents(folder, c.names);
        RunPlan plan;
        RunOptions options;
        options.preview = &plan;
        options.previewTexts = true;
        PreviewNotes notes;
        const RunResult preview = RunReplace(folder.Path(), c.names, blocks, work, &notes, options);
        EXPECT_EQ(Contents(folder, c.names), before) << "a preview writes nothing";
        // The plain run on a copy of the files, for what it writes and counts.
        TempFolder copy;
        for (const auto& [name, bytes] : c.files) WriteFile(copy / name, bytes);
        std::vector<std::string> runNames;
        for (const std::string& name : c.names) {
            if (name != "missing.txt") runNames.push_back(name);  // a run stops there
        }
        const RunResult run = RunReplace(copy.Path(), runNames, blocks, work);
        EXPECT_EQ(preview.counts.changed, run.counts.changed);
        EXPECT_EQ(preview.counts.replaced, run.counts.replaced);
        EXPECT_EQ(preview.counts.skipped, run.counts.skipped);
        // What the preview showed of each file is what the run wrote.
        for (const auto& [path, texts] : notes.texts) {
            const std::string name = path.substr(folder.Path().size() + 1);
            EXPECT_EQ(texts.first, before.at(name)) << name;
            EXPECT_EQ(texts.second, ReadFile(copy / name)) << name;
        }
        // And its apply writes the same bytes as the run.
        const RunResult applied = ApplyPlan(folder.Path(), c.names, plan, blocks, work);
        EXPECT_EQ(applied.counts.changed, plan.changes.size());
        for (const std::string& name : runNames) {
            EXPECT_EQ(ReadFile(folder / name), ReadFile(copy / name)) << name;
        }
        if (std::string(c.why).starts_with("NUL")) {
            EXPECT_EQ(preview.counts.unreadable, 1u);
            EXPECT_EQ(notes.unreadable.at(folder / "missing.txt"),
                      "Cannot open file " + folder / "missing.txt");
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
    ThreeFilesPreviewed() : blocks(Blocks()) {
        for (const std::string& name : names) WriteFile(folder / name, "cat\n");
        RunOptions options;
        options.preview = &plan;
        RunReplace(folder.Path(), names, blocks, work, nullptr, options);
    }
    static EncodedBlocks Blocks() {
        TMemoStrings searchBox, replacementBox;
        searchBox.SetText("cat");
        replacementBox.SetText("dog");
        return EncodedBlocks::Bytes(ReplaceBlocks::Of(searchBox, replacementBox));
    }
};

TEST(RunPlan, AFileChangedSinceThePreviewIsLeftAndTold) {
    ThreeFilesPreviewed previewed;
    ASSERT_EQ(previewed.plan.changes.size(), 3u);
    auto& [folder, work, blocks, names, plan] = previewed;
    WriteFile(folder / "b.txt", "cat, said another program\n");
    ::chmod((folder / "c.txt").c_str(), 0600);  // its change time moves: no longer as read
    struct Told : RunObserver {
        void FileDone(std::size_t index, const std::string&, const FileOutcome& file) override {
            if (file.kind == FileOutcome::Kind::kChangedSincePreview) left.push_back(index);
        }
        std::vector<std::size_t> left;
    } told;
    const RunResult applied = ApplyPlan(folder.Path(), names, plan, blocks, work, &told);
    EXPECT_EQ(applied.counts.changed, 1u);
    EXPECT_EQ(applied.counts.changedSincePreview, 2u);
    EXPECT_EQ(told.left, (std::vector<std::size_t>{1, 2})) << "their places in the whole list";
    EXPECT_EQ(ReadFile(folder / "a.txt"), "dog\r\n");
    EXPECT_EQ(ReadFile(folder / "b.txt"), "cat, said another program\n");
    EXPECT_EQ(ReadFile(folder / "c.txt"), "cat\n");
}

TEST(RunPlan, AFileRemovedSinceThePreviewIsLeftAndToldAndTheRestApplied) {
    ThreeFilesPreviewed previewed;
    ASSERT_EQ(previewed.plan.changes.size(), 3u);
    auto& [folder, work, blocks, names, plan] = previewed;
    ::unlink((folder / "b.txt").c_str());
    struct Told : RunObserver {
        void FileDone(std::size_t index, const std::string&, const FileOutcome& file) override {
            if (file.kind == FileOutcome::Kind::kGoneSincePreview) gone.push_back(index);
        }
        std::vector<std::size_t> gone;
    } told;
    const RunResult applied = ApplyPlan(folder.Path(), names, plan, blocks, work, &told);
    EXPECT_EQ(applied.counts.changed, 2u);
    EXPECT_EQ(applied.counts.changedSincePreview, 1u);
    EXPECT_EQ(told.gone, (std::vector<std::size_t>{1}));
    EXPECT_EQ(ReadFile(folder / "c.txt"), "dog\r\n") << "the file after it is applied";
}

}  // namespace
}  // namespace skorvane
