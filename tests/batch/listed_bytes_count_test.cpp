// The bytes of a run's listed files for the journal's check, counted beside the list's sort:
// each file once, whichever thread counts which of its names.
#include "batch/listed_bytes_count.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

using skorvane::batch::ListedBytesCount;
using skorvane::testing::TempFolder;
using skorvane::testing::WriteFile;

TEST(ListedBytesCount, EachFileCountsOnceWhoeverCountsIt) {
    const struct {
        const char* what;
        std::size_t files;  // f0... of 1 to 10 bytes, then "second", a second name of f0
        bool begun;         // counting begun beside the sort, or all at the total
    } cases[] = {
        {"a few names, at the total", 10, false},
        {"a few names, begun: counted at the total all the same", 10, true},
        {"thousands of names, on threads beside the caller", 5000, true},
        {"thousands of names, not begun", 5000, false},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        std::vector<std::string> names;
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < c.files; ++i) {
            names.push_back("f" + std::to_string(i));
            WriteFile(folder / names.back(), std::string(1 + i % 10, 'x'));
            bytes += 1 + i % 10;
        }
        ASSERT_EQ(::link((folder / "f0").c_str(), (folder / "second").c_str()), 0);
        names.push_back("second");
        ListedBytesCount count;
        if (c.begun) count.Begin(folder.Path(), names);
        EXPECT_EQ(count.Total(folder.Path(), names), bytes) << c.what;
    }
}

// A total asked for other names than those begun with counts them anew.
TEST(ListedBytesCount, ATotalOfOtherNamesCountsThose) {
    TempFolder folder;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("f" + std::to_string(i));
        WriteFile(folder / names.back(), std::string(1 + i % 10, 'x'));
    }
    ListedBytesCount count;
    count.Begin(folder.Path(), names);
    EXPECT_EQ(count.Total(folder.Path(), {"f1", "f2"}), 5u);
}

}  // namespace
