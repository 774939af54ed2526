#include "core/files/name_order.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace skorvane
