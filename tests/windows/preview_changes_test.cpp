// How the preview draws one change: its lines cut so that the change stays in sight, breaks
// and tabs shown as marks, and where the change stands in each line.

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "app/shown_change.h"

namespace skorvane::testing {
namespace {

// Appends `piece` to an empty string `n` times, so `n` of 0 gives an empty string; for example,
// `Repeated("ab\r\n", 20)` is 80 characters long.
std::string Repeated(const std::string& piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// The line with its change in brackets.
QString Bracketed(const app::ShownLine& line) {
    // `changeFrom` and `changeTo` index UTF-16 units of `text`, and brackets are put around
    // `[changeFrom, changeTo)`: text "a cat b" with 2 and 5 gives "a [cat] b". The brackets are
    // not part of `text`, so the 40-unit bound below leaves them out.
    return line.text.left(line.changeFrom) + QLatin1Char('[') +
           line.text.mid(line.changeFrom, line.changeTo - line.changeFrom) + QLatin1Char(']') +
           line.text.mid(line.changeTo);
}

// 40 characters a line: the text before the change whole where the line fits, else 10 of
// it. The expected lines written out by hand.
TEST(ShownChange, LinesAreCutAroundTheirChange) {
    // `lead`, `taken`, `put` and `tail` make up the view, and `leadCut`/`tailCut` say its ends
    // were already cut before `ShowChange`. Each cut line fills the 40 units exactly: "…" + 9 a +
    // cat + 26 b + "…" is 1+9+3+26+1. A 😀 counts two units, which is why the emoji row keeps four
    // of them (8) and then 27 b beside "cat" but 26 beside "😀😀".
    const struct {
        const char* row;
        std::string lead, taken, put, tail;
        bool leadCut, tailCut;
        QString before, after;
    } cases[] = {
        {"short lines whole", "a ", "cat", "lion", " b", false, false, QStringLiteral("a [cat] b"),
         QStringLiteral("a [lion] b")},
        {"a long start shown whole where the line fits", Repeated("a", 30), "cat", "dog", "", false,
         false, QString(30, QLatin1Char('a')) + "[cat]", QString(30, QLatin1Char('a')) + "[dog]"},
        {"a long start kept near the change where it does not", Repeated("a", 30), "cat", "dog",
         Repeated("b", 50), false, false, "…aaaaaaaaa[cat]" + QString(26, QLatin1Char('b')) + "…",
         "…aaaaaaaaa[dog]" + QString(26, QLatin1Char('b')) + "…"},
        {"a start cut before the view", "xy", "cat", "dog", "", true, false,
         QStringLiteral("…xy[cat]"), QStringLiteral("…xy[dog]")},
        {"a long end cut to the room", "", "cat", "dog", Repeated("b", 50), false, false,
         "[cat]" + QString(36, QLatin1Char('b')) + "…",
         "[dog]" + QString(36, QLatin1Char('b')) + "…"},
        {"an end cut after the view", "", "cat", "dog", "bb", false, true,
         QStringLiteral("[cat]bb…"), QStringLiteral("[dog]bb…")},
        {"a long change cut in its middle", "", Repeated("a", 50) + Repeated("b", 50), "x", "",
         false, false,
         "[" + QString(19, QLatin1Char('a')) + "…" + QString(20, QLatin1Char('b')) + "]",
         QStringLiteral("[x]")},
        {"a change of megabytes, its two ends shown", "",
         Repeated("a", 1'000'000) + Repeated("b", 1'000'000), "x", "", false, false,
         "[" + QString(19, QLatin1Char('a')) + "…" + QString(20, QLatin1Char('b')) + "]",
         QStringLiteral("[x]")},
        {"breaks as marks", "a\rb", "cat\r\ndog", "x", "\t1", false, false,
         QStringLiteral("a\\rb[cat\\r\\ndog]    1"), QStringLiteral("a\\rb[x]    1")},
        {"a mark never cut", "", Repeated("ab\r\n", 20), "", "", false, false,
         QStringLiteral("[ab\\r\\nab\\r\\nab\\r\\na…ab\\r\\nab\\r\\nab\\r\\n]"),
         QStringLiteral("[]")},
        {"a character never cut", Repeated("😀", 20), "cat", "😀😀", Repeated("b", 50), false, false,
         "…😀😀😀😀[cat]" + QString(27, QLatin1Char('b')) + "…",
         "…😀😀😀😀[😀😀]" + QString(26, QLatin1Char('b')) + "…"},
    };
    // Each row builds a fresh view, so no field carries over from the row before.
    for (const auto& c : cases) {
        ChangeView view;
        view.line = 1;
        view.lead = c.lead;
        view.taken = c.taken;
        view.put = c.put;
        view.tail = c.tail;
        view.leadCut = c.leadCut;
        view.tailCut = c.tailCut;
        // 40 is the room in UTF-16 units that every expected line was worked out for by hand.
        const app::ShownChange shown = app::ShowChange(view, 40);
        // Comparing as `std::string` makes a failure print both lines readably, and `c.row` names
        // the case.
        EXPECT_EQ(Bracketed(shown.before).toStdString(), c.before.toStdString()) << c.row;
        EXPECT_EQ(Bracketed(shown.after).toStdString(), c.after.toStdString()) << c.row;
        // Cuts may never go past the room, even where the change alone is megabytes long.
        EXPECT_LE(shown.before.text.size(), 40) << c.row;
        EXPECT_LE(shown.after.text.size(), 40) << c.row;
    }
}

}  // namespace
}  // namespace skorvane::testing
