// The run log's bytes: what reads as whole, what as damaged from where, and the first
// form still read; the closed mark.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/journal/journal_folder.h"
#include "core/journal/run_log.h"
#include "support/temp_folder.h"

namespace skorvane {
namespace {

// Writes the value little-endian, low byte first: 5 gives "\x05" followed by seven zero bytes.
std::string Le64(std::uint64_t v) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return bytes;
}

// A record of the log's first form, made by hand: length, body, FNV-1a (32 bits) of the body.
std::string FirstFormRecord(const std::string& body) {
    // These are the FNV-1a offset basis and prime, with the multiply wrapping mod 2^32. The 32-bit
    // sum is still written in 8 bytes by Le64.
    std::uint32_t h = 2166136261u;
    for (const char c : body) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return Le64(body.size()) + body + Le64(h);
}

// `log` and `other` are separate writers, and a record written by `other` counts as damage inside
// a log started by `log`. Cutting 3 bytes removes only the tail of Kept(2), so b's Coming record
// is whole and both files are read. Overwriting the first byte of `second` with 0x7f corrupts b's
// first record, so only a survives. In every case the header is still read.
TEST(RunLogTest, ReadsWholeRecordsSkipsWhatALaterVersionMayAddAndStopsAtDamage) {
    LoggedFile a, b;
    a.number = 1;
    a.path = "/w/a.txt";
    a.old.inode = 11;
    b.number = 2;
    b.path = "/w/b.txt";
    b.old.inode = 12;
    const RunLogWriter log, other;
    FileStamp placed;
    placed.inode = 21;
    // Fields in order: time 5, folder, file mask, search, replacement, and default options.
    const std::string start = log.Start({5, "/w", "*.txt", "cat", "dog", {}});
    const std::string first = log.Coming(a) + log.Kept(1) + log.Placed(1, placed);
    const std::string second = log.Coming(b) + log.Kept(2);
    const struct {
        const char* what;
        std::string bytes;
        std::size_t files;  // read before the end or the damage
        bool damaged;
    } cases[] = {
        {"a whole log", start + first + second, 2, false},
        {"a record a later version may add, skipped",
         start + log.Unknown(0x90, "later") + first + second, 2, false},
        {"a record type this version must know", start + first + log.Unknown(0x10, "?") + second, 1,
         true},
        {"a record of another log", start + first + other.Coming(b) + second, 1, true},
        {"the last record cut off", start + first + second.substr(0, second.size() - 3), 2, true},
        {"a length changed", start + first + "\x7f" + second.substr(1), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<RunLog> read = ParseRunLog(c.bytes);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->header.search, "cat");
        EXPECT_EQ(read->header.time, 5);
        EXPECT_EQ(read->files.size(), c.files);
        EXPECT_EQ(read->damaged, c.damaged);
        // Every case keeps file a whole, so indexing files[0] below is safe to do.
        ASSERT_GE(read->files.size(), 1u);
        EXPECT_EQ(read->files[0].path, "/w/a.txt");
        // The stamp from Placed(1, placed) is attached to the file numbered 1, which is a.
        EXPECT_EQ(read->files[0].placed, placed);
    }
    // With a cut start record or bytes that are not a log, the result is no log at all, not a
    // damaged empty one.
    EXPECT_FALSE(ParseRunLog(other.Start({}).substr(0, 20)).has_value()) << "no first record";
    EXPECT_FALSE(ParseRunLog("not a log of ours\n").has_value());
}

// The positional initializer {true, true, true, true, true} sets all five option fields in
// declaration order.
TEST(RunLogTest, KeepsTheSearchOptionsAndReadsALogWithoutThemAsTheDefaultSearch) {
    const struct {
        const char* what;
        SearchOptions options;
    } cases[] = {
        {"the default", {}},
        {"regex", {.regex = true}},
        {"ignore case", {.ignoreCase = true}},
        {"whole word", {.word = true}},
        {"every occurrence", {.all = true}},
        {"preserve case", {.ignoreCase = true, .preserveCase = true}},
        {"all of them", {true, true, true, true, true}},
    };
    const RunLogWriter log;
    for (const auto& c : cases) {
        // The seventh field is the group; it must survive alongside every option set.
        RunHeader header{5, "/w", "*.txt", "c.t", "dog", {}, "group"};
        header.options = c.options;
        const std::optional<RunLog> read = ParseRunLog(log.Start(header));
        ASSERT_TRUE(read.has_value()) << c.what;
        EXPECT_EQ(read->header.options, c.options) << c.what;
        EXPECT_EQ(read->header.group, "group") << c.what;
        EXPECT_FALSE(read->damaged) << c.what;
    }
    // A log written before the options were kept: the start alone, as the default search wrote it.
    const std::optional<RunLog> old = ParseRunLog(log.Start({5, "/w", "*.txt", "cat", "dog", {}}));
    ASSERT_TRUE(old.has_value());
    // Default options read back as Plain().
    EXPECT_TRUE(old->header.options.Plain());
}

TEST(RunLogTest, KeepsAListOfPairsWithItsRowsOptionsAndOnePass) {
    const RunLogWriter log;
    RunHeader header{5, "/w", "*.txt", "cat", "dog", {}, "group"};
    // The pairs carry a CR LF search, an empty replacement and regex options with "$0,", so each
    // kind of field is round-tripped.
    header.pairs = {{"cat", "dog", {}},
                    {"a\r\nb", "", {.all = true}},
                    {"x+", "$0,", {.regex = true, .ignoreCase = true}}};
    header.onePass = true;
    const std::optional<RunLog> read = ParseRunLog(log.Start(header));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->header.pairs, header.pairs);
    EXPECT_TRUE(read->header.onePass);
    EXPECT_EQ(read->header.group, "group");
    EXPECT_FALSE(read->damaged);
    // One pair: no list record, as the logs before lists were.
    const std::optional<RunLog> single =
        ParseRunLog(log.Start({5, "/w", "*.txt", "cat", "dog", {}}));
    ASSERT_TRUE(single.has_value());
    EXPECT_TRUE(single->header.pairs.empty());
    EXPECT_FALSE(single->header.onePass);
}

// The first form is a magic line, then records of 8-byte length, body and 8-byte FNV-1a sum.
TEST(RunLogTest, ALogOfTheFirstFormIsStillRead) {
    std::string start(1, '\x01');
    start += Le64(7);  // time
    // After the leading byte and the time come five length-prefixed fields: folder, mask, search,
    // replacement and an empty one.
    for (const std::string field : {"/w", "*.txt", "cat", "dog", ""})
        start += Le64(field.size()) + field;
    std::string kept(1, '\x04');
    const std::string bytes = "skorvane run log 1\n" + FirstFormRecord(start);
    const std::optional<RunLog> read = ParseRunLog(bytes);
    ASSERT_TRUE(read.has_value());
    // The version is taken from the magic line.
    EXPECT_EQ(read->version, 1);
    EXPECT_EQ(read->header.folder, "/w");
    EXPECT_EQ(read->header.replacement, "dog");
    EXPECT_FALSE(read->damaged);
    // With one extra byte the sum no longer matches the first record, and a bad first record
    // rejects the whole log.
    EXPECT_FALSE(ParseRunLog("skorvane run log 1\n" + FirstFormRecord(start + "x")).has_value());
}

TEST(RunLogTest, AClosedMarkCountsOnlyWhenWhole) {
    testing::TempFolder state;
    const auto journal = JournalFolder::Open(state / "runs", true);
    const RunFolder run = journal->NewRun();
    EXPECT_FALSE(run.Closed());
    // MarkClosed writes the number to the run's "closed" file, which ClosedMark reads back.
    run.MarkClosed(4096);
    EXPECT_EQ(run.ClosedMark(), 4096u);
    const std::string mark = testing::ReadFile(run.Path() + "/closed");
    // Dropping the last two bytes leaves a torn mark, which must not count as closed.
    testing::WriteFile(run.Path() + "/closed", mark.substr(0, mark.size() - 2));
    EXPECT_FALSE(run.Closed()) << "torn";
    // An extra field after the number also fails.
    testing::WriteFile(run.Path() + "/closed", "4096 1\n");
    EXPECT_FALSE(run.Closed()) << "scribbled";
    // A bare number and newline is still read.
    testing::WriteFile(run.Path() + "/closed", "4096\n");
    EXPECT_EQ(run.ClosedMark(), 4096u) << "the first form";
}

// The group is read from the log's start, whatever follows it, and from the whole log where
// the run's own record is longer than that start.
TEST(RunLogTest, TheGroupIsReadFromLogsOfAnySize) {
    const struct {
        const char* name;
        std::size_t searchSize, files;
        std::string group;
    } cases[] = {
        {"short log", 3, 2, "shards"},
        {"files past the start", 3, 4000, "shards"},
        {"a search text past the start", 100 * 1024, 2, "shards"},
        {"no group, files past the start", 3, 4000, ""},
    };
    for (const auto& c : cases) {
        testing::TempFolder state;
        const auto journal = JournalFolder::Open(state / "runs", true);
        const RunFolder run = journal->NewRun();
        const RunLogWriter writer;
        RunHeader header{1, "/w", "*.txt", std::string(c.searchSize, 's'), "r", "", c.group};
        std::string records = writer.Start(header);
        for (std::size_t k = 0; k < c.files; ++k) {
            LoggedFile file;
            file.number = k;
            file.path = "/w/" + std::to_string(k) + ".txt";
            records += writer.Coming(file);
        }
        // The records are written straight to the run's "log" file; ReadGroup reads only that
        // file.
        testing::WriteFile(run.Path() + "/log", records);
        EXPECT_EQ(run.ReadGroup(), c.group) << c.name;
    }
}

}  // namespace
}  // namespace skorvane
