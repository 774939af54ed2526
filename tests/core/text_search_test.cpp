/*
 * Checks the byte scanners and searches against plain references. Both ScanText and ScanTextBy16
 * must report whether a text holds a NUL, whether every break is a CR LF pair (exactly when
 * ToCrLfBreaks leaves the text as it is), and how many LF bytes it has. FindBytes must agree with
 * std::string::find, and BytePattern::FindIn, given an occurrence test, must return the first
 * match at or after a start offset that the test accepts. Random cases come from fixed seeds, so a
 * failure repeats.
 */
#include "core/lines/text_search.h"

#include <gtest/gtest.h>

#include <random>

#include "core/lines/break_conversion.h"

namespace skorvane {
namespace {

// Texts long enough for the vector loops of either width, with the interesting byte at every
// position.
TEST(TextSearch, ScanTextAgreesWithTheByteRulesAtEveryOffset) {
    // Entry 3 is never inserted as given, since "" would add nothing; a one-byte NUL string is
    // built for it below. "\n\r" is LF then CR, not a pair.
    const char* const specials[] = {"\n", "\r", "\r\n", "", "\n\r"};  // [3]: a NUL
    for (const auto scan : {ScanText, ScanTextBy16}) {
        // Lengths just below, at and above multiples of 16 place the special bytes inside full
        // blocks, in the leftover tail and across the border between them; 5000 spans many blocks.
        for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 40u, 63u, 64u, 65u, 70u,
                                   97u, 127u, 128u, 129u, 5000u}) {
            // For 5000 the step is 5000 / 37 = 135, about 38 offsets; under 37 the step is 1, so
            // every offset is tried, including the end.
            for (std::size_t at = 0; at <= length; at += std::max<std::size_t>(1, length / 37)) {
                for (int s = 0; s < 5; ++s) {
                    std::string text(length, 'a');
                    const std::string special = s == 3 ? std::string(1, '\0') : specials[s];
                    // With length 31 and at 15, "\r\n" puts CR at byte 15 and LF at byte 16, so a
                    // pair can straddle a 16-byte block border.
                    text.insert(at, special);
                    const TextFacts facts = scan(text);
                    EXPECT_EQ(facts.hasNul, text.find('\0') != std::string::npos);
                    EXPECT_EQ(facts.onlyCrLfBreaks, ToCrLfBreaks(text) == text)
                        << length << " " << at << " " << s;
                    EXPECT_EQ(facts.lineFeeds,
                              static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
                }
            }
        }
    }
}

TEST(TextSearch, ManyLineFeedsAreCountedPastTheVectorCounters) {
    for (const auto scan : {ScanText, ScanTextBy16}) {
        // A run of 100000 LFs tests that any intermediate count the scan keeps reaches the total
        // without overflowing; lone LFs also make onlyCrLfBreaks false.
        const std::string text(100000, '\n');
        EXPECT_EQ(scan(text).lineFeeds, 100000u);
        EXPECT_FALSE(scan(text).onlyCrLfBreaks);
        std::string pairs;
        // 50000 pairs make 100000 bytes with 50000 LFs, each preceded by its CR, so the answer
        // must stay true across every block border.
        for (int i = 0; i < 50000; ++i) pairs += "\r\n";
        EXPECT_TRUE(scan(pairs).onlyCrLfBreaks);
        EXPECT_EQ(scan(pairs).lineFeeds, 50000u);
    }
}

TEST(TextSearch, FindBytesAgreesWithAPlainSearch) {
    std::mt19937 random(3);
    // 'a' appears twice, so it is drawn more often and matches are common.
    const std::string alphabet = "aab N\xD0\x9F<";
    for (int round = 0; round < 20000; ++round) {
        std::string hay, needle;
        // Every tenth round the haystack may reach 3000 bytes; an empty needle must give 0, as
        // find does.
        const int hayLength =
            std::uniform_int_distribution<int>(0, round % 10 == 0 ? 3000 : 40)(random);
        const int needleLength = std::uniform_int_distribution<int>(0, 4)(random);
        for (int i = 0; i < hayLength; ++i) hay += alphabet[random() % alphabet.size()];
        for (int i = 0; i < needleLength; ++i) needle += alphabet[random() % alphabet.size()];
        ASSERT_EQ(FindBytes(hay, needle), hay.find(needle)) << hay << " / " << needle;
    }
}

// The search that passes over the occurrences a test rejects, against finding every one in
// turn: needles that overlap themselves, so that the byte-by-byte part meets every border.
TEST(TextSearch, AFilteredSearchFindsTheFirstOccurrenceThatCounts) {
    std::mt19937 random(21);
    const std::string alphabet = "aab\xD0";
    for (int round = 0; round < 20000; ++round) {
        std::string hay, needle;
        const int hayLength = std::uniform_int_distribution<int>(0, 60)(random);
        const int needleLength = std::uniform_int_distribution<int>(1, 5)(random);
        for (int i = 0; i < hayLength; ++i) hay += alphabet[random() % alphabet.size()];
        for (int i = 0; i < needleLength; ++i) needle += alphabet[random() % alphabet.size()];
        // Each offset counts or not at random, the same for both searches.
        std::vector<bool> counted(hay.size() + 1);
        for (std::size_t i = 0; i < counted.size(); ++i) counted[i] = random() % 3 == 0;
        // It also checks that FindIn passes the whole haystack with an absolute offset, not a
        // slice.
        const OccurrenceTest counts = [&](std::string_view text, std::size_t at) {
            EXPECT_EQ(text, hay);
            return bool(counted[at]);
        };
        // A start past a short haystack must give npos from both searches.
        const std::size_t from = std::uniform_int_distribution<std::size_t>(0, 5)(random);
        std::size_t expected = hay.find(needle, from);
        while (expected != std::string::npos && !counted[expected]) {
            // Each rejected match restarts one byte later, so overlaps are tried: needle "aa" in
            // "aaa" tries 0, then 1.
            expected = hay.find(needle, expected + 1);
        }
        const BytePattern pattern(needle);
        ASSERT_EQ(pattern.FindIn(hay, from, counts), expected) << hay << " / " << needle;
        // An empty test means every occurrence counts, so the result must equal plain find.
        ASSERT_EQ(pattern.FindIn(hay, from, {}), hay.find(needle, from)) << hay << " / " << needle;
    }
}

}  // namespace
}  // namespace skorvane
