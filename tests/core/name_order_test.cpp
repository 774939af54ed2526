#include "core/files/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "core/icu_library.h"

namespace skorvane {
namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& n : names) joined += (joined.empty() ? "" : " ") + n;
    return joined;
}

// The orders in the user's language, whatever locales the system has generated.
TEST(NameOrder, NamesAreOrderedByTheLanguagesCollation) {
    const struct {
        const char* what;
        const char* locale;
        std::vector<std::string> names;
        const char* fileList;
        const char* folderTree;
    } cases[] = {
        {"ё next to е, not after я",
         "ru_RU",
         {"я", "ёж", "еда", "ель", "жук"},
         "еда ёж ель жук я",
         "еда ёж ель жук я"},
        {"case ignored, ties by bytes; Russian puts Cyrillic first",
         "ru_RU",
         {"b", "Б", "a", "A", "б"},
         "Б б A a b",
         "Б б A a b"},
        {"digits by their value in the tree only",
         "ru_RU",
         {"a10", "a9", "a100"},
         "a10 a100 a9",
         "a9 a10 a100"},
        {"German: ä with a, ß as ss",
         "de_DE",
         {"zebra", "Äpfel", "Apfel", "Masse", "Maße"},
         "Apfel Äpfel Masse Maße zebra",
         "Apfel Äpfel Masse Maße zebra"},
        {"bytes that are no UTF-8 stay, after the letters",
         "ru_RU",
         {"\xFF", "b", "a"},
         "a b \xFF",
         "a b \xFF"},
        {"the C locale: still case ignored", "en_US_POSIX", {"b", "B", "a"}, "a B b", "a B b"},
    };
    for (const auto& c : cases) {
        SetCollationLocale(c.locale);
        std::vector<std::string> list = c.names, tree = c.names;
        SortForFileList(list);
        SortForFolderTree(tree);
        EXPECT_EQ(Joined(list), c.fileList) << c.what;
        EXPECT_EQ(Joined(tree), c.folderTree) << c.what;
    }
    SetCollationLocale("");
}

// The collation library's own order of names of ASCII (secondary strength, ties by bytes).
std::vector<std::string> LibraryOrder(std::vector<std::string> names, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = Icu().open(locale, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << locale;
    Icu().setStrength(collator, UCOL_SECONDARY);
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        const std::u16string text(name.begin(), name.end());
        std::string key(4 * text.size() + 16, '\0');
        const int32_t length = Icu().getSortKey(
            collator, reinterpret_cast<const UChar*>(text.data()),
            static_cast<int32_t>(text.size()), reinterpret_cast<uint8_t*>(key.data()),
            static_cast<int32_t>(key.size()));
        EXPECT_LE(length, static_cast<int32_t>(key.size()));
        key.resize(static_cast<std::size_t>(length));
        keys.push_back(key);
    }
    Icu().close(collator);
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return keys[a] != keys[b] ? keys[a] < keys[b] : names[a] < names[b];
    });
    std::vector<std::string> sorted;
    for (std::size_t i : order) sorted.push_back(names[i]);
    return sorted;
}

// Names of ASCII alone, from every printable character and the pairs that some languages
// take as one letter ("ch", "aa", "ll", "cs") or tell apart ("I" and "i").
std::vector<std::string> AsciiNames(std::mt19937& random) {
    std::vector<std::string> pieces{"ch", "CH", "aa", "Aa", "ll", "cs",
                                    "dz", "I",  "i",  "y",  "v",  "w"};
    for (char c = 0x20; c < 0x7F; ++c) pieces.emplace_back(1, c);
    std::vector<std::string> names;
    for (int n = 0; n < 400; ++n) {
        std::string name;
        for (int k = 1 + static_cast<int>(random() % 5); k > 0; --k) {
            name += pieces[random() % pieces.size()];
        }
        names.push_back(name);
    }
    return names;
}

// The file list's order of ASCII names, made without the library where the language keeps the
// common order, is the library's order for every language: those that keep it, and those with
// an order of their own (Turkish, Danish, Czech, Hungarian, Lithuanian, Swedish, traditional
// Spanish: a variant of a language that keeps the order).
TEST(NameOrder, AsciiNamesAreInTheLibrarysOrderInEveryLanguage) {
    std::mt19937 random(20261218);
    for (const char* locale : {"en_US_POSIX",  "en_US",           "ru_RU",
                               "uk_UA",        "be_BY",           "bg_BG",
                               "de_DE",        "fr_FR",           "it_IT",
                               "pt_BR",        "nl_NL",           "es_ES",
                               "el_GR",        "tr_TR",           "da_DK",
                               "cs_CZ",        "hu_HU",           "lt_LT",
                               "sv_SE",        "es__TRADITIONAL", "es_ES_TRADITIONAL",
                               "de__PHONEBOOK"}) {
        SetCollationLocale(locale);
        std::vector<std::string> names = AsciiNames(random);
        // The C locale's collation puts capitals first: the program takes the common order.
        const std::vector<std::string> expected =
            LibraryOrder(names, std::string_view(locale) == "en_US_POSIX" ? "" : locale);
        SortForFileList(names);
        EXPECT_EQ(names, expected) << locale;
    }
    SetCollationLocale("");
}

}  // namespace
}  // namespace skorvane
