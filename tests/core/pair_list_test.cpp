// A list of pairs in one run: one after another (each row over what the rows before left)
// against one pass (at each place the first row that matches there), a list against its
// rows run one by one, one pass of patterns against Perl's alternation, the rows' code
// pages, and the automaton that tells which literal rows occur.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/replace/replace_run.h"
#include "core/replace/scan.h"
#include "core/search/aho_corasick.h"
#include "core/search/in_order_matcher.h"
#include "core/text/code_page.h"
#include "support/case_names.h"
#include "support/command_output.h"
#include "support/raises.h"
#include "support/random_choice.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::CaseName;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// A test row in plain text; all options are off unless set.
struct Row {
    std::string search, replacement;  // breaks as CR LF make lines
    SearchOptions options = {};
};

// Both texts go into line lists, so a CR LF in the search makes a search block of several lines,
// and ReplaceBlocks::Of builds the row from them.
ReplaceBlocks BlocksOf(const Row& row) {
    TMemoStrings searchBox, replacementBox;
    searchBox.SetText(row.search);
    replacementBox.SetText(row.replacement);
    return ReplaceBlocks::Of(searchBox, replacementBox, row.options);
}

// Rows keep their order, which both modes depend on. In order, each row runs over the text the
// rows before it left. In one pass, the earlier row wins at a place where two rows match.
ReplaceList ListOf(const std::vector<Row>& rows, bool onePass) {
    ReplaceList list;
    for (const Row& row : rows) list.rows.push_back(BlocksOf(row));
    list.onePass = onePass;
    return list;
}

// The text after a scan with the list, every file's bytes the same.
std::string ScanList(const std::string& text, const std::vector<Row>& rows, bool onePass,
                     std::size_t* replaced = nullptr) {
    // ListBlocksFor picks the blocks that suit the working text. ScanWorkingText then edits work
    // in place and reports how many replacements it made.
    const EncodedBlocks blocks = EncodedBlocks::BytesList(ListOf(rows, onePass));
    TMemoStrings work;
    work.SetText(text);
    const ScanOutcome outcome = ScanWorkingText(work, ListBlocksFor(work, blocks), onePass);
    // The count is written only when the caller asks for it.
    if (replaced) *replaced = outcome.replaced;
    return work.Text();
}

// The outputs for the two modes are worked out by hand for the same rows and text.
struct OrderCase {
    const char* why;
    std::vector<Row> rows;
    const char* text;
    const char* inOrder;  // by hand: each row run over the text the rows before left
    const char* onePass;  // by hand: at each place the first row there, its output left alone
};

TEST(PairList, InOrderAndOnePassDifferWhereRowsMeetEachOthersText) {
    const SearchOptions all{.all = true};
    const OrderCase cases[] = {
        {"a cascade: the second row sees what the first wrote",
         {{"a", "b"}, {"b", "c"}},
         "a\r\nb\r\n",
         "c\r\nc\r\n",
         "b\r\nc\r\n"},
        {"a swap of words, each row every occurrence",
         {{"cat", "dog", all}, {"dog", "cat", all}},
         "cat dog cat",
         "cat cat cat",
         "dog cat dog"},
        {"a swap with the default, first in each line",
         {{"cat", "dog"}, {"dog", "cat"}},
         "cat dog\r\ndog cat",
         "cat dog\r\ncat dog",
         "dog cat\r\ncat dog"},
        {"overlapping searches: the leftmost wins in one pass",
         {{"bc", "X", all}, {"abc", "Y", all}},
         "abcd",
         "aXd",
         "Yd"},
        {"of two at the same byte, the first row wins in one pass",
         {{"ab", "1", all}, {"abc", "2", all}},
         "abc abc",
         "1c 1c",
         "1c 1c"},
        {"one row's output holds another's search",
         {{"x", "yy", all}, {"yy", "z", all}},
         "x yy",
         "z z",
         "yy z"},
        {"a row's search made across the edge of another's output",
         {{"a", "b", all}, {"bc", "X", all}},
         "ac bc",
         "X X",
         "bc X"},
        {"a row's output removed by a later row, in order",
         {{"ab", "", all}, {"cd", "-", all}},
         "cabd",
         "-",
         "cd"},
        {"a first-in-line row in one pass takes its first occurrence left free",
         {{"ab", "X"}, {"b", "Y"}},
         "ab b b\r\nb ab",
         "X Y b\r\nY X",
         "X Y b\r\nY X"},
        {"a block row after a one-line row",
         {{"x", "a"}, {"a\r\nb", "B"}},
         "x\r\nb\r\nc",
         "B\r\nc",
         "a\r\nb\r\nc"},
        {"regex rows, the second over the first's output",
         {{"[0-9]+", "<$0>", {.regex = true}}, {"<(\\d)", "[$1", {.regex = true}}},
         "a1 b22",
         "a[1> b[22>",
         "a<1> b<22>"},
    };
    // Each case runs twice, once in order and once in one pass.
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(CaseName(c.why));
        EXPECT_EQ(ScanList(c.text, c.rows, false), c.inOrder);
        EXPECT_EQ(ScanList(c.text, c.rows, true), c.onePass);
    }
}

// Counts add up across rows, including replacements made in text that an earlier row wrote.
TEST(PairList, CountsEveryRowsReplacementsAsRunsOneByOne) {
    std::size_t replaced = 0;
    // 2 of "a" (making "bb b"), then 3 of "b" (2 of them the first row's), then 1 "cc".
    EXPECT_EQ(
        ScanList("ab a",
                 {{"a", "b", {.all = true}}, {"b", "c", {.all = true}}, {"cc", "D", {.all = true}}},
                 false, &replaced),
        "D c");
    EXPECT_EQ(replaced, 6u);
    // In one pass, "ab a" gets a to b at offset 0, b to c at offset 1 and a to b at offset 3. That
    // makes 3 replacements, and the new b's are not scanned again.
    EXPECT_EQ(
        ScanList("ab a", {{"a", "b", {.all = true}}, {"b", "c", {.all = true}}}, true, &replaced),
        "bc b");
    EXPECT_EQ(replaced, 3u);
}

// In the first case, row 1 matches case-insensitively and takes only the first ABC of each line,
// so the lowercase abc stays. The case-sensitive row 2 then finds nothing. In the second case,
// "at" inside "cats" is not a whole word, so only the lone "at" becomes "AT".
TEST(PairList, PerRowOptionsApplyToTheirOwnRowAlone) {
    const OrderCase cases[] = {
        {"ignore case on the first row only",
         {{"abc", "x", {.ignoreCase = true}}, {"ABC", "y"}},
         "ABC abc\r\nABC",
         "x abc\r\nx",
         "x abc\r\nx"},
        {"whole words on the second row only",
         {{"cat", "dog"}, {"at", "AT", {.word = true, .all = true}}},
         "cats at\r\ncat",
         "dogs AT\r\ndog",
         "dogs AT\r\ndog"},
        {"preserve case on one row",
         {{"hello", "bye", {.ignoreCase = true, .preserveCase = true}}, {"World", "earth"}},
         "HELLO World",
         "BYE earth",
         "BYE earth"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(CaseName(c.why));
        EXPECT_EQ(ScanList(c.text, c.rows, false), c.inOrder);
        EXPECT_EQ(ScanList(c.text, c.rows, true), c.onePass);
    }
}

// Both ways of building a list throw EInvalidOperation when given no rows.
TEST(PairList, AnEmptyListIsAnError) {
    EXPECT_THROW(EncodedBlocks::BytesList({}), EInvalidOperation);
    EXPECT_THROW(EncodedBlocks::ForList({}, kAutoCodePage), EInvalidOperation);
}

// A list of one row becomes that row's own blocks rather than a list.
TEST(PairList, AListOfOneRowIsThatRowsRun) {
    const EncodedBlocks blocks = EncodedBlocks::BytesList(ListOf({{"a", "b"}}, true));
    EXPECT_FALSE(blocks.IsList());
    EXPECT_EQ(blocks.utf8.search, std::vector<std::string>{"a"});
}

// Each file in a page of its own: the rows in UTF-8 for the UTF-8 file, in the page for the
// other (the expected bytes made by iconv); a row the page cannot hold leaves its files.
TEST(PairList, EachRowIsEncodedForTheFilesPage) {
    TempFolder folder;
    // Turns UTF-8 test text into its CP1251 bytes, so the expected bytes of the legacy file are
    // made from the same words.
    const auto iconv = [](const std::string& utf8) { return *FromUtf8(utf8, "CP1251"); };
    WriteFile(folder / "utf8.txt", "мир и дом\r\n");
    WriteFile(folder / "legacy.txt", iconv("мир и дом\r\n"));
    // The one line list serves as working space for every run below.
    TMemoStrings work;
    // In order, the first row turns the first word into the second, and the second row then turns
    // both into the third word. The UTF-8 file and the CP1251 file each end with the same words in
    // their own encoding.
    RunReplace(folder.Path(), {"utf8.txt", "legacy.txt"},
               EncodedBlocks::ForList(
                   ListOf({{"мир", "дом", {.all = true}}, {"дом", "сад", {.all = true}}}, false),
                   "CP1251"),
               work);
    EXPECT_EQ(ReadFile(folder / "utf8.txt"), "сад и сад\r\n");
    EXPECT_EQ(ReadFile(folder / "legacy.txt"), iconv("сад и сад\r\n"));

    // The legacy file gets its first text again before the second run.
    WriteFile(folder / "legacy.txt", iconv("мир и дом\r\n"));
    // Row 2's replacement holds characters that CP1251 cannot encode. The whole list is therefore
    // left out for that file, even the row that could be encoded, and the file is counted once
    // under pageCannotHold.
    const RunResult result = RunReplace(
        folder.Path(), {"legacy.txt"},
        EncodedBlocks::ForList(ListOf({{"мир", "дом"}, {"дом", "日本"}}, false), "CP1251"), work);
    EXPECT_EQ(ReadFile(folder / "legacy.txt"), iconv("мир и дом\r\n"));
    EXPECT_EQ(result.counts.pageCannotHold, 1u);
}

// --- A list one after another against its rows run one by one -------------------------

using testing::Random;

// A small alphabet of a and b, with some capitals, so that rows often overlap each other and case
// matters.
std::string RandomWord(Random& random) {
    static const std::vector<std::string> words = {"a", "b", "ab", "ba", "aa", "bab", "A", "Ab"};
    return random.Of(words);
}

// A row of any kind: literal, every occurrence, any case, whole word, a block, a pattern.
Row RandomRow(Random& random) {
    // One time in five the replacement is empty, which makes the row a deletion.
    Row row{RandomWord(random), random.Below(5) == 0 ? "" : RandomWord(random)};
    // Values 6 and 7 leave a plain literal row that replaces the first occurrence in each line.
    switch (random.Below(8)) {
        case 0:
            row.options.all = true;
            break;
        case 1:
            row.options.ignoreCase = true;
            break;
        case 2:
            row.options.word = true;
            break;
        case 3:
            // The CR LF adds a second line, which makes the search a block.
            row.search += "\r\n" + RandomWord(random);
            break;
        case 4:
            row.replacement += "\r\n" + RandomWord(random);
            break;
        case 5:
            row.options.regex = true;
            row.search = random.Of(std::vector<std::string>{"a+", "b\\b", "^a", "(a|b)b", "a$"});
            row.replacement = random.Of(std::vector<std::string>{"x", "$1$1", "<$0>", "\\n"});
            // "$1$1" is kept only for the one pattern with a group, since a replacement that names
            // a group the pattern lacks is rejected.
            if (row.search != "(a|b)b" && row.replacement == "$1$1") row.replacement = "y";
            break;
        default:
            break;
    }
    return row;
}

// Up to 11 pieces, so the text may be empty, and lone LF and CR LF breaks are mixed.
std::string RandomText(Random& random) {
    static const std::vector<std::string> pieces = {"a", "b", "ab", " ", "A", "\n", "\r\n", "ba"};
    std::string text;
    const std::size_t count = random.Below(12);
    for (std::size_t i = 0; i < count; ++i) text += random.Of(pieces);
    return text;
}

// Builds the failure message, one bracket per row with its options.
std::string Describe(const std::vector<Row>& rows) {
    std::string text;
    for (const Row& row : rows) {
        text += "[" + row.search + " -> " + row.replacement + " " +
                DescribeSearchOptions(row.options) + "] ";
    }
    return text;
}

// For 600 random lists, a fixed seed making every run repeat the same rounds, the list in order
// must leave the same bytes as its rows run one after another. This must hold both with breaks
// kept and with breaks made CR LF.
TEST(PairList, InOrderMakesWhatItsRowsRunOneByOneMake) {
    TempFolder folder;
    TMemoStrings work;
    Random random(20261220);
    for (int round = 0; round < 600; ++round) {
        std::vector<Row> rows;
        const std::size_t count = 2 + random.Below(4);
        for (std::size_t i = 0; i < count; ++i) rows.push_back(RandomRow(random));
        const std::string text = RandomText(random);
        for (const BreakMode breaks : {BreakMode::kKeep, BreakMode::kCrLf}) {
            RunOptions options;
            options.breaks = breaks;
            WriteFile(folder / "one.txt", text);
            // Each row is its own run, and each run rewrites one.txt, which the next run then
            // reads.
            for (const Row& row : rows) {
                RunReplace(folder.Path(), {"one.txt"}, EncodedBlocks::Bytes(BlocksOf(row)), work,
                           nullptr, options);
            }
            WriteFile(folder / "list.txt", text);
            // list.txt gets the whole list in a single run, and the two files' bytes must match.
            RunReplace(folder.Path(), {"list.txt"}, EncodedBlocks::BytesList(ListOf(rows, false)),
                       work, nullptr, options);
            EXPECT_EQ(ReadFile(folder / "list.txt"), ReadFile(folder / "one.txt"))
                << Describe(rows) << "on \"" << text << "\" breaks "
                << (breaks == BreakMode::kKeep ? "kept" : "CR LF");
        }
    }
}

// --- One pass of patterns against Perl's alternation ------------------------------------

// Patterns that never match empty and hold no group, so that they can stand side by side
// in one alternation whose groups tell which one matched.
std::string RandomNonEmptyPattern(Random& random) {
    static const std::vector<std::string> repeatable = {"a", "b",   "[ab]",     "\\w",
                                                        " ", "\\n", "(?:a|ba)", "[^a]"};
    // Anchored pieces never get a quantifier.
    static const std::vector<std::string> anchored = {"a\\b", "\\bb", "^a", "b$", "ab"};
    // The two empty strings make half of the repeatable pieces go without a quantifier.
    static const std::vector<std::string> quantifiers = {"", "", "+", "{2}"};
    std::string pattern;
    const std::size_t count = 1 + random.Below(2);
    for (std::size_t i = 0; i < count; ++i) {
        // One piece in three is anchored.
        pattern += random.Below(3) == 0 ? random.Of(anchored)
                                        : random.Of(repeatable) + random.Of(quantifiers);
    }
    return pattern;
}

// Each row's pattern sits in its own group of one alternation. Perl's /e evaluates the choice, and
// defined($n) tells which branch matched, which gives back that row's digit. Perl tries the
// branches left to right at each place. That matches one pass taking, at each place, the first row
// that matches there.
TEST(PairList, OnePassOfPatternsMakesWhatPerlsAlternationMakes) {
    TempFolder folder;
    TMemoStrings work;
    Random random(20261221);
    const std::string path = folder / "f.txt";
    for (int round = 0; round < 200; ++round) {
        std::vector<Row> rows;
        std::string alternation, choice;
        const std::size_t count = 2 + random.Below(3);
        for (std::size_t i = 0; i < count; ++i) {
            // The digit names the row, from 0 to at most 3.
            const std::string replacement(1, static_cast<char>('0' + i));
            rows.push_back({RandomNonEmptyPattern(random), replacement, {.regex = true}});
            // For example, rows "a+" and "b" give "(a+)|(b)".
            alternation += (i ? "|" : "") + std::string("(") + rows.back().search + ")";
            // The choice grows into defined($1) ? "0" : defined($2) ? "1" : "", which gives the
            // empty text if no group matched.
            choice += "defined($" + std::to_string(i + 1) + ") ? \"" + replacement + "\" : ";
        }
        choice += "\"\"";
        std::string text = RandomText(random);
        // Each CR becomes a space, so the file holds only LF breaks.
        for (char& c : text) c = c == '\r' ? ' ' : c;  // Perl reads LF files
        // A file's last line keeps its break whatever replaces it, where Perl's would go.
        while (!text.empty() && text.back() == '\n') text.pop_back();
        WriteFile(path, text);
        ::setenv("PATTERN", alternation.c_str(), 1);
        // -0777 reads the whole file as one string, (?m) makes ^ and $ match at lines, and /g
        // replaces every match.
        const std::string perl = testing::CommandOutput("perl -0777 -pe 's/(?m)$ENV{PATTERN}/" +
                                                        choice + "/ge' " + path);
        // Breaks are kept so that the LF file is not rewritten with CR LF.
        RunOptions options;
        options.breaks = BreakMode::kKeep;
        RunReplace(folder.Path(), {"f.txt"},
                   EncodedBlocks::ForList(ListOf(rows, true), kAutoCodePage), work, nullptr,
                   options);
        EXPECT_EQ(ReadFile(path), perl) << alternation << " on \"" << text << "\"";
    }
}

// --- The automaton and the composition of changes ---------------------------------------

TEST(AhoCorasick, FindsEveryKeyThatOccursAndNoOther) {
    // The keys include an empty key, which is never found, and "he" twice, both of which must be
    // marked. "xyz" does not occur in "xy z" but does occur in "hxyzs".
    const std::vector<std::string> keys = {"he", "she", "his", "hers", "", "s", "he", "xyz"};
    const AhoCorasick automaton(keys);
    const char* texts[] = {"ushers", "", "hi", "xy z", "sheher", "ahishe", "hxyzs"};
    for (const char* text : texts) {
        // One flag per key, all starting at zero.
        std::vector<char> found(keys.size(), 0);
        automaton.MarkFound(text, found);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            // The expected flags come from std::string::find on the whole text, with empty keys
            // counted as absent.
            const bool expected =
                !keys[k].empty() && std::string(text).find(keys[k]) != std::string::npos;
            EXPECT_EQ(found[k] != 0, expected) << "\"" << keys[k] << "\" in \"" << text << "\"";
        }
    }
}

TEST(AhoCorasick, SearchesEachRangeOnItsOwn) {
    const AhoCorasick automaton({"bc", "cd"});
    std::vector<char> found(2, 0);
    // The two ranges are searched apart, so a key that crosses their border is not found.
    automaton.MarkFound("abcd", {{0, 2}, {2, 4}}, found);  // "ab" and "cd": "bc" spans both
    EXPECT_EQ(found, (std::vector<char>{0, 1}));
}

// ComposeEdits takes edits on the original text and later edits on the text between. It must
// return edits on the original that give the same final text, in order and with no overlap. In the
// "apart" case, "abcdef" becomes "aXYcdef". The later edit at 4 to 5 there replaces d, which sits
// at 3 to 4 in the original because the earlier edit grew the text by one byte.
TEST(ComposeEdits, ChangesOfTheTextBetweenBecomeChangesOfTheFirst) {
    struct Case {
        const char* why;
        std::string original;
        std::vector<TextEdit> earlier, later;
    };
    const Case cases[] = {
        {"apart", "abcdef", {{1, 2, "XY"}}, {{4, 5, "Z"}}},
        {"later inside earlier's output", "abcdef", {{1, 2, "XYZ"}}, {{2, 3, ""}}},
        {"later spans two earlier", "abcdef", {{1, 2, "X"}, {3, 4, "Y"}}, {{1, 4, "-"}}},
        {"touching at the edge", "abcdef", {{1, 3, "X"}}, {{2, 2, "+"}}},
        {"earlier deletion, later insertion there", "abcdef", {{2, 4, ""}}, {{2, 2, "Q"}}},
        {"later before every earlier", "abcdef", {{4, 6, "W"}}, {{0, 1, "V"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CaseName(c.why));
        // The later edits' offsets refer to this text, not to the original.
        const std::string between = WithEdits(c.original, c.earlier);
        const std::string expected = WithEdits(between, c.later);
        const std::vector<TextEdit> composed = ComposeEdits(c.earlier, between, c.later);
        EXPECT_EQ(WithEdits(c.original, composed), expected);
        // Each composed edit must end at or before the next one begins.
        for (std::size_t k = 1; k < composed.size(); ++k) {
            EXPECT_LE(composed[k - 1].end, composed[k].begin);
        }
    }
}

}  // namespace
}  // namespace skorvane
