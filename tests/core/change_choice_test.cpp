// The choice of a preview's changes: the apply writes exactly the changes kept, each as the
// preview found it in the text as read, and leaves a file with none kept untouched.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "core/replace/file_changes.h"
#include "core/replace/replace_run.h"
#include "core/text/code_page.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Builds the search and replacement from text boxes with the given options, then encodes them with
// the automatic code page.
EncodedBlocks BlocksOf(const std::string& search, const std::string& replacement,
                       const SearchOptions& options = {}) {
    TMemoStrings searchBox, replacementBox;
    searchBox.SetText(search);
    replacementBox.SetText(replacement);
    return EncodedBlocks::For(ReplaceBlocks::Of(searchBox, replacementBox, options), kAutoCodePage);
}

// The text with the kept changes spliced in, by hand.
std::string WithKept(const FileChanges& file, const std::vector<bool>& kept) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t n = 0; n < file.changes.size(); ++n) {
        if (!kept[n]) continue;
        const FoundChange& change = file.changes[n];
        // Copies the text from the end of the last kept change up to this change's start, then the
        // replacement. A change that is skipped stays inside that copied span. The changes must be
        // in order and must not overlap. For example, "cat cat" with changes [0,3) and [4,7),
        // keeping only the second, gives "cat dog".
        out.append(file.text, at, change.begin - at);
        out += change.with;
        at = change.end;
    }
    return out + file.text.substr(at);
}

class ChangeChoice : public ::testing::Test {
  protected:
    // Previews `names`, keeps in each planned file the changes `keep` says, applies.
    template <typename Keep>
    AppliedPlan PreviewAndApply(const std::vector<std::string>& names, const EncodedBlocks& blocks,
                                Keep keep) {
        // Plans the run over `names`, lets `keep` set the mask of kept changes for each planned
        // file, then applies the plan.
        RunPlan plan = PlanRun(folder.Path(), names, blocks, work).plan;
        for (PlannedFile& file : plan.changes) file.kept = keep(file);
        return ApplyPlan(folder.Path(), names, plan, blocks, work);
    }
    // `work` is scratch memory shared by the planning and applying steps.
    TempFolder folder;
    TMemoStrings work;
};

struct Search {
    const char* name;
    std::string search, replacement;
    SearchOptions options;
};

// Random texts of words separated by spaces or CRLFs, each with a random mask of kept changes. The
// applied file must equal the hand-spliced text, or the text as written when nothing is kept. The
// count of replacements must equal the count of changes kept.
TEST_F(ChangeChoice, TheApplyWritesTheKeptChangesAndNoOthers) {
    const Search searches[] = {
        {"first in each line", "cat", "dog", {}},
        {"every occurrence", "ca", "C", {.all = true}},
        {"blocks of lines", "cat\r\nx", "B", {}},
        {"a pattern with a group", "(c)a(t)?", "$1_${2}_", {.regex = true}},
        {"a pattern at word edges", R"(\bca)", "K", {.regex = true}},
        {"a pattern over line breaks", R"(t\nx)", "T", {.regex = true}},
        {"any case", "cat", "кот", {.ignoreCase = true, .all = true}},
    };
    const char* words[] = {"cat", "ca", "Cat", "x", "tcat", "a"};
    std::mt19937 random(17);
    for (const Search& s : searches) {
        for (int round = 0; round < 25; ++round) {
            std::string text;
            // Four to thirty-three words.
            const int length = 4 + static_cast<int>(random() % 30);
            for (int w = 0; w < length; ++w) {
                text += words[random() % std::size(words)];
                text += random() % 3 == 0 ? "\r\n" : " ";
            }
            WriteFile(folder / "f.txt", text);
            const EncodedBlocks blocks = BlocksOf(s.search, s.replacement, s.options);
            // These are the changes as the preview finds them. Rounds in which it finds nothing
            // are skipped.
            const std::optional<FileChanges> found =
                ChangesOf(folder.Path(), "f.txt", blocks, BreakMode::kCrLf, work);
            if (!found) continue;
            // The text uses only CRLF breaks, so reading it with CRLF conversion must give it back
            // unchanged.
            ASSERT_EQ(found->text, text) << s.name;
            std::vector<bool> kept(found->changes.size());
            for (std::size_t n = 0; n < kept.size(); ++n) kept[n] = random() % 2 == 0;
            const std::string expected = WithKept(*found, kept);
            const AppliedPlan applied =
                PreviewAndApply({"f.txt"}, blocks, [&](const PlannedFile&) { return kept; });
            const std::size_t keptCount = std::count(kept.begin(), kept.end(), true);
            // With nothing kept, the file keeps the exact bytes it was written with.
            EXPECT_EQ(ReadFile(folder / "f.txt"), keptCount ? expected : text)
                << s.name << " round " << round;
            EXPECT_EQ(applied.result.counts.replaced, keptCount) << s.name;
        }
    }
}

struct Context {
    const char* name;
    std::string file, pattern, replacement;
    std::vector<bool> kept;
    std::string makes;  // by hand: what a match taken out of its context would not give
};

// Each match here depends on text outside itself. Keeping only the later match must apply it as
// found in the whole text, not as found in what is left after the earlier match is skipped. For
// example, "x*" on "ab" matches empty at 0, 1 and 2; keeping the first and the third gives "-ab-".
TEST_F(ChangeChoice, AKeptMatchKeepsTheContextItWasFoundIn) {
    const Context cases[] = {
        {"look-behind", "xaxa", "(?<=x)a", "b", {false, true}, "xaxb"},
        {"look-ahead", "aaa", "a(?=a)", "b", {false, true}, "aba"},
        {"word edge", "a a", R"(\ba)", "b", {false, true}, "a b"},
        {"line start", "a\r\na", "^a", "b", {false, true}, "a\r\nb"},
        {"back-reference", "aa bb", R"((\w)\1)", "<$1>", {false, true}, "aa <b>"},
        {"empty matches", "ab", "x*", "-", {true, false, true}, "-ab-"},
    };
    for (const Context& c : cases) {
        WriteFile(folder / "f.txt", c.file);
        PreviewAndApply({"f.txt"}, BlocksOf(c.pattern, c.replacement, {.regex = true}),
                        [&](const PlannedFile& file) {
                            // The preview must find exactly as many matches as the case's mask has
                            // entries.
                            EXPECT_EQ(file.replaced, c.kept.size()) << c.name;
                            return c.kept;
                        });
        EXPECT_EQ(ReadFile(folder / "f.txt"), c.makes) << c.name;
    }
}

// The unchanged inode and nanosecond modification time show that a.txt was not rewritten at all,
// not merely rewritten with the same bytes.
TEST_F(ChangeChoice, AFileWithNoneKeptIsNotTouchedAndTheOthersAre) {
    WriteFile(folder / "a.txt", "cat\n");
    WriteFile(folder / "b.txt", "cat\n");
    struct stat before {};
    ASSERT_EQ(::stat((folder / "a.txt").c_str(), &before), 0);
    const AppliedPlan applied =
        PreviewAndApply({"a.txt", "b.txt"}, BlocksOf("cat", "dog"),
                        [](const PlannedFile& file) { return std::vector<bool>{file.index == 1}; });
    struct stat after {};
    ASSERT_EQ(::stat((folder / "a.txt").c_str(), &after), 0);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "cat\n");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(ReadFile(folder / "b.txt"), "dog\r\n");
    EXPECT_EQ(applied.result.counts.changed, 1u);
}

// An empty mask still writes a.txt, which has no match, so its LF becomes CRLF. Marking b.txt as
// dropped leaves its LF and counts no file as changed.
TEST_F(ChangeChoice, AFileDroppedWholeKeepsItsLineBreaks) {
    WriteFile(folder / "a.txt", "x\n");  // no match: its breaks alone would change
    WriteFile(folder / "b.txt", "y\n");
    PreviewAndApply({"a.txt"}, BlocksOf("cat", "dog"),
                    [](const PlannedFile&) { return std::vector<bool>{}; });
    EXPECT_EQ(ReadFile(folder / "a.txt"), "x\r\n");
    RunPlan plan = PlanRun(folder.Path(), {"b.txt"}, BlocksOf("cat", "dog"), work).plan;
    ASSERT_EQ(plan.changes.size(), 1u);
    plan.changes[0].dropped = true;
    const AppliedPlan none =
        ApplyPlan(folder.Path(), {"b.txt"}, plan, BlocksOf("cat", "dog"), work);
    EXPECT_EQ(ReadFile(folder / "b.txt"), "y\n");
    EXPECT_EQ(none.result.counts.changed, 0u);
}

// a.txt is changed after the preview, so it is left exactly as it now is, whatever its mask says,
// and reported in `left` under its index 0. b.txt, unchanged since the preview, is still applied.
TEST_F(ChangeChoice, AFileChangedSinceThePreviewIsLeftWhateverWasKept) {
    WriteFile(folder / "a.txt", "cat cat\n");
    WriteFile(folder / "b.txt", "cat\n");
    const EncodedBlocks blocks = BlocksOf("cat", "dog", {.all = true});
    RunPlan plan = PlanRun(folder.Path(), {"a.txt", "b.txt"}, blocks, work).plan;
    ASSERT_EQ(plan.changes.size(), 2u);
    plan.changes[0].kept = {false, true};
    WriteFile(folder / "a.txt", "cat cat cat\n");
    const AppliedPlan applied = ApplyPlan(folder.Path(), {"a.txt", "b.txt"}, plan, blocks, work);
    EXPECT_EQ(ReadFile(folder / "a.txt"), "cat cat cat\n");
    EXPECT_EQ(ReadFile(folder / "b.txt"), "dog\r\n");
    ASSERT_EQ(applied.left.size(), 1u);
    EXPECT_EQ(applied.left[0].index, 0u);
}

// The offsets are in the text with CRLF breaks: "cat dog\r\n" is nine bytes, so the second line's
// "cat" spans 9 to 12. Keeping only that change leaves the first line as it was.
TEST_F(ChangeChoice, AListInOrderIsChosenByTheChangesItsRowsMakeTogether) {
    // cat→dog, then dog→bird, the first occurrence in each line: each line's "cat" becomes
    // "bird", one change a line, whatever the rows' replacements were.
    WriteFile(folder / "f.txt", "cat dog\ncat\n");
    ReplaceList list;
    list.rows.push_back(BlocksOf("cat", "dog").utf8);
    list.rows.push_back(BlocksOf("dog", "bird").utf8);
    const EncodedBlocks blocks = EncodedBlocks::ForList(list, kAutoCodePage);
    const std::optional<FileChanges> found =
        ChangesOf(folder.Path(), "f.txt", blocks, BreakMode::kCrLf, work);
    ASSERT_TRUE(found);
    const std::vector<FoundChange> expected = {{0, 3, "bird"}, {9, 12, "bird"}};
    EXPECT_EQ(found->changes, expected);
    PreviewAndApply({"f.txt"}, blocks, [&](const PlannedFile& file) {
        EXPECT_EQ(file.replaced, found->changes.size());
        return std::vector<bool>{false, true};
    });
    EXPECT_EQ(ReadFile(folder / "f.txt"), "cat dog\r\nbird\r\n");
}

struct View {
    const char* name;
    std::string text;
    FoundChange change;
    std::size_t line;
    std::string lead, tail;
    bool leadCut, tailCut;
};

// Lead and tail are the parts of the change's line before and after it, at most 60 bytes each, and
// a cut flag is set when more of the line lies beyond. In the Cyrillic case, the 60 bytes before
// offset 62 would begin inside the two-byte "ж", so the lead is only the 59 x's and is marked cut.
TEST(ChangeViews, AChangeIsShownInItsLines) {
    const std::string longLine = std::string(70, 'x') + "cat" + std::string(70, 'y');
    const std::string cyrillic = "xж" + std::string(59, 'x') + "cat";
    const View cases[] = {
        {"first line", "a cat b\r\nz", {2, 5, "dog"}, 1, "a ", " b", false, false},
        {"third line", "a\r\nb\r\nxcatx", {7, 10, "dog"}, 3, "x", "x", false, false},
        {"at a line's start", "a\r\ncat", {3, 6, ""}, 2, "", "", false, false},
        {"over a break", "a cat\r\nx b", {2, 8, "T"}, 1, "a ", " b", false, false},
        {"taking a line with its break", "a\r\ncat\r\nb", {3, 8, ""}, 2, "", "", false, false},
        {"a long line",
         longLine,
         {70, 73, "dog"},
         1,
         std::string(60, 'x'),
         std::string(60, 'y'),
         true,
         true},
        {"cut past a character", cyrillic, {62, 65, "d"}, 1, std::string(59, 'x'), "", true, false},
        {"a line that ends just in reach",
         "cat" + std::string(60, 'y') + "\r\nz",
         {0, 3, "dog"},
         1,
         "",
         std::string(60, 'y'),
         false,
         false},
        {"a line that ends just past it",
         "cat" + std::string(61, 'y') + "\r\nz",
         {0, 3, "dog"},
         1,
         "",
         std::string(60, 'y'),
         false,
         true},
    };
    for (const View& c : cases) {
        // A file with the given text and its one change, with the first member left empty.
        const FileChanges file{{}, c.text, {c.change}};
        const ChangeViews views(file, 60);
        const ChangeView view = views[0];
        EXPECT_EQ(view.line, c.line) << c.name;
        EXPECT_EQ(view.lead, c.lead) << c.name;
        EXPECT_EQ(view.taken, c.text.substr(c.change.begin, c.change.end - c.change.begin))
            << c.name;
        EXPECT_EQ(view.put, c.change.with) << c.name;
        EXPECT_EQ(view.tail, c.tail) << c.name;
        EXPECT_EQ(view.leadCut, c.leadCut) << c.name;
        EXPECT_EQ(view.tailCut, c.tailCut) << c.name;
    }
}

// 400,000 changes in one line of 40 MB, each asked for its view. Not timed: views that
// looked for the end of the line past what they show would take minutes, past the suite's
// limit.
TEST(ChangeViews, TheViewsOfALongLineStayLinear) {
    // 400,000 blocks of 96 x's followed by "cat ", making one line of 40 MB with no break. Each
    // change covers one "cat".
    FileChanges file;
    for (std::size_t i = 0; i < 400000; ++i) {
        file.text += std::string(96, 'x');
        file.changes.push_back({file.text.size(), file.text.size() + 3, "dog"});
        file.text += "cat ";
    }
    const ChangeViews views(file, 60);
    std::size_t cut = 0;
    for (std::size_t n = 0; n < views.size(); ++n) cut += views[n].tailCut ? 1 : 0;
    // Each tail but the last is " " followed by the next block's first 59 x's, with more of the
    // line beyond, so it is cut. The last tail is " " alone, because the text ends there.
    EXPECT_EQ(cut, 399999u) << "all but the last";
    EXPECT_EQ(views[views.size() - 1].tail, " ");
    EXPECT_EQ(views[0].tail, " " + std::string(59, 'x'));
}

}  // namespace
}  // namespace skorvane
