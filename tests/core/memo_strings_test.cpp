/*
 * Checks TMemoStrings against a ReferenceText model of the same text. Fixed tables show how a text
 * split on CR LF gives its lines, and what Put, Insert and Delete do at and past both ends. Random
 * texts and edit sequences are compared with the reference after every step through ExpectSame.
 * Further tests cover finding the first line with a needle, the one-pass replacement of whole-line
 * blocks, and lines too long to be read in one piece. RandomText supplies both the starting texts
 * and the strings that edits insert.
 */
#include "core/lines/memo_strings.h"

#include "reference_text.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace skorvane {
namespace {

using Index = TMemoStrings::Index;
using testing::ReferenceText;

// Compares the whole text, the line count, and every line from index -1 to Count() + 2. Reads
// outside the lines must therefore agree with the reference too.
void ExpectSame(const TMemoStrings& lines, const ReferenceText& ref, const std::string& trace) {
    ASSERT_EQ(lines.Text(), ref.Text()) << trace;
    ASSERT_EQ(lines.Count(), ref.Count()) << trace;
    for (Index i = -1; i <= ref.Count() + 2; ++i) ASSERT_EQ(lines.Get(i), ref.Get(i)) << trace;
}

// A final CR LF ends the last line and opens no empty one. For example, "x\r\n" gives the single
// line "x", while "\r\n" gives one empty line and "\r\n\r\n" gives two.
TEST(MemoStrings, TheTextsOfTheTableGiveTheirLines) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"x", {"x"}},
        {"x\r\n", {"x"}},
        {"x\r\ny", {"x", "y"}},
        {"x\r\ny\r\n", {"x", "y"}},
        {"\r\n", {""}},
        {"x\r\n\r\n", {"x", ""}},
        {"\r\n\r\n", {"", ""}},
        {"a\nb\rc", {"a\nb\rc"}},  // only CR LF breaks lines
    };
    for (const auto& c : cases) {
        TMemoStrings lines;
        lines.SetText(c.text);
        ASSERT_EQ(lines.Count(), static_cast<Index>(c.lines.size())) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines.Get(i), c.lines[i]);
        // Reading at Count() yields an empty string, not a failure.
        EXPECT_EQ(lines.Get(lines.Count()), "") << "past the end";
    }
}

// Each case sets a text, applies one edit and compares the resulting text. For example, Insert at
// 1 on "x" adds a break and then "s", giving "x\r\ns". Insert at 3 or at -1 on that one-line text
// leaves it as it was.
TEST(MemoStrings, EditsAtAndBeyondTheEndsFollowTheTextRules) {
    enum Op { kPut, kInsert, kDelete };
    const struct {
        const char* text;
        Op op;
        Index at;
        const char* s;
        const char* expected;
    } cases[] = {
        {"", kInsert, 0, "s", "s\r\n"},
        {"", kInsert, 1, "s", ""},
        {"", kDelete, 0, "", ""},
        {"", kPut, 0, "s", "s"},
        {"x\r\n", kPut, 1, "s", "x\r\ns"},  // put at count on a terminated text appends
        {"x", kPut, 1, "s", "x"},           // ... on an unterminated one does nothing
        {"x\r\ny", kPut, 1, "", "x\r\n"},   // emptied unterminated last line
        {"y", kPut, 0, "", ""},
        {"x\r\ny", kPut, 0, "a\r\nb", "a\r\nb\r\ny"},
        {"x", kInsert, 1, "s", "x\r\ns"},
        {"x\r\n", kInsert, 1, "s", "x\r\ns\r\n"},
        {"x", kInsert, 1, "", "x\r\n"},  // only a break; count stays 1
        {"x", kInsert, 3, "s", "x"},
        {"x", kInsert, -1, "s", "x"},
        {"x\r\ny", kDelete, 1, "", "x\r\n"},  // the break before the last line stays
        {"y", kDelete, 0, "", ""},
        {"x\r\ny\r\n", kDelete, 1, "", "x\r\n"},
        {"x\r\ny\r\n", kDelete, 2, "", "x\r\ny\r\n"},
    };
    for (const auto& c : cases) {
        TMemoStrings lines;
        lines.SetText(c.text);
        if (c.op == kPut) lines.Put(c.at, c.s);
        if (c.op == kInsert) lines.Insert(c.at, c.s);
        if (c.op == kDelete) lines.Delete(c.at);
        EXPECT_EQ(lines.Text(), c.expected)
            << "text " << c.text << " op " << c.op << " at " << c.at;
    }
}

// Builds a text of 0 to maxPieces pieces. "\r\n" appears twice among the eight pieces, so it is
// drawn with chance 2/8. The lone "\r" and "\n" pieces test that only the CR LF pair breaks a
// line, and the empty piece adds nothing.
std::string RandomText(std::mt19937& random, int maxPieces) {
    static const char* const pieces[] = {"a", "b", "ab", "\r\n", "\r\n", "\r", "\n", ""};
    std::string text;
    const int n = std::uniform_int_distribution<int>(0, maxPieces)(random);
    for (int i = 0; i < n; ++i) text += pieces[std::uniform_int_distribution<int>(0, 7)(random)];
    return text;
}

// Random texts and random edit sequences, positions around both ends, against the reference.
TEST(MemoStrings, BehavesAsTheReferenceUnderRandomEdits) {
    // The fixed seed makes every run draw the same texts and edits. The trace names the start text
    // and each operation, so a failure can be reproduced.
    std::mt19937 random(20261216);
    for (int round = 0; round < 3000; ++round) {
        const std::string start = RandomText(random, 12);
        TMemoStrings lines;
        lines.SetText(start);
        ReferenceText ref(start);
        std::string trace = "start " + ::testing::PrintToString(start);
        for (int step = 0; step < 25; ++step) {
            const Index count = ref.Count();
            // Positions run from one before the first line to two past the count, reaching both
            // edges and beyond.
            const Index at = std::uniform_int_distribution<Index>(-1, count + 2)(random);
            const std::string s = RandomText(random, 3);
            switch (std::uniform_int_distribution<int>(0, 3)(random)) {
                case 0:
                    // The comma operator applies the same edit to the store and to the reference,
                    // keeping them in step.
                    lines.Put(at, s), ref.Put(at, s);
                    trace += " put";
                    break;
                case 1:
                    lines.Insert(at, s), ref.Insert(at, s);
                    trace += " insert";
                    break;
                case 2:
                    lines.Delete(at), ref.Delete(at);
                    trace += " delete";
                    break;
                // Only a read happens here; ExpectSame then checks that the text and lines are
                // unchanged.
                default:
                    (void)lines.Get(at);  // reading moves the gap but changes nothing
                    trace += " get";
            }
            trace += "(" + std::to_string(at) + "," + ::testing::PrintToString(s) + ")";
            ExpectSame(lines, ref, trace);
        }
    }
}

TEST(MemoStrings, FindsTheFirstLineContainingANeedle) {
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = RandomText(random, 20);
        const std::string needle = RandomText(random, 2);
        const Index from = std::uniform_int_distribution<Index>(-1, 6)(random);
        TMemoStrings lines;
        ReferenceText ref(text);
        lines.SetText(text);
        if (round % 2) {  // pieces of both kinds
            lines.Insert(1, "ab");
            ref.Insert(1, "ab");
        }
        // -1 stands for no match. An empty needle never matches, because the loop condition stops
        // at once.
        Index expected = -1;
        for (Index i = std::max<Index>(from, 0); i < ref.Count() && !needle.empty(); ++i) {
            if (ref.Get(i).find(needle) != std::string::npos) {
                expected = i;
                break;
            }
        }
        // The search must leave the text exactly as it was, which the comparison with this copy
        // checks.
        const std::string before = lines.Text();
        EXPECT_EQ(lines.IndexOfLineContaining(needle, from), expected)
            << ::testing::PrintToString(text) << " needle " << ::testing::PrintToString(needle);
        EXPECT_EQ(lines.Text(), before);
    }
}

// The one pass over a text as set that replaces blocks of whole lines: what it replaces,
// and the line from which it leaves the rest to the scan line by line.
TEST(MemoStrings, ReplacesBlocksOfWholeLinesInOnePass) {
    // withLines is the number of lines in the replacement, and replaced is the number of blocks
    // swapped. resumeAt is the line from which the line-by-line scan must continue, or -1 when
    // nothing is left for it. In "ending the text", the block x, y ends on the unterminated last
    // line, so nothing is replaced and resumeAt is 1, the line of x.
    const struct {
        const char* why;
        const char* text;
        std::vector<std::string> search;
        const char* with;
        std::size_t withLines;
        std::size_t replaced;
        Index resumeAt;
        const char* expected;
    } cases[] = {
        {"a block", "x\r\na\r\nb\r\ny\r\n", {"a", "b"}, "Z", 1, 1, -1, "x\r\nZ\r\ny\r\n"},
        {"in a row", "a\r\nb\r\na\r\nb\r\nc\r\n", {"a", "b"}, "Z", 1, 2, -1, "Z\r\nZ\r\nc\r\n"},
        {"removed in a row", "a\r\nb\r\na\r\nb\r\nc\r\n", {"a", "b"}, "", 0, 2, -1, "c\r\n"},
        {"empty first line", "a\r\n\r\nfoo\r\nz", {"", "foo"}, "Z", 1, 1, -1, "a\r\nZ\r\nz"},
        {"empty first line first", "\r\nfoo\r\nz", {"", "foo"}, "Z", 1, 1, -1, "Z\r\nz"},
        {"empty first line, removed", "\r\nfoo\r\n\r\nfoo\r\nz", {"", "foo"}, "", 0, 2, -1, "z"},
        {"empty first line, none", "a\r\nfoo\r\nz", {"", "foo"}, "Z", 1, 0, -1, "a\r\nfoo\r\nz"},
        // A block that ends with the text's unterminated last line is left to the scan.
        {"ending the text", "a\r\nx\r\ny", {"x", "y"}, "Z", 1, 0, 1, "a\r\nx\r\ny"},
        {"ending the text, after one", "a\r\nb\r\na\r\nb", {"a", "b"}, "", 0, 1, 0, "a\r\nb"},
        // No line stands past the last one.
        {"past the last line", "a\r\nx", {"x", ""}, "Z", 1, 0, -1, "a\r\nx"},
        {"past a final break", "a\r\nx\r\n", {"x", ""}, "Z", 1, 0, -1, "a\r\nx\r\n"},
        {"an empty last line", "a\r\nx\r\n\r\n", {"x", ""}, "Z", 1, 1, -1, "a\r\nZ\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TMemoStrings lines;
        lines.SetText(c.text);
        // The fourth argument is passed empty in every case.
        const auto edits = lines.ReplaceLineBlocks(c.search, c.with, c.withLines, {});
        ASSERT_TRUE(edits.has_value());
        EXPECT_EQ(edits->replaced, c.replaced);
        EXPECT_EQ(edits->resumeAt, c.resumeAt);
        EXPECT_EQ(lines.Text(), c.expected);
    }
    // A replacement with a line equal to the first search line could start a block: the
    // scan line by line takes that.
    TMemoStrings lines;
    lines.SetText("\r\nfoo\r\nz\r\n");
    // A refusal yields no value, and the text is left untouched, as the check after these three
    // calls shows.
    EXPECT_FALSE(lines.ReplaceLineBlocks({"", "foo"}, "A\r\n\r\nB", 3, {}));
    EXPECT_FALSE(lines.ReplaceLineBlocks({"", "foo"}, "\r\nB", 2, {}));
    EXPECT_FALSE(lines.ReplaceLineBlocks({"a", "b"}, "xa", 1, {}));
    EXPECT_EQ(lines.Text(), "\r\nfoo\r\nz\r\n");
}

// The long line is 10001 bytes. Get returns all of it, and the Put must keep the following break
// and the last line "b" intact.
TEST(MemoStrings, LongLinesAreDeliveredWhole) {
    const std::string longLine(10000, 'x');
    TMemoStrings lines;
    lines.SetText("a\r\n" + longLine + "y\r\nb");
    EXPECT_EQ(lines.Get(1), longLine + "y");
    lines.Put(1, lines.Get(1) + "z");
    EXPECT_EQ(lines.Text(), "a\r\n" + longLine + "yz\r\nb");
}

}  // namespace
}  // namespace skorvane
