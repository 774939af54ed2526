#include "core/lines/break_conversion.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace skorvane
