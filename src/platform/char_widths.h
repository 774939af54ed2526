#pragma once
// The advance of each character of a font, looked up once and kept, and the advance of a
// span of text as Qt shapes it: a text box measures a long line in spans, each the sum of
// its characters' advances where none of them is shaped with its neighbours, else as Qt
// lays the span out, so that a line of millions of characters is measured without being
// laid out whole, and any span of it apart from the rest.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

namespace skorvane::vcl {

class CharWidths {
  public:
    explicit CharWidths(const QFont& font);
    // The one set of a font's advances that every text box of that font shares.
    static std::shared_ptr<const CharWidths> Shared(const QFont& font);

    // The sum of the advances of the text's characters; a surrogate pair is one character.
    qreal Of(QStringView text) const;
    // The advance of the character that starts at `at` and how many code units it takes.
    qreal At(QStringView text, qsizetype at, qsizetype* units) const;
    qreal Height() const { return height_; }
    qreal Ascent() const { return ascent_; }

    // Whether the text measures as the sum of its characters' advances: none of them is
    // joined, combined, reordered or put in a sequence with its neighbours, or set right
    // to left.
    static bool Simple(QStringView text);
    // A span's advance: the sum where it is simple, else as Qt shapes it, tabs apart.
    qreal OfSpan(QStringView span) const;
    // Where a column of a span stands from the span's start.
    qreal XInSpan(QStringView span, qsizetype column) const;
    // The column of a span at `x`: the boundary nearest to it, or (not `nearest`) the start
    // of the character that ends after it; `start` is where that column stands.
    qsizetype ColumnInSpan(QStringView span, qreal x, bool nearest, qreal* start) const;
    // Draws a span that is not simple as it is measured, its baseline's left end at `at`.
    void DrawShapedSpan(QPainter& painter, QPointF at, QStringView span) const;

  private:
    qreal OfBasic(char16_t unit) const;
    qreal OfSupplementary(char32_t codePoint) const;
    // The layout of a piece of a shaped span, one with no tab in it.
    QTextLine PieceLine(QStringView piece) const;
    const QTextLayout& PieceLayout(QStringView piece) const;

    QFont font_;
    QFontMetricsF metrics_;
    qreal height_;
    qreal ascent_;
    qreal tab_;
    mutable std::vector<qreal> basic_;  // by UTF-16 unit; negative until looked up
    mutable QHash<char32_t, qreal> supplementary_;
    mutable QHash<QString, std::shared_ptr<QTextLayout>> pieces_;  // the last few laid out
};

}  // namespace skorvane::vcl
