// The search by pattern, in any case and by whole words, on files: the bytes a run writes,
// the errors it stops with, and a stop during a long scan.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/replace/replace_run.h"
#include "core/replace/scan.h"
#include "core/text/code_page.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// kRegex turns on only the regex flag and leaves every other SearchOptions field at its default,
// so the cases that pass it match by pattern, with case counting and no whole-word rule.
const SearchOptions kRegex{.regex = true};

// The blocks as the batch makes them of the two texts (breaks as typed: CR LF).
EncodedBlocks BlocksOf(const std::string& search, const std::string& replacement,
                       const SearchOptions& options, const std::string& page = kAutoCodePage) {
    // The texts go through memo boxes and ReplaceBlocks::Of, as typed text does in the batch, so
    // the option checks run here. PatternErrors relies on BlocksOf throwing EInvalidOperation
    // before any file is touched.
    TMemoStrings searchBox, replacementBox;
    searchBox.SetText(search);
    replacementBox.SetText(replacement);
    return EncodedBlocks::For(ReplaceBlocks::Of(searchBox, replacementBox, options), page);
}

// Each Replaced call rewrites the same f.txt in one temporary folder and reuses the same working
// text, so the cases in a loop run one after another and never at once.
class PatternRun : public ::testing::Test {
  protected:
    // The bytes the run leaves in a file that held `bytes`.
    std::string Replaced(const std::string& bytes, const std::string& search,
                         const std::string& replacement, const SearchOptions& options,
                         BreakMode mode = BreakMode::kKeep) {
        // f.txt is written again on each call, so every case starts from its own bytes and not
        // from the result of the case before it.
        WriteFile(folder / "f.txt", bytes);
        RunOptions run;
        run.breaks = mode;
        // A null monitor means no stop is ever asked for, so the run always goes through the
        // single file.
        RunReplace(folder.Path(), {"f.txt"}, BlocksOf(search, replacement, options), work, nullptr,
                   run);
        return ReadFile(folder / "f.txt");
    }
    TempFolder folder;
    TMemoStrings work;
};

// name labels a failing case, file holds the bytes before the run, and makes holds the bytes
// expected after it.
struct Case {
    const char* name;
    std::string file, pattern, replacement, makes;
};

// Worked example of the first case: on "foo=1, bar=2", (\w+)=(\d) first takes $1 = foo and $2 = 1,
// so "$2:$1" gives "1:foo". The next match gives "2:bar", and the ", " between them is kept. In
// "$$ $& $0", the template "[$$$&$0]" on the match "1" gives "[" "$" "1" "1" "]". In "s///g",
// "xab" with x* matches "x" and then the empty spots after x, a and b, which gives "--a-b-".
TEST_F(PatternRun, PatternsAndTemplatesMakeTheseBytes) {
    const Case cases[] = {
        {"numbered groups", "foo=1, bar=2", R"((\w+)=(\d))", "$2:$1", "1:foo, 2:bar"},
        {"named groups and ${N}", "foo=1", R"((?<k>\w+)=(?<v>\d))", "${v}${1}", "1foo"},
        {"$$ $& $0", "a1", R"(\d)", "[$$$&$0]", "a[$11]"},
        {"a group that took no part is empty", "ab", "(x)?b", "<$1>", "a<>"},
        {"^ at every line's start", "a\nb\nc", "^", "> ", "> a\n> b\n> c"},
        {"$ at every line's end", "a\r\nb\nc", "$", ";", "a;\r\nb;\nc;"},
        {"\\n over CR LF", "a\r\nb\r\nc", R"(a\nb)", "X", "X\r\nc"},
        {"\\n over LF", "a\nb\nc", R"(a\nb)", "X", "X\nc"},
        {"\\n over mixed breaks takes the right one out", "a\nb\r\nc\rd", R"(b\nc)", "X",
         "a\nX\rd"},
        {"\\n in a class and \\s take a break as one character", "a \n b", R"([\s]+)", "_", "a_b"},
        {"[^x] takes a break as one character", "a\r\nb", "a[^x]b", "X", "X"},
        {"an escaped backslash before n is no break", "a\\nb", R"(a\\nb)", "X", "X"},
        {". takes no break", "a\nb", "a.b", "X", "a\nb"},
        {"(?s) lets . take one", "a\nb", "(?s)a.b", "X", "X"},
        {"a group holding a break gives it back with its bytes", "a\r\nb", R"((a\nb))", "$1$1",
         "a\r\nba\r\nb"},
        {"a file that ended with a break still does", "a\n", R"(\n)", "X", "aX\n"},
        {"$ at the end after the last break too, as Perl's", "a\n", "$", ";", "a;\n;\n"},
        {"look-behind sees the text before", "ab cb", "(?<=a)b", "X", "aX cb"},
        {"a back-reference", "aabcc", R"((\w)\1)", "<$1>", "<a>b<c>"},
        {"\\u \\U \\E", "hello world", R"((\w+) (\w+))", R"(\u$1 \U$2\E!)", "Hello WORLD!"},
        {"\\L in Cyrillic", "ПРИВЕТ", R"(\w+)", R"(\L$0)", "привет"},
        {"\\u\\L", "ЁЛКА", R"(\w+)", R"(\u\L$0)", "Ёлка"},
        {"\\l", "ABC", "ABC", R"(\l$0)", "aBC"},
        {"\\t \\\\ \\$", "a,b", ",", R"(\t\\\$)", "a\t\\$b"},
        {"another backslash stands for itself", "a,b", ",", R"(\q)", "a\\qb"},
        {"empty matches as Perl's s///g", "xab", "x*", "-", "--a-b-"},
        {"lazy empty matches", "aa", "a*?", "-", "-----"},
        {"what a replacement brings in is not searched", "aa", "a", "aa", "aaaa"},
        {"Unicode properties", "aБcD", R"(\p{Lu})", "_", "a_c_"},
        {"a stray byte in a UTF-8 file stops a match",
         "ёёёёё a\xff"
         "b ab",
         "a.", "X",
         "ёёёёё a\xff"
         "b X"},
        {"a template of two lines", "a-b", "-", "1\r\n2", "a1\n2b"},
        {"an empty pattern finds nothing", "ab", "", "X", "ab"},
    };
    // The name streamed into each expectation tells which row failed, since all the rows share one
    // test.
    for (const Case& c : cases) {
        EXPECT_EQ(Replaced(c.file, c.pattern, c.replacement, kRegex), c.makes) << c.name;
    }
}

// A \n in the template writes the break the run writes. With kKeep it is the file's own LF, CR LF
// or lone CR, and LF where the file has none. With kCrLf, every break in the file, new or old,
// becomes CR LF.
TEST_F(PatternRun, ALineBreakInTheTemplateTakesTheBreaksTheRunWrites) {
    const struct {
        const char* name;
        std::string file;
        BreakMode mode;
        std::string makes;
    } cases[] = {
        {"keep: an LF file's own", "x\na b\n", BreakMode::kKeep, "x\na\nb\n"},
        {"keep: a CR LF file's own", "a b\r\n", BreakMode::kKeep, "a\r\nb\r\n"},
        {"keep: a lone CR line's own", "x\ra b\r", BreakMode::kKeep, "x\ra\rb\r"},
        {"keep: LF where the file has none", "a b", BreakMode::kKeep, "a\nb"},
        {"CR LF: every break", "a b\nc\n", BreakMode::kCrLf, "a\r\nb\r\nc\r\n"},
    };
    for (const auto& c : cases) {
        // Only the blank is searched for, so in "a b" the blank becomes the break the row expects
        // and the rest stays.
        EXPECT_EQ(Replaced(c.file, " ", R"(\n)", kRegex, c.mode), c.makes) << c.name;
    }
}

TEST_F(PatternRun, IgnoreCaseAndWholeWordInUtf8) {
    // Each options set turns on only the flags it names. Without .all, only the first match in
    // each line is replaced, as the first two rows show ("пёс и КОТ\nпёс" against "пёс и
    // пёс\nпёс").
    const SearchOptions ignoreCase{.ignoreCase = true}, word{.word = true},
        both{.ignoreCase = true, .word = true}, every{.ignoreCase = true, .all = true},
        regexWord{.regex = true, .word = true}, regexCase{.regex = true, .ignoreCase = true};
    const struct {
        const char* name;
        SearchOptions options;
        std::string file, search, makes;
    } cases[] = {
        {"any case, the first in each line", ignoreCase, "Кот и КОТ\nкОт", "кот", "пёс и КОТ\nпёс"},
        {"ё and Ё", ignoreCase, "ЁЛКА", "ёлка", "пёс"},
        {"Latin", ignoreCase, "The CAT", "cat", "The пёс"},
        {"every one in a line", every, "Кот и КОТ\nкОт", "кот", "пёс и пёс\nпёс"},
        {"no word inside a longer one", word, "котлета кот", "кот", "котлета пёс"},
        {"digits and _ are of a word", word, "кот1 кот_ _кот кот.", "кот", "кот1 кот_ _кот пёс."},
        {"a whole word in any case", both, "Ёжик ЁЖ ёж", "ёж", "Ёжик пёс ёж"},
        {"none", both, "котлета", "кот", "котлета"},
        {"a pattern's whole words", regexWord, "кот котлета кит", "к.т", "пёс котлета пёс"},
        {"a pattern's whole words, its own alternatives", regexWord, "ab a", "a|ab", "пёс пёс"},
        {"a pattern in any case", regexCase, "ПРИВЕТ Привет", "привет", "пёс пёс"},
        {"a pattern in extended mode with a comment, as whole words", regexWord, "ab abc",
         "(?x) ab # the word", "пёс abc"},
    };
    // Worked example for "digits and _ are of a word": in "кот1 кот_ _кот кот.", the first three
    // have a digit or underscore beside them, so only the "кот" before the dot becomes "пёс". In
    // "its own alternatives", whole word applies to the alternation as a whole, so "ab" is taken
    // even though "a" is tried first.
    for (const auto& c : cases) {
        EXPECT_EQ(Replaced(c.file, c.search, "пёс", c.options), c.makes) << c.name;
    }
}

TEST_F(PatternRun, EveryOccurrenceInALineWithoutOtherOptionsIsOfTheBytesAsTyped) {
    // With .all alone the search is by bytes: "Ab" differs in case and stays, while the "ab"
    // inside "xab" is replaced. In the second call the CR LF in the replacement is written as LF,
    // and the "ab" it forms is not searched again.
    const SearchOptions every{.all = true};
    EXPECT_EQ(Replaced("ab ab Ab\nxab", "ab", "X", every), "X X Ab\nxX");
    EXPECT_EQ(Replaced("abab", "ab", "a\r\nb", every), "a\nba\nb") << "none read again";
}

// The expected texts by hand, as VS Code's Preserve Case defines them.
TEST_F(PatternRun, PreserveCaseGivesTheReplacementTheCaseOfWhatItReplaces) {
    // Worked examples: "Foo-BAR" matched by "foo-bar" splits alike at "-", so "baz-qux" becomes
    // "Baz-QUX". "bazqux" has no "-", so it takes the case of the whole match "Foo-Bar", which
    // gives "Bazqux". With a pattern, "new_$1" over "OLD" is all upper, so it gives "NEW_OLD".
    const SearchOptions every{.ignoreCase = true, .all = true, .preserveCase = true},
        first{.ignoreCase = true, .preserveCase = true},
        regex{.regex = true, .ignoreCase = true, .preserveCase = true};
    const struct {
        const char* name;
        SearchOptions options;
        std::string file, search, replacement, makes;
    } cases[] = {
        {"lower, first upper, upper, first lower", every, "foo Foo FOO fOO", "foo", "bar",
         "bar Bar BAR bar"},
        {"Cyrillic", every, "кот Кот КОТ", "кот", "пёс", "пёс Пёс ПЁС"},
        {"the first in each line", first, "Кот кот\nКОТ", "кот", "пёс", "Пёс кот\nПЁС"},
        {"parts split alike by -", every, "Foo-BAR", "foo-bar", "baz-qux", "Baz-QUX"},
        {"parts split alike by _", every, "FOO_bar", "foo_bar", "new_name", "NEW_name"},
        {"parts not alike: the whole", every, "Foo-Bar", "foo-bar", "bazqux", "Bazqux"},
        {"a first letter in lower case keeps the rest as typed", every, "aB", "ab", "xY", "xY"},
        {"a pattern's replacement made of its groups", regex, "OLD old", "(\\w+)", "new_$1",
         "NEW_OLD new_old"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Replaced(c.file, c.search, c.replacement, c.options), c.makes) << c.name;
    }
}

// `utf8` in the code page, as the iconv program writes it.
std::string InPage(const std::string& utf8, const std::string& page) {
    // The UTF-8 text is piped through printf into iconv, and the converted bytes come back on the
    // pipe's standard output.
    const std::string command =
        "printf '%s' " + std::string("'") + utf8 + "' | iconv -f UTF-8 -t " + page;
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 256> buffer{};
    // The output is read in chunks of 256 bytes until fread returns 0 at the end of the pipe's
    // output.
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        out.append(buffer.data(), n);
    }
    ::pclose(pipe);
    return out;
}

// The same blocks run over u.txt, in UTF-8, and l.txt, in the legacy page, for each of three
// pages. The expected bytes for l.txt are the UTF-8 expectation put through iconv, so both files
// must change the same words. For example, "[а-яё]+" leaves the capital "П" outside the match:
// "П<ривет>".
TEST(PatternByMeaning, FindsTheSameWordsInUtf8AndInEachLegacyPage) {
    const std::string text = "Привет, мир! ПРИВЕТ ёлка\nпривет";
    const struct {
        const char* name;
        std::string search, replacement;
        SearchOptions options;
        std::string makes;
    } cases[] = {
        {"a class of letters", "[а-яё]+", "<$0>", kRegex,
         "П<ривет>, <мир>! ПРИВЕТ <ёлка>\n<привет>"},
        {"a word in any case",
         "привет",
         "Здравствуй",
         {.ignoreCase = true, .all = true},
         "Здравствуй, мир! Здравствуй ёлка\nЗдравствуй"},
        {"whole words, \\w and case changes",
         "\\w+",
         "\\U$0",
         {.regex = true, .word = true},
         "ПРИВЕТ, МИР! ПРИВЕТ ЁЛКА\nПРИВЕТ"},
        {"a pattern that holds a word", "мир(а|у)?!", "<$0>", kRegex,
         "Привет, <мир!> ПРИВЕТ ёлка\nпривет"},
        {"a whole word as typed", "ёлка", "ель", {.word = true}, "Привет, мир! ПРИВЕТ ель\nпривет"},
    };
    for (const char* page : {"CP1251", "KOI8-R", "CP866"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(page) + ", " + c.name);
            // A fresh folder for each page and case keeps one case's rewritten files from reaching
            // the next.
            TempFolder folder;
            WriteFile(folder / "u.txt", text);
            WriteFile(folder / "l.txt", InPage(text, page));
            TMemoStrings searchBox, replacementBox, work;
            searchBox.SetText(c.search);
            replacementBox.SetText(c.replacement);
            const EncodedBlocks blocks =
                EncodedBlocks::For(ReplaceBlocks::Of(searchBox, replacementBox, c.options), page);
            RunOptions run;
            run.breaks = BreakMode::kKeep;
            // kKeep keeps each file's own LF, so the expected texts need no CR LF.
            RunReplace(folder.Path(), {"u.txt", "l.txt"}, blocks, work, nullptr, run);
            EXPECT_EQ(ReadFile(folder / "u.txt"), c.makes);
            EXPECT_EQ(ReadFile(folder / "l.txt"), InPage(c.makes, page));
        }
    }
}

// "你好" cannot be written in CP1251, so l.txt keeps its bytes and is counted under pageCannotHold,
// while u.txt is the one file counted as changed.
TEST(PatternByMeaning, AFileWhosePageCannotHoldAReplacementIsLeftAsItWas) {
    TempFolder folder;
    const std::string text = "Привет, мир!";
    WriteFile(folder / "u.txt", text);
    WriteFile(folder / "l.txt", InPage(text, "CP1251"));
    TMemoStrings work;
    const RunResult result =
        RunReplace(folder.Path(), {"u.txt", "l.txt"},
                   BlocksOf("мир", "你好", {.ignoreCase = true}, "CP1251"), work);
    EXPECT_EQ(ReadFile(folder / "u.txt"), "Привет, 你好!");
    EXPECT_EQ(ReadFile(folder / "l.txt"), InPage(text, "CP1251"));
    EXPECT_EQ(result.counts.pageCannotHold, 1u);
    EXPECT_EQ(result.counts.changed, 1u);
}

// Every error here is thrown while the blocks are built, so no file is read. The replacement "$7"
// names a group past the two the pattern has. Ignore case on a search of two lines is refused
// unless it is a pattern.
TEST(PatternErrors, AreToldBeforeTheRun) {
    const struct {
        const char* name;
        std::string search, replacement;
        SearchOptions options;
        std::string message;
    } cases[] = {
        {"an unclosed group", "a(", "", kRegex,
         "Invalid search pattern at offset 2: missing closing parenthesis"},
        {"a quantifier of nothing", "a|*", "", kRegex,
         "Invalid search pattern at offset 2: quantifier does not follow a repeatable item"},
        {"a group the pattern does not have", "(a)(b)", "$7", kRegex,
         "The replacement names the group $7, which the search pattern does not have"},
        {"a name the pattern does not have", "(?<x>a)", "${y}", kRegex,
         "The replacement names the group ${y}, which the search pattern does not have"},
        {"ignore case in a block",
         "a\r\nb",
         "",
         {.ignoreCase = true},
         "Ignore case and whole word take a search text of one line, or a pattern"},
        {"preserve case alone",
         "a",
         "",
         {.preserveCase = true},
         "Preserve case goes with ignore case"},
    };
    for (const auto& c : cases) {
        try {
            BlocksOf(c.search, c.replacement, c.options);
            // ADD_FAILURE is reached only if BlocksOf returns. An exception of another type leaves
            // the test and fails it.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
    }
}

TEST(PatternErrors, ARunawayPatternEndsTheRunAtItsFile) {
    TempFolder folder;
    // Forty a's followed by a b make the nested quantifiers of (a+)+$ backtrack before they fail,
    // so the engine gives up on the second line of 2.txt.
    const std::string runaway = std::string(40, 'a') + "b";
    WriteFile(folder / "1.txt", "aa");
    WriteFile(folder / "2.txt", "aa\n" + runaway + "\n");
    WriteFile(folder / "3.txt", "aa");
    TMemoStrings work;
    try {
        RunReplace(folder.Path(), {"1.txt", "2.txt", "3.txt"}, BlocksOf("(a+)+$", "X", kRegex),
                   work);
        ADD_FAILURE() << "no error";
    } catch (const ESearchTooComplex& e) {
        EXPECT_EQ(e.Message(), "The search pattern is too complex for " + folder / "2.txt");
    }
    // 1.txt was already rewritten, "aa" becoming "X". 2.txt keeps its bytes even though its first
    // line would have matched, and 3.txt is never reached.
    EXPECT_EQ(ReadFile(folder / "1.txt"), "X");
    EXPECT_EQ(ReadFile(folder / "2.txt"), "aa\n" + runaway + "\n");
    EXPECT_EQ(ReadFile(folder / "3.txt"), "aa");
}

TEST(PatternScan, AStopDuringTheScanOfALargeFileGivesItUp) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "ab\r\n";
    TMemoStrings work;
    work.SetText(text);
    int asked = 0;
    const ScanOutcome outcome =
        ScanWorkingText(work, BlocksOf("b$", "x", kRegex).utf8, [&] { return ++asked == 2; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_LT(outcome.replaced, 5000u);
}

}  // namespace
}  // namespace skorvane
