#include "core/lines/break_conversion.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/random_choice.h"

namespace skorvane {
namespace {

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
    EXPECT_EQ(CountCrLf("a\r\nb\n\rc\r\n"), 2u);
    EXPECT_EQ(FindCrLf("a\n\r\nb"), 2u);
    EXPECT_EQ(FindCrLf("\r\n\r\n", 1), 2u);
    EXPECT_EQ(FindCrLf("a\r", 0), std::string_view::npos);
}

// Texts of CRs, LFs and letters at every length around the vector steps, and long ones, against
// the standard library's regular expressions and search.
TEST(BreakConversion, LongTextsAreConvertedAndCountedAsShortOnes) {
    testing::Random random(1217);
    const std::vector<char> bytes = {'a', 'b', '\r', '\n'};
    const std::regex anyBreak("\r\n|\r|\n");
    for (std::size_t length = 0; length < 2000; length += length < 140 ? 1 : 97) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += random.Of(bytes);
        std::size_t pairs = 0;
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
