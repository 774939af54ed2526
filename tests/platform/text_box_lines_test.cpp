// The lines of a text box keep their widths through every edit: what each edit leaves is
// measured exactly as the same text measured afresh, long lines (in spans) included.

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>

#include "platform/char_widths.h"
#include "platform/text_box_lines.h"

namespace skorvane::testing {
namespace {

using vcl::CharWidths;
using vcl::TextBoxLines;
using vcl::TextPosition;

constexpr qsizetype kSpan = TextBoxLines::kSpanLength;

// A line of `length` characters of mixed widths, so that a misplaced span shows.
QString Varied(qsizetype length, char16_t first = u'a') {
    QString line;
    line.reserve(length);
    for (qsizetype i = 0; i < length; ++i) {
        line += i % 7 == 3   ? QChar(u'W')
                : i % 5 == 1 ? QChar(u'ж')
                             : QChar(static_cast<char16_t>(first + i % 3));
    }
    return line;
}

// The same edit on a plain string, as the reference.
qsizetype Offset(const QString& text, TextPosition at) {
    qsizetype offset = 0;
    for (qsizetype line = 0; line < at.line; ++line) offset = text.indexOf(u'\n', offset) + 1;
    return offset + at.column;
}

struct Edit {
    TextPosition from, to;
    QString text;
};

struct EditRow {
    const char* name;
    QString start;
    std::vector<Edit> edits;
};

// Every line measured afresh, its width and the place of columns through it (each span's
// edges and a few between), against what the edited lines tell. A line whose characters all
// stand alone measures as the sum of their advances; one with a character that Qt shapes
// with its neighbours, as the same text measured in a box of its own.
void ExpectMeasuredAfresh(const TextBoxLines& lines, const CharWidths& widths, const char* row) {
    qreal widest = 0;
    for (qsizetype i = 0; i < lines.Count(); ++i) {
        const QString& line = lines.Line(i);
        TextBoxLines fresh(widths);
        fresh.Replace({}, {}, line);
        const bool simple = CharWidths::Simple(line);
        const auto xOf = [&](qsizetype column) {
            return simple ? widths.Of(QStringView(line).left(column)) : fresh.X({0, column});
        };
        ASSERT_DOUBLE_EQ(lines.Width(i), xOf(line.size())) << row << ", line " << i;
        widest = std::max(widest, xOf(line.size()));
        std::vector<qsizetype> columns;
        for (qsizetype column = 0; column <= line.size(); column += 997) columns.push_back(column);
        for (qsizetype edge = kSpan; edge < line.size(); edge += kSpan) {
            columns.insert(columns.end(), {edge - 1, edge, edge + 1});
        }
        columns.push_back(line.size());
        for (const qsizetype column : columns) {
            if (column > line.size() || (column > 0 && line[column - 1].isHighSurrogate()))
                continue;
            const qreal x = xOf(column);
            ASSERT_DOUBLE_EQ(lines.X({i, column}), x)
                << row << ", line " << i << " column " << column;
            if (column == line.size()) continue;
            qreal start = -1;
            ASSERT_EQ(lines.ColumnFrom(i, x + 0.25, &start), column) << row << " column " << column;
            ASSERT_DOUBLE_EQ(start, x) << row << " column " << column;
        }
    }
    EXPECT_DOUBLE_EQ(lines.MaxWidth(), widest) << row;
}

TEST(TextBoxLines, EveryEditLeavesLinesMeasuredAsAfresh) {
    const CharWidths widths(QApplication::font());
    const QString longLine = Varied(5 * kSpan + 123);
    const QString pair = QStringLiteral("\U0001F600");
    const EditRow rows[] = {
        {"a key typed in the middle of a long line", longLine, {{{0, 9000}, {0, 9000}, "x"}}},
        {"a key typed at a span's edge", longLine, {{{0, kSpan}, {0, kSpan}, "x"}}},
        {"keys typed one after another into one span",
         longLine,
         {{{0, 100}, {0, 100}, "a"}, {{0, 101}, {0, 101}, "b"}, {{0, 102}, {0, 102}, "c"}}},
        {"a part across three spans erased", longLine, {{{0, 3000}, {0, 3 * kSpan + 5}, ""}}},
        {"a break typed into a long line",
         longLine,
         {{{0, 2 * kSpan + 7}, {0, 2 * kSpan + 7}, "\n"}}},
        {"two long lines joined",
         longLine + "\n" + Varied(3 * kSpan, u'k'),
         {{{0, longLine.size()}, {1, 0}, ""}}},
        {"lines pasted into a long line", longLine, {{{0, 5000}, {0, 5000}, "ab\n\ncd\nef"}}},
        {"a long paste replacing lines",
         "one\ntwo\nthree",
         {{{0, 1}, {2, 2}, Varied(3 * kSpan + 1) + "\n" + Varied(kSpan - 1)}}},
        {"a surrogate pair where a span would end",
         Varied(kSpan - 1) + pair + Varied(kSpan + 10),
         {{{0, 10}, {0, 10}, "z"}, {{0, kSpan + 5}, {0, kSpan + 5}, pair}}},
        {"the widest line shortened",
         "short\n" + longLine + "\nmid",
         {{{1, 10}, {1, longLine.size()}, ""}}},
        {"the widest line removed", "short\n" + longLine + "\nmid", {{{0, 5}, {2, 0}, ""}}},
        {"everything replaced by a word",
         longLine + "\n" + longLine,
         {{{0, 0}, {1, longLine.size()}, "w"}}},
    };
    for (const EditRow& row : rows) {
        TextBoxLines lines(widths);
        lines.Replace({}, lines.End(), row.start);
        QString reference = row.start;
        for (const Edit& edit : row.edits) {
            const TextPosition end = lines.Replace(edit.from, edit.to, edit.text);
            const qsizetype from = Offset(reference, edit.from);
            reference.replace(from, Offset(reference, edit.to) - from, edit.text);
            EXPECT_EQ(Offset(reference, end), from + edit.text.size()) << row.name;
        }
        EXPECT_EQ(lines.Text(), reference) << row.name;
        EXPECT_EQ(lines.Length(), reference.size()) << row.name;
        ExpectMeasuredAfresh(lines, widths, row.name);
    }
}

TEST(TextBoxLines, TextOfARangeAndPositionsMadeValid) {
    const CharWidths widths(QApplication::font());
    TextBoxLines lines(widths);
    lines.Replace({}, {}, QStringLiteral("ab\ncd\U0001F600e\n\nf"));
    const struct {
        const char* name;
        TextPosition from, to;
        const char* text;
    } rows[] = {
        {"inside one line", {1, 1}, {1, 2}, "d"},
        {"across lines", {0, 1}, {1, 1}, "b\nc"},
        {"an empty line between", {1, 4}, {3, 1}, "e\n\nf"},
        {"ends given backwards", {1, 1}, {0, 1}, "b\nc"},
        {"beyond the end, clamped", {3, 0}, {9, 9}, "f"},
        {"inside a surrogate pair, moved before it", {1, 3}, {1, 4}, "\U0001F600"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(lines.Text(row.from, row.to), QString::fromUtf8(row.text)) << row.name;
    }
    EXPECT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines.End(), (TextPosition{3, 1}));
}

}  // namespace
}  // namespace skorvane::testing
