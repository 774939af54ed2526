// The text box places the cursor, takes clicks and draws every script where Qt's standard
// text box does: the oracle is a QPlainTextEdit of the same font beside it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

#include "platform/controls.h"

namespace skorvane::testing {
namespace {

using vcl::TMemo;

struct Script {
    const char* name;
    QString text;
};

const Script kScripts[] = {
    {"ASCII", QStringLiteral("Hello, world. AVAWAY")},
    {"a ligature", QStringLiteral("ffi office affine")},
    {"e with a combining accent", QStringLiteral("cafe\u0301 e\u0301te\u0301")},
    {"Arabic", QStringLiteral("مرحبا بالعالم")},
    {"Hebrew", QStringLiteral("שלום עולם")},
    {"Hebrew amid Latin", QStringLiteral("say שלום עולם twice")},
    {"Devanagari", QStringLiteral("नमस्ते दुनिया")},
    {"a ZWJ family emoji", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 family")},
    {"CJK", QStringLiteral("你好，世界")},
    {"tabs", QStringLiteral("a\tbc\tdefghijklm\tg")},
};

class TextBoxLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oracle.setLineWrapMode(QPlainTextEdit::NoWrap);
        oracle.setFont(box.font());
        oracle.setTabStopDistance(QFontMetricsF(box.font()).horizontalAdvance(u' ') * 8);
        oracle.setFrameShape(box.frameShape());
        oracle.resize(box.size());
        oracle.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        oracle.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box.show();
        oracle.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&oracle));
    }
    // The positions between user-perceived characters.
    static std::vector<int> Boundaries(const QString& text) {
        std::vector<int> at;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype p = 0; p >= 0; p = finder.toNextBoundary())
            at.push_back(static_cast<int>(p));
        return at;
    }
    int OracleX(int position) {
        QTextCursor cursor(oracle.document());
        cursor.setPosition(position);
        return oracle.cursorRect(cursor).x();
    }

    TMemo box{nullptr, {0, 0, 449, 80}};
    QPlainTextEdit oracle;
};

// The cursor at every boundary stands within a pixel of where Qt's box puts it.
TEST_F(TextBoxLayoutTest, TheCursorStandsWhereQtsBoxPutsItInEveryScript) {
    for (const Script& script : kScripts) {
        box.setPlainText(script.text);
        oracle.setPlainText(script.text);
        for (const int position : Boundaries(script.text)) {
            box.Select({0, position}, {0, position});
            EXPECT_NEAR(box.cursorRect().x(), OracleX(position), 1)
                << script.name << ", position " << position;
        }
    }
}

// A click anywhere along the line puts the cursor at the boundary Qt's box would.
TEST_F(TextBoxLayoutTest, AClickLandsWhereItWouldInQtsBox) {
    for (const Script& script : kScripts) {
        box.setPlainText(script.text);
        oracle.setPlainText(script.text);
        const int y = oracle.cursorRect().center().y();
        const int right = OracleX(static_cast<int>(script.text.size())) + 30;
        for (int x = 0; x < std::max(right, 120); x += 3) {
            const int expected = oracle.cursorForPosition(QPoint(x, y)).position();
            const vcl::TextPosition got = box.PositionAt(QPointF(x, y));
            // Where both boxes' boundaries stand within a pixel, a click between may go
            // either way: then the two choices stand at the same place.
            if (got.column != expected) {
                box.Select(got, got);
                EXPECT_NEAR(box.cursorRect().x(), OracleX(expected), 1)
                    << script.name << ", x " << x << ": " << got.column << " for " << expected;
            }
        }
    }
}

// What is drawn is what Qt's box draws, pixel for pixel but for the cursor.
TEST_F(TextBoxLayoutTest, EveryScriptIsDrawnAsQtsBoxDrawsIt) {
    for (const Script& script : kScripts) {
        box.setPlainText(script.text);
        oracle.setPlainText(script.text);
        box.clearFocus();
        oracle.clearFocus();
        QApplication::processEvents();
        const QImage ours = box.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage theirs =
            oracle.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(ours.size(), theirs.size());
        const int rows = std::min(ours.height(), 4 + box.fontMetrics().height() + 2);
        int differing = 0;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < ours.width(); ++x)
                differing += ours.pixel(x, y) != theirs.pixel(x, y);
        }
        EXPECT_EQ(differing, 0) << script.name;
    }
}

// A line too long to be laid out whole is measured in spans, each as Qt shapes it: where
// nothing is shaped across words (left-to-right scripts, no kerning in such lines), every
// boundary stands within a pixel of where Qt's layout of its word, after the words before it,
// puts it, the spans' edges included. (The oracle goes word by word because Qt's layout of a
// whole line this long cuts it into items of its own, inside words. Such a line's tabs are
// eight spaces wide wherever they stand, so that its spans measure the same apart: no tab
// stops to compare.)
TEST_F(TextBoxLayoutTest, ALongLineIsMeasuredInSpansAsQtShapesThem) {
    QFont unkerned = box.font();
    unkerned.setKerning(false);
    for (const char* name : {"ASCII", "a ligature", "e with a combining accent", "Devanagari",
                             "a ZWJ family emoji", "CJK"}) {
        const auto script =
            std::find_if(std::begin(kScripts), std::end(kScripts),
                         [&](const Script& s) { return QString::fromUtf8(name) == s.name; });
        ASSERT_NE(script, std::end(kScripts));
        const QStringList words = (script->text + QLatin1Char(' ')).split(QLatin1Char(' '));
        QString line;
        std::vector<qreal> oracle;  // by position
        qreal x = 0;
        while (line.size() <= 12'000) {
            for (qsizetype w = 0; w + 1 < words.size(); ++w) {
                const QString word = words[w] + QLatin1Char(' ');
                QTextLayout layout(word, unkerned);
                QTextOption option;
                option.setWrapMode(QTextOption::NoWrap);
                option.setFlags(QTextOption::IncludeTrailingSpaces);
                layout.setTextOption(option);
                layout.beginLayout();
                const QTextLine laid = layout.createLine();
                layout.endLayout();
                for (int p = 0; p < word.size(); ++p) oracle.push_back(x + laid.cursorToX(p));
                x += laid.naturalTextWidth();
                line += word;
            }
        }
        oracle.push_back(x);
        box.setPlainText(line);
        const vcl::TextBoxLines& lines = box.TextLines();
        for (const int position : Boundaries(line)) {
            const bool sampled =
                position < 300 || std::abs(position - 4096) < 300 || position > line.size() - 300;
            if (!sampled) continue;
            EXPECT_NEAR(lines.X({0, position}), oracle[static_cast<std::size_t>(position)], 1)
                << name << ", position " << position;
        }
    }
}

}  // namespace
}  // namespace skorvane::testing
