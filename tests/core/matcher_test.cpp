// Every kind of search against one contract: the matches it finds in a text, in order, none
// before the end of the one before, and what applying them makes of the text.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/search/apply_matches.h"
#include "core/search/every_in_line.h"
#include "core/search/first_in_line.h"
#include "core/search/line_blocks.h"
#include "core/search/pattern_occurrences.h"
#include "core/search/regex_matcher.h"

namespace skorvane {
namespace {

using Lines = std::vector<std::string>;

// A match as the table writes it: "begin-end=with", or "begin+lines*count" for whole lines
// that end the text.
std::string Written(const Match& m) {
    // A block of whole lines that ends the text, for example "3+lines*2" for the two lines from
    // offset 3.
    if (m.lines) return std::to_string(m.begin) + "+lines*" + std::to_string(m.lineCount);
    // For example "0-2=X": bytes 0 to 2 replaced by X.
    return std::to_string(m.begin) + "-" + std::to_string(m.end) + "=" + std::string(m.with);
}

// The matches of one search of `text`, each checked against the contract as it comes.
std::vector<std::string> MatchesIn(Matcher& matcher, std::string_view text) {
    std::vector<std::string> found;
    const std::function<bool()> never;
    StopPoller stop(never);
    // Reset first, so the second search of the same matcher must find the same matches.
    matcher.Reset();
    std::size_t lastEnd = 0;
    // from moves to next, which may lie past end, while overlap is checked against the end of the
    // match before.
    for (std::size_t from = 0;;) {
        const auto match = matcher.Next(text, from, stop);
        if (!match) break;
        EXPECT_GE(match->begin, lastEnd) << "overlaps the match before";
        EXPECT_LE(match->begin, match->end);
        EXPECT_LE(match->end, text.size());
        EXPECT_GE(match->next, match->end);
        found.push_back(Written(*match));
        // A lines match ends the text, so nothing can follow it.
        if (match->lines) break;  // always the last
        lastEnd = match->end;
        from = match->next;
        // The cap of 100 makes a matcher that keeps yielding matches fail the comparison instead
        // of looping.
        if (found.size() > 100) break;  // a matcher that never ends
    }
    return found;
}

struct Kind {
    const char* name;
    // A factory, so each search and each apply gets a fresh matcher.
    std::function<std::unique_ptr<Matcher>()> make;
};

// Every kind replaces "ab" with the one line "X"; the block kind looks for the line "ab" followed
// by the line "cd".
const Lines kNeedle{"ab"}, kBlock{"ab", "cd"}, kOneLine{"X"};
const std::string kNeedleText = "ab";
const Kind kFirst{"first in each line",
                  [] { return std::make_unique<FirstInLineMatcher>(kNeedleText, kOneLine); }};
const Kind kEvery{"every in each line",
                  [] { return std::make_unique<EveryInLineMatcher>(kNeedleText, kOneLine); }};
const Kind kBlocks{"blocks of lines",
                   [] { return std::make_unique<LineBlockMatcher>(kBlock, kOneLine); }};

std::unique_ptr<Matcher> RegexMatcherOf(const std::string& pattern,
                                        const std::string& replacement) {
    // Compiled with default flags; the replacement template is built against the compiled pattern,
    // and the matcher holds both through shared pointers.
    auto compiled = std::make_shared<const CompiledPattern>(pattern, PatternFlags{});
    auto with = std::make_shared<const ReplacementTemplate>(replacement, *compiled);
    return std::make_unique<RegexMatcher>(compiled, with);
}
// A pattern of plain letters finds what the search of every occurrence finds.
const Kind kRegex{"a pattern", [] { return RegexMatcherOf("ab", "X"); }};

struct Row {
    const char* name;
    std::string text;
    // What each kind finds, and the text it makes: "ab" -> "X" in lines, "ab","cd" -> "X" as
    // a block.
    std::vector<std::string> first, every, blocks;
    std::string firstMakes, everyMakes, blocksMakes;
};

TEST(Matcher, EveryKindFindsItsMatchesAndMakesItsText) {
    // In "two in a line", the second line starts at 7, after the five bytes "ab ab" and CR LF, so
    // first-in-line finds 0-2 and 7-9, while every-in-line also finds 3-5.
    const std::vector<Row> rows = {
        {"nothing to find", "xyz\r\nuvw", {}, {}, {}, "xyz\r\nuvw", "xyz\r\nuvw", "xyz\r\nuvw"},
        {"an empty text", "", {}, {}, {}, "", "", ""},
        {"two in a line",
         "ab ab\r\nab",
         {"0-2=X", "7-9=X"},
         {"0-2=X", "3-5=X", "7-9=X"},
         {},
         "X ab\r\nX",
         "X X\r\nX",
         "ab ab\r\nab"},
        {"a block amid lines",
         "ab\r\ncd\r\nab\r\nq",
         {"0-2=X", "8-10=X"},
         {"0-2=X", "8-10=X"},
         {"0-6=X"},
         "X\r\ncd\r\nX\r\nq",
         "X\r\ncd\r\nX\r\nq",
         "X\r\nab\r\nq"},
        {"a block only holding the lines is none",
         "xab\r\ncd\r\nab\r\ncdx",
         {"1-3=X", "9-11=X"},
         {"1-3=X", "9-11=X"},
         {},
         "xX\r\ncd\r\nX\r\ncdx",
         "xX\r\ncd\r\nX\r\ncdx",
         "xab\r\ncd\r\nab\r\ncdx"},
        {"a line that only begins with the block's lines, then a block",
         "abzzcd\r\nab\r\ncd\r\nq",
         {"0-2=X", "8-10=X"},
         {"0-2=X", "8-10=X"},
         {"8-14=X"},
         "Xzzcd\r\nX\r\ncd\r\nq",
         "Xzzcd\r\nX\r\ncd\r\nq",
         "abzzcd\r\nX\r\nq"},
        {"a block that ends the text is replaced as lines",
         "q\r\nab\r\ncd",
         {"3-5=X"},
         {"3-5=X"},
         {"3+lines*2"},
         "q\r\nX\r\ncd",
         "q\r\nX\r\ncd",
         "q\r\nX\r\n"},
        {"overlapping blocks: the first",
         "ab\r\nab\r\ncd\r\ncd",
         {"0-2=X", "4-6=X"},
         {"0-2=X", "4-6=X"},
         {"4-10=X"},
         "X\r\nX\r\ncd\r\ncd",
         "X\r\nX\r\ncd\r\ncd",
         "ab\r\nX\r\ncd"},
        {"occurrences overlapping in a line",
         "aabab",
         {"1-3=X"},
         {"1-3=X", "3-5=X"},
         {},
         "aXab",
         "aXX",
         "aabab"},
    };
    for (const Row& row : rows) {
        for (const auto& [kind, found, makes] : {std::tuple{kFirst, row.first, row.firstMakes},
                                                 std::tuple{kEvery, row.every, row.everyMakes},
                                                 std::tuple{kBlocks, row.blocks, row.blocksMakes},
                                                 std::tuple{kRegex, row.every, row.everyMakes}}) {
            SCOPED_TRACE(std::string(row.name) + ", " + kind.name);
            const auto matcher = kind.make();
            EXPECT_EQ(MatchesIn(*matcher, row.text), found);
            EXPECT_EQ(MatchesIn(*matcher, row.text), found) << "once more after a reset";
            TMemoStrings work;
            work.SetText(row.text);
            // ApplyMatches edits work in place; with these one-line replacements, replaced equals
            // the number of matches found.
            const AppliedMatches applied = ApplyMatches(work, *matcher);
            EXPECT_EQ(work.Text(), makes);
            EXPECT_EQ(applied.replaced, found.size());
        }
    }
}

// The cases where what a replacement brings in is read again, and where a search text's
// own CR or LF meets a break.
struct SpecialRow {
    const char* name;
    std::function<std::unique_ptr<Matcher>()> make;
    // A match's with may hold text the replacement brought in and that was read again, as in
    // "0-3=X\r\nX\r\na".
    std::string text;
    std::vector<std::string> found;
    std::string makes;
    std::size_t replaced;  // occurrences
};

TEST(Matcher, WhatAReplacementBringsInIsReadAgainWhereTheRulesSaySo) {
    // Static, so the captureless lambdas below can use them without capturing.
    static const std::string needle = "ab", crNeedle = "b\r", e = "e";
    static const Lines twoLines{"X", "zab"}, blockAgain{"X", "ab"}, one{"X"};
    // In the first row, "ab" at 0-2 becomes "X" and "a", and that brought-in "a" together with the
    // text's "b" forms "ab" again; so one match, 0-3, carries two occurrences.
    const std::vector<SpecialRow> rows = {
        {"first in line: an occurrence the replacement and the line make together counts",
         [] {
             return std::make_unique<FirstInLineMatcher>(needle, Lines{"X", "a"});
         },
         "abb\r\nq",
         {"0-3=X\r\nX\r\na"},
         "X\r\nX\r\na\r\nq",
         2},
        {"first in line: each line the replacement makes has its first occurrence replaced",
         [] {
             return std::make_unique<FirstInLineMatcher>(e, Lines{"X", ""});
         },
         "ee\r\n",
         {"0-2=X\r\nX\r\n"},
         "X\r\nX\r\n\r\n",
         2},
        {"first in line: one wholly in what the replacement brought passes the line over",
         [] { return std::make_unique<FirstInLineMatcher>(needle, twoLines); },
         "ab ab\r\nab",
         {"0-5=X\r\nzab ab", "7-9=X\r\nzab"},
         "X\r\nzab ab\r\nX\r\nzab",
         2},
        {"every in line: nothing brought in is read again",
         [] {
             return std::make_unique<EveryInLineMatcher>(needle, Lines{"X", "a"});
         },
         "abb",
         {"0-2=X\r\na"},
         "X\r\nab",
         1},
        {"blocks: a block may begin in the replacement and end in the text",
         [] { return std::make_unique<LineBlockMatcher>(kBlock, blockAgain); },
         "ab\r\ncd\r\ncd\r\nz",
         {"0-6=X", "8-10=X\r\nab"},
         "X\r\nX\r\nab\r\nz",
         2},
        {"blocks: none lies wholly in the replacement",
         [] {
             return std::make_unique<LineBlockMatcher>(kBlock, Lines{"q", "ab", "cd"});
         },
         "ab\r\ncd\r\nz",
         {"0-6=q\r\nab\r\ncd"},
         "q\r\nab\r\ncd\r\nz",
         1},
        {"blocks: without replacement lines, the line after a block begins none",
         [] { return std::make_unique<LineBlockMatcher>(kBlock, Lines{}); },
         "ab\r\ncd\r\nab\r\ncd\r\nq",
         {"0-8="},
         "ab\r\ncd\r\nq",
         1},
        {"a search text's CR does not reach into a break",
         [] { return std::make_unique<FirstInLineMatcher>(crNeedle, one); },
         "ab\r\nab\rc",
         {"5-7=X"},
         "ab\r\naXc",
         1},
        {"first in line, found by a pattern: the rule of what is brought in holds",
         [] {
             return std::make_unique<FirstInLineMatcher>(
                 std::make_unique<PatternOccurrences>(std::make_shared<const CompiledPattern>(
                     "ab", PatternFlags{.ignoreCase = true, .multiline = false})),
                 twoLines);
         },
         "ab AB\r\naB",
         {"0-5=X\r\nzab AB", "7-9=X\r\nzab"},
         "X\r\nzab AB\r\nX\r\nzab",
         2},
        {"a pattern: a match takes a break whole, and empty ones come between",
         [] { return RegexMatcherOf("b\\n|x*", "-"); },
         "ab\r\nc",
         {"0-0=-", "1-4=-", "4-4=-", "5-5=-"},
         "-a--c-",
         4},
        {"a pattern: an empty match at the end of the one before counts",
         [] { return RegexMatcherOf("a|", "-"); },
         "ab",
         {"0-1=-", "1-1=-", "2-2=-"},
         "--b-",
         3},
    };
    for (const SpecialRow& row : rows) {
        SCOPED_TRACE(row.name);
        const auto matcher = row.make();
        EXPECT_EQ(MatchesIn(*matcher, row.text), row.found);
        TMemoStrings work;
        work.SetText(row.text);
        const AppliedMatches applied = ApplyMatches(work, *matcher);
        EXPECT_EQ(work.Text(), row.makes);
        EXPECT_EQ(applied.replaced, row.replaced);
        // made counts matches, while replaced counts occurrences; in the first row they are 1 and
        // 2.
        EXPECT_EQ(applied.made, row.found.size());
    }
}

}  // namespace
}  // namespace skorvane
