/*
 * Tests the text-encoding helpers with tables of cases: strict UTF-8 checking, a census that
 * judges whether a whole text is UTF-8 despite a stray byte, detection of positions inside a
 * multi-byte sequence, conversion to and from named code pages, the choice of a legacy page, and
 * whether a page has characters of several bytes. Each test builds its own table and loops over
 * it, so no test depends on another.
 */
#include "core/text/code_page.h"

#include <gtest/gtest.h>

namespace skorvane {
namespace {

// IsValidUtf8 must accept empty input and a leading byte-order mark, and must reject truncated,
// overlong, surrogate and out-of-range sequences; the last case puts a multi-byte character right
// after eight ASCII bytes, so bytes following a full ASCII word are still checked.
TEST(CodePage, Utf8IsToldFromOtherBytes) {
    const struct {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII, longer than eight bytes", true},
        {"\xEF\xBB\xBF"
         "BOM",
         true},
        {"Привет", true},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", false},  // Windows-1251
        {"\xC3", false},                      // cut short
        {"\xC0\xAF", false},                  // overlong
        {"\xED\xA0\x80", false},              // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", false},          // past U+10FFFF
        {"12345678\xE2\x82\xAC", true},       // after a whole ASCII word
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

// The census is looser than IsValidUtf8: one stray byte in otherwise UTF-8 text still counts as
// UTF-8, yet legacy Cyrillic text is rejected even where some of its byte pairs happen to form
// valid UTF-8, and a single high byte among ASCII counts as legacy.
TEST(CodePage, Utf8WithStrayBytesIsToldFromLegacyText) {
    const std::string russian = "Съешь же ещё этих мягких французских булок, да выпей чаю. Рим";
    // value() throws std::bad_optional_access if a page cannot hold the sentence, so each page
    // named in the table must encode every letter of it.
    const auto in = [&](const char* page) { return FromUtf8(russian, page).value(); };
    const struct {
        const char* what;
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"UTF-8 Russian", russian, true},
        {"UTF-8 Russian with one stray byte", russian + "\xFF", true},
        {"UTF-8 Chinese with one stray byte", "\xFF星期一你好世界", true},
        {"Windows-1251", in("CP1251"), false},
        {"Windows-1251 with pairs that are valid UTF-8 (ДЁ, Д№)",
         FromUtf8("ДЁ ВЁЛ Д№ ", "CP1251").value() + in("CP1251"), false},
        {"KOI8-R", in("KOI8-R"), false},
        {"CP866", in("CP866"), false},
        {"one legacy letter in ASCII", "price 10\x80", false},
    };
    for (const auto& c : cases) {
        // A fresh census for each case keeps the counts from earlier texts out of the verdict.
        Utf8Census census;
        census.Add(c.bytes);
        EXPECT_EQ(census.LooksLikeUtf8(), c.utf8) << c.what;
    }
}

// Byte layout: 0 is 'a', 1 and 2 hold the two-byte letter, 3 is 'b', and 4 to 6 hold the
// three-byte character; positions 2, 5 and 6 are continuation bytes and cut, while 1 and 4 are
// lead bytes and 7 is the end, so a change may start or stop there.
TEST(CodePage, AChangeMayNotStartOrEndInsideAUtf8Sequence) {
    const std::string text =
        "a\xD0\xA0"
        "b\xE6\x98\x9F";  // a Р b 星
    const struct {
        std::size_t at;
        bool cuts;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false},
                 {4, false}, {5, true},  {6, true}, {7, false}};
    for (const auto& c : cases) EXPECT_EQ(CutsUtf8Sequence(text, c.at), c.cuts) << c.at;
}

// Each failure gives std::nullopt instead of a replacement character: a letter the page lacks
// (Cyrillic in CP1252, Chinese in CP1251), input that is not UTF-8, or an unknown page name.
TEST(CodePage, ConversionsFailRatherThanPutAStandIn) {
    EXPECT_EQ(FromUtf8("Привет", "CP1251"), "\xCF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(ToUtf8("\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R"), "Привет");
    EXPECT_EQ(FromUtf8("Привет", "CP1252"), std::nullopt);
    EXPECT_EQ(FromUtf8("你好", "CP1251"), std::nullopt);
    EXPECT_EQ(FromUtf8("\xCF\xF0", "CP1251"), std::nullopt) << "input that is not UTF-8";
    EXPECT_EQ(FromUtf8("a", "NO-SUCH-PAGE"), std::nullopt);
}

// The locale's language picks the page when it can hold the texts; otherwise, as with Cyrillic
// under "en" or an empty language, the first page that holds every text wins, and an empty string
// comes back when no single page holds them all.
TEST(CodePage, TheLegacyPageFollowsTheLocaleThenTheFirstThatHoldsTheTexts) {
    const struct {
        const char* language;
        std::vector<std::string> texts;
        const char* page;
    } cases[] = {
        {"ru", {"Привет", "мир"}, "CP1251"}, {"de", {"Grüße"}, "CP1252"},
        {"pl", {"zażółć"}, "CP1250"},        {"el", {"Καλημέρα"}, "CP1253"},
        {"en", {"Привет"}, "CP1251"},  // a Cyrillic text on an English desktop
        {"", {"Καλημέρα"}, "CP1253"},        {"tr", {"ğüş"}, "CP1254"},
        {"ru", {"Привет", "你好"}, ""},  // no page holds both
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseLegacyCodePage(c.texts, c.language), c.page) << c.language;
    }
}

// A byte of a text in these pages may be the second of a character, which no search of
// bytes may take apart.
TEST(CodePage, PagesWithCharactersOfSeveralBytesAreToldApart) {
    const struct {
        const char* page;
        bool several;
    } cases[] = {
        {"CP1251", false},  {"KOI8-R", false}, {"CP866", false},      {"CP1255", false},
        {"CP874", false},   {"CP1258", false}, {"ISO-8859-1", false}, {"IBM037", false},
        {"UTF-8", false},   {"CP932", true},   {"SHIFT_JIS", true},   {"GBK", true},
        {"BIG5", true},     {"EUC-JP", true},  {"GB18030", true},     {"UTF-16", true},
        {"UTF-16LE", true}, {"UTF-32", true},
    };
    // UTF-8 counts as single-byte here because no byte of a multi-byte UTF-8 character can equal
    // an ASCII byte, while the UTF-16 and UTF-32 forms and the East Asian pages can hold
    // ASCII-valued bytes inside a character.
    for (const auto& c : cases) {
        EXPECT_EQ(HasCharactersOfSeveralBytes(c.page), c.several) << c.page;
    }
}

}  // namespace
}  // namespace skorvane
