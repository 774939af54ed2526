// The list of pairs as CSV: RFC 4180's quoting, breaks and byte order mark, each row's
// option words, and the lists that cannot be read, with the line that says why.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/replace/pair_list.h"
#include "core/text/csv.h"
#include "support/case_names.h"

namespace skorvane {
namespace {

using testing::CaseName;

using Fields = std::vector<std::vector<std::string>>;

// Drops each row's line number so that a reading can be compared with a plain table of fields, row
// by row in the order read.
Fields FieldsOf(const CsvReading& reading) {
    Fields fields;
    for (const CsvRow& row : reading.rows) fields.push_back(row.fields);
    return fields;
}

TEST(Csv, ReadsFieldsAsRfc4180QuotesThem) {
    const struct {
        const char* why;
        std::string csv;
        Fields fields;
        std::vector<std::size_t> lines;
    } cases[] = {
        {"LF rows", "cat,dog\nfoo,bar\n", {{"cat", "dog"}, {"foo", "bar"}}, {1, 2}},
        {"CR LF rows, the last without a break",
         "cat,dog\r\nfoo,bar",
         {{"cat", "dog"}, {"foo", "bar"}},
         {1, 2}},
        {"a quoted comma and doubled quotes",
         "\"a,b\",\"say \"\"hi\"\"\"\n",
         {{"a,b", "say \"hi\""}},
         {1}},
        {"line breaks in a field count as lines",
         "\"one\r\ntwo\",x\n\"a\nb\nc\",y\nlast,z",
         {{"one\r\ntwo", "x"}, {"a\nb\nc", "y"}, {"last", "z"}},
         {1, 3, 6}},
        {"a byte order mark",
         "\xEF\xBB\xBF\xD0\xBC\xD0\xB8\xD1\x80,peace\n",
         {{"\xD0\xBC\xD0\xB8\xD1\x80", "peace"}},
         {1}},
        {"empty fields and an empty quoted one", ",\n\"\",x,\n", {{"", ""}, {"", "x", ""}}, {1, 2}},
        {"empty lines are no rows", "\na,b\n\n\r\nc,d\n", {{"a", "b"}, {"c", "d"}}, {2, 5}},
        {"a quote inside an unquoted field is a byte", "a\"b,c\n", {{"a\"b", "c"}}, {1}},
    };
    // Every case reads without an error, and both the fields and the start lines must match.
    for (const auto& c : cases) {
        SCOPED_TRACE(CaseName(c.why));
        const CsvReading reading = ReadCsv(c.csv);
        EXPECT_FALSE(reading.error.has_value());
        EXPECT_EQ(FieldsOf(reading), c.fields);
        std::vector<std::size_t> lines;
        for (const CsvRow& row : reading.rows) lines.push_back(row.line);
        EXPECT_EQ(lines, c.lines);
    }
}

// CsvRowText ends each row with CR LF and quotes only fields that hold a comma, a quote or a
// break, doubling inner quotes. "plain" and the empty field stay bare. Reading the text back gives
// the same table, with a CR LF and a lone LF inside quotes each kept as written.
TEST(Csv, WritesWhatItReadsBack) {
    const Fields rows = {{"plain", ""}, {"a,b", "q\"uote"}, {"two\r\nlines", "lf\nalone"}};
    std::string csv;
    for (const auto& row : rows) csv += CsvRowText(row);
    EXPECT_EQ(csv, "plain,\r\n\"a,b\",\"q\"\"uote\"\r\n\"two\r\nlines\",\"lf\nalone\"\r\n");
    EXPECT_EQ(FieldsOf(ReadCsv(csv)), rows);
}

// A row is a search, a replacement and an optional third field of option words. The words may be
// set apart by spaces or tabs and padded at either end, as in " regex  ignore-case\t". The run's
// own options, here all, join each row's words. A quoted field that holds a break becomes a block
// of lines, whether the break is LF or CR LF.
TEST(PairListCsv, EachRowTakesItsOptionWordsAndTheRunsOwn) {
    const PairListReading reading = ReadPairList(
        "cat,dog\n"
        "\"a\nb\",\"c\r\nd\"\n"
        "x+,<$0>, regex  ignore-case\t\n"
        "Word,w,word all\n",
        {.all = true});
    // The streamed text is built only when the assertion fails, and then error holds a value.
    ASSERT_FALSE(reading.error.has_value()) << reading.error->what;
    const auto& rows = reading.list.rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].search, std::vector<std::string>{"cat"});
    EXPECT_EQ(rows[0].options, (SearchOptions{.all = true}));
    EXPECT_EQ(rows[1].search, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rows[1].replacement, (std::vector<std::string>{"c", "d"}));
    // The row's two words and the run's all combine into one set.
    EXPECT_EQ(rows[2].options, (SearchOptions{.regex = true, .ignoreCase = true, .all = true}));
    EXPECT_EQ(rows[3].options, (SearchOptions{.word = true, .all = true}));
    EXPECT_EQ(reading.lines, (std::vector<std::size_t>{1, 2, 5, 6}));  // row 2 spans 3 lines
}

TEST(PairListCsv, ABadListNamesTheLineOfItsFirstFault) {
    const struct {
        const char* why;
        std::string csv;
        std::size_t line;
        const char* what;
    } cases[] = {
        {"an unclosed quote, named where it opens", "a,b\n\"c\nd,e\nf,g\n", 2,
         "a quoted field is not closed"},
        {"a row of one field", "a,b\r\n\"x\ny\",z\r\nalone\r\n", 4,
         "a row needs a search and a replacement"},
        {"more than 3 fields", "a,b,all,more\n", 1, "a row holds 4 fields, at most 3"},
        {"an unknown option word", "a,b\nc,d,regex fast\n", 2, "an unknown option word \"fast\""},
        {"an invalid pattern", "a,b\n\"(x\",y,regex\n", 2,
         "Invalid search pattern at offset 2: missing closing parenthesis"},
        {"a template naming a missing group", "(a),$2,regex\n", 1,
         "The replacement names the group $2, which the search pattern does not have"},
        {"a block with ignore case", "\"a\nb\",c,ignore-case\n", 1,
         "Ignore case and whole word take a search text of one line, or a pattern"},
        {"an empty search", "a,b\n,c\n", 2, "a row with an empty search"},
        {"text after a closing quote", "\"a\"b,c\n", 1,
         "a quoted field goes on after its closing quote"},
        {"no row at all", "\xEF\xBB\xBF\n\n", 1, "the list holds no row"},
        {"an empty file", "", 1, "the list holds no row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CaseName(c.why));
        // The list is read here with no options of the run.
        const PairListReading reading = ReadPairList(c.csv);
        // ASSERT stops the whole test at the first case that reads without an error, so the later
        // cases are not checked.
        ASSERT_TRUE(reading.error.has_value());
        EXPECT_EQ(reading.error->line, c.line);
        EXPECT_EQ(reading.error->what, c.what);
    }
    // PairListErrorText puts the line number and the message into the text shown to the user.
    EXPECT_EQ(PairListErrorText({3, "an unknown option word \"fast\""}),
              "Invalid pairs list at line 3: an unknown option word \"fast\"");
}

// The list is read, written and read again. The writer ends rows with CR LF and joins block lines
// with CR LF, so "two\nlines" comes back as "two\r\nlines". A row with no options gets no third
// field, and "$1,$1" is quoted for its comma.
TEST(PairListCsv, WritesAListThatReadsBackTheSame) {
    const PairListReading first = ReadPairList(
        "\"a,b\",\"say \"\"x\"\"\"\n"
        "\"two\nlines\",one,all\n"
        "(\\w+),\"$1,$1\",regex ignore-case preserve-case\n");
    ASSERT_FALSE(first.error.has_value());
    const std::string written = WritePairList(first.list);
    EXPECT_EQ(written,
              "\"a,b\",\"say \"\"x\"\"\"\r\n"
              "\"two\r\nlines\",one,all\r\n"
              "(\\w+),\"$1,$1\",regex ignore-case preserve-case\r\n");
    const PairListReading again = ReadPairList(written);
    ASSERT_FALSE(again.error.has_value());
    ASSERT_EQ(again.list.rows.size(), first.list.rows.size());
    // Only the search, the replacement and the options are compared; the start lines may differ
    // between the two readings.
    for (std::size_t k = 0; k < first.list.rows.size(); ++k) {
        EXPECT_EQ(again.list.rows[k].search, first.list.rows[k].search);
        EXPECT_EQ(again.list.rows[k].replacement, first.list.rows[k].replacement);
        EXPECT_EQ(again.list.rows[k].options, first.list.rows[k].options);
    }
}

}  // namespace
}  // namespace skorvane
