#include "core/files/wildcard.h"

#include <gtest/gtest.h>

namespace skorvane {
namespace {

TEST(Wildcard, MatchesAsTheFileSearchDoes) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.txt", "*.txt", true},
        {"a.TXT", "*.txt", true},
        {"A.txt", "*.TXT", true},
        {"a.txt", "*.htm", false},
        {"page.html", "*.htm", false},
        {"page.html", "*.html", true},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"я.txt", "?.txt", true},   // one character, two bytes
        {"Я.txt", "я.txt", false},  // only ASCII letters ignore case
        {"README", "*.*", true},    // a name without a dot
        {"README", "README.*", true},
        {"a.b.c", "*.c", true},
        {"abc", "a*b*c", true},
        {"abx", "a*b*c", false},
        {"a.txt", "", false},
        {"a.txt", " *.txt", false},  // a blank is part of the pattern
        {"a.txt", "*", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

}  // namespace
}  // namespace skorvane
