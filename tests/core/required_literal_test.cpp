// The text a pattern requires: read by hand for a table of patterns, and checked against
// PCRE2 itself, which must never match a text that lacks it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/compiled_pattern.h"
#include "core/search/required_literal.h"
#include "support/random_choice.h"

namespace skorvane {
namespace {

// One table row. `name` is streamed on failure to identify the row, and `required` is "" where no
// literal is expected.
struct Case {
    const char* name;
    const char* pattern;
    const char* required;
};

// Where several literal runs are read, the longest is kept and a tie goes to the earlier run:
// "ab*c" gives "a" over "c". A quantifier that allows zero drops the character before it, so
// "colou?r" gives "colo". Top-level alternation and syntax such as inline options, verbs, \Q…\E,
// back-references, \x{}, \p{}, comments and POSIX classes all expect "".
const Case kCases[] = {
    {"plain text", "NEEDLE", "NEEDLE"},
    {"before a group", "NEED(LE|ED)", "NEED"},
    {"the longest run", "ab(c)defg", "defg"},
    {"alternative at the top", "foo|bar", ""},
    {"alternative in a group", "x(a|b)yz", "yz"},
    {"alternative in a class", "x[a-z|]yy", "yy"},
    {"optional character", "colou?r", "colo"},
    {"character repeated from none", "ab*c", "a"},
    {"character repeated from one", "ab+c", "ab"},
    {"counted repeat", "abc{0,2}def", "def"},
    {"literal braces passed over", "a{x}bcd", "bcd"},
    {"escaped punctuation", "a\\.b\\(", "a.b("},
    {"class beginning with ]", "[]a]bc", "bc"},
    {"class with an escaped ]", "[\\]a]bc", "bc"},
    {"escapes of a kind", "\\bfoo\\s+barz\\b", "barz"},
    {"Cyrillic, optional last letter", "приветы?", "привет"},
    {"anchors", "^foo$", "foo"},
    {"dot", "a.bc", "bc"},
    {"line break in the pattern", "abc\ndef", "abc"},
    {"look-around", "(?<=ab)cd(?!e)", "cd"},
    {"named groups", "(?<y>\\d+)-(?<m>\\d+)xyz", "xyz"},
    {"nothing literal", "\\d+", ""},
    {"inline option", "(?i)abc", ""},
    {"inline option in a group", "abc(?i:x)", ""},
    {"verb", "(*CRLF)abc", ""},
    {"quoted text", "\\Qa.b\\E", ""},
    {"back-reference", "(a)\\1bc", ""},
    {"character by its code", "\\x{41}BC", ""},
    {"Unicode property", "\\p{L}xyz", ""},
    {"comment", "ab(?#x)cd", ""},
    {"POSIX class", "[[:alpha:]]abc", ""},
};

// Uses EXPECT rather than ASSERT, so every row is checked and each failure names its row.
TEST(RequiredLiteral, IsReadFromThePattern) {
    for (const Case& c : kCases) {
        EXPECT_EQ(RequiredLiteral(c.pattern), c.required) << c.name;
    }
}

// Patterns of random pieces, over texts of a small alphabet, so that a match without the
// text said to be required would show.
TEST(RequiredLiteral, IsInEveryTextThatPcreMatches) {
    // The pieces mix optional and repeated characters, classes, look-around, a bare "|", anchors
    // and the two-byte "ё". These are the constructs that could make a literal wrongly required.
    const std::vector<std::string> pieces = {
        "a",      "b",   "c",    "ab",   "ё",     "ё?",      "a?",    "b*",     "c+", "a{2}",
        "b{0,1}", ".",   "[ab]", "[^a]", "(a|b)", "(?:ab)?", "(?=a)", "(?<!b)", "|",  "\\b",
        "\\w",    "\\s", "\\K",  "^",    "$",     "\\.",     "\n",    " "};
    // The text letters overlap the pieces' literals, so random texts often match.
    const std::vector<std::string> letters = {"a", "b", "c", ".", " ", "\n", "ё"};
    // A fixed seed makes every round repeat exactly from run to run.
    testing::Random random(20261217);
    int checked = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string pattern;
        // Each pattern is built from 1 to 6 pieces.
        for (std::size_t n = 1 + random.Below(6); n > 0; --n) pattern += random.Of(pieces);
        const std::string required = RequiredLiteral(pattern);
        // An empty literal claims nothing, so there is nothing to check.
        if (required.empty()) continue;
        const CompiledPattern compiled(pattern, PatternFlags{});
        PatternSearch search(compiled);
        for (int t = 0; t < 20; ++t) {
            std::string text;
            // Each text has 0 to 9 letters, so the empty text is tried too.
            for (std::size_t n = random.Below(10); n > 0; --n) text += random.Of(letters);
            // Only a match can contradict the claim that the literal is required.
            if (!search.Find(text, 0)) continue;
            ++checked;
            EXPECT_NE(text.find(required), std::string::npos)
                << "pattern '" << pattern << "' matched '" << text << "' without '" << required
                << "'";
        }
    }
    // Without this floor, a generator that seldom matched would pass while checking almost
    // nothing.
    EXPECT_GT(checked, 1000);  // the rounds did try matched texts
}

}  // namespace
}  // namespace skorvane
