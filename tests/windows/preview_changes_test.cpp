// How the preview shows a file's diff: long lines cut so that each change stays in sight.

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "app/preview.h"

namespace skorvane::testing {
namespace {

std::string Repeated(char c, std::size_t n) {
    return std::string(n, c);
}

// Cut at 20 characters; the expected lines written out by hand.
TEST(PreviewChanges, LongLinesAreCutAroundTheirChange) {
    const std::string names = "--- a/f\n+++ b/f\n@@ -1 +1 @@\n";
    const std::string a30 = Repeated('a', 30);
    const struct {
        const char* row;
        std::string hunk;
        QString shown;  // past the names and the hunk's head
    } cases[] = {
        {"short lines whole", "-abc\n+abd\n", QStringLiteral("-abc\\n\n+abd\\n\n")},
        {"a change past the cut, both lines from before it",
         "-" + a30 + "b" + Repeated('c', 10) + "\n+" + a30 + "X" + Repeated('c', 10) + "\n",
         QStringLiteral("-…aaaaabcccccccccc\\n\n+…aaaaaXcccccccccc\\n\n")},
        {"a change in the middle, cut on both sides",
         "-" + a30 + "b" + a30 + "\n+" + a30 + "X" + a30 + "\n",
         QStringLiteral("-…aaaaabaaaaaaaaaaaaa…\\n\n+…aaaaaXaaaaaaaaaaaaa…\\n\n")},
        {"a change near the start, cut at the end only", "-ab" + a30 + "\n+aX" + a30 + "\n",
         QStringLiteral("-abaaaaaaaaaaaaaaaaa…\\n\n+aXaaaaaaaaaaaaaaaaa…\\n\n")},
        {"the second pair of a block cut by its own change",
         "-x\n-" + a30 + "b\n+y\n+" + a30 + "X\n",
         QStringLiteral("-x\\n\n-…aaaaab\\n\n+y\\n\n+…aaaaaX\\n\n")},
        {"a line put in alone, and context, from their start", " " + a30 + "\n+" + a30 + "\n",
         QStringLiteral(" aaaaaaaaaaaaaaaaaaa…\n+aaaaaaaaaaaaaaaaaaa…\\n\n")},
    };
    for (const auto& c : cases) {
        const QString shown = app::ChangesForDisplay(names + c.hunk, 20);
        EXPECT_EQ(shown.section(QLatin1Char('\n'), 3), c.shown) << c.row << "\n"
                                                                << shown.toStdString();
    }
}

}  // namespace
}  // namespace skorvane::testing
