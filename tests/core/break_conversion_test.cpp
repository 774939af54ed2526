/*
 * Checks the line-break routines against fixed cases and against the standard library.
 * `ToCrLfBreaks` and `ToCrLfBuffer` must turn every CR, LF and CRLF into CRLF. `CountCrLf` and
 * `FindCrLf` must see only CR-then-LF pairs. `LineFeedsIn` must give the number of LFs and the
 * offset just past the last one. The random tests use fixed seeds, so any failing text repeats on
 * every run.
 */
#include "core/lines/break_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/random_choice.h"

namespace skorvane {
namespace {

// A CR followed by an LF is one break, while a lone CR or a lone LF is a break of its own. So
// "a\n\rb", an LF followed by a CR, holds two breaks and becomes two CRLFs.
TEST(BreakConversion, EveryBreakBecomesCrLf) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},    // a CR as the last byte too
        {"a\r\r\nb", "a\r\n\r\nb"},  // CR CR LF: two breaks
        {"a\n\rb", "a\r\n\r\nb"},    // LF CR: two breaks
        {"\n", "\r\n"},
        {"\r", "\r\n"},
        {"\n\n\r\r", "\r\n\r\n\r\n\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToCrLfBreaks(c.in), c.out) << ::testing::PrintToString(std::string(c.in));
    }
}

TEST(BreakConversion, CountsAndFindsPairsOnly) {
    // Two pairs, because the "\n\r" between b and c is in the wrong order to count.
    EXPECT_EQ(CountCrLf("a\r\nb\n\rc\r\n"), 2u);
    // The offset returned is that of the pair's CR. Starting at 1 skips the pair at 0 and finds
    // the one at 2. A trailing CR with nothing after it is no pair, so the result is npos.
    EXPECT_EQ(FindCrLf("a\n\r\nb"), 2u);
    EXPECT_EQ(FindCrLf("\r\n\r\n", 1), 2u);
    EXPECT_EQ(FindCrLf("a\r", 0), std::string_view::npos);
}

// `afterLast` is the offset just past the last LF, or 0 when there is none. For "ab\ncd\n" the
// last LF is at 5, giving 6. In the one-bit case only the LF at offset 5 counts, while 0x0b, 0x8a
// and the like are skipped.
TEST(BreakConversion, LineFeedsOfAShortRunAreCountedOnceEach) {
    using namespace std::string_view_literals;
    const struct {
        const char* name;
        std::string_view bytes;
        std::size_t count, afterLast;
    } cases[] = {
        {"empty", "", 0, 0},
        {"no LF", "abc", 0, 0},
        {"one LF alone", "\n", 1, 1},
        {"two in a short run", "ab\ncd\n", 2, 6},
        {"the last of eight", "abcdefg\n", 1, 8},
        {"the first of nine", "\nabcdefgh", 1, 1},
        {"a gap between two lines", "\ngamma\r\nalpha ", 2, 8},
        {"in the bytes both steps read", "abcdef\nhijkl", 1, 7},
        {"the last byte after a step", "abcdefgh\n", 1, 9},
        {"bytes next to an LF's value", "a\x8a\x0b\x09\xff\n\x0b\x8a"sv, 1, 6},
        {"every byte", "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n", 17, 17},
    };
    for (const auto& c : cases) {
        const LineFeeds feeds = LineFeedsIn(c.bytes);
        EXPECT_EQ(feeds.count, c.count) << c.name;
        EXPECT_EQ(feeds.afterLast, c.afterLast) << c.name;
    }
}

// Runs of LFs, CRs, letters and bytes that differ from an LF in one bit, at every length up
// to a few steps, against the standard library's count and search.
TEST(BreakConversion, LineFeedsOfRandomRunsAreThoseTheLibraryFinds) {
    // Lengths 0 to 79 with twenty random runs each.
    testing::Random random(1218);
    const std::vector<char> bytes = {'a', '\n', '\r', '\x8a', '\x0b', '\x0e', '\x02'};
    for (std::size_t length = 0; length < 80; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::string run;
            for (std::size_t i = 0; i < length; ++i) run += random.Of(bytes);
            // The expected `afterLast` is `rfind` plus 1, or 0 when the run has no LF.
            const std::size_t last = run.rfind('\n');
            const LineFeeds feeds = LineFeedsIn(run);
            EXPECT_EQ(feeds.count,
                      static_cast<std::size_t>(std::count(run.begin(), run.end(), '\n')))
                << ::testing::PrintToString(run);
            EXPECT_EQ(feeds.afterLast, last == std::string::npos ? 0 : last + 1)
                << ::testing::PrintToString(run);
        }
    }
}

// Texts of CRs, LFs and letters at every length around the vector steps, and long ones, against
// the standard library's regular expressions and search.
TEST(BreakConversion, LongTextsAreConvertedAndCountedAsShortOnes) {
    // Every length up to 140, then every 97th up to 2000.
    testing::Random random(1217);
    const std::vector<char> bytes = {'a', 'b', '\r', '\n'};
    // With "\r\n" as the first alternative, a pair is replaced as one break rather than as two.
    // That makes `regex_replace` the reference conversion.
    const std::regex anyBreak("\r\n|\r|\n");
    for (std::size_t length = 0; length < 2000; length += length < 140 ? 1 : 97) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += random.Of(bytes);
        std::size_t pairs = 0;
        // Pairs cannot overlap, so resuming two bytes past each hit counts every pair once.
        for (std::size_t at = text.find("\r\n"); at != std::string::npos;
             at = text.find("\r\n", at + 2)) {
            ++pairs;
        }
        const std::string converted = std::regex_replace(text, anyBreak, "\r\n");
        EXPECT_EQ(CountCrLf(text), pairs) << length;
        EXPECT_EQ(ToCrLfBuffer(text).view(), converted) << length;
        EXPECT_EQ(ToCrLfBreaks(text), converted) << length;
    }
}

}  // namespace
}  // namespace skorvane
