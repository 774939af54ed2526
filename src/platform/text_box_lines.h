#pragma once
// The text of a text box as lines of UTF-16, each with its width. A line is measured in
// spans of a few thousand characters, cut where Qt shapes nothing across, each as the sum
// of its characters' advances or as Qt shapes it (CharWidths), so that an edit re-measures
// only the spans it touches and the place of any column is found without laying the line
// out: a box holding one line of ten million characters stays as quick to edit and to draw
// as one holding a word.

#include <QString>
#include <QStringView>
#include <compare>
#include <vector>

#include "platform/char_widths.h"

namespace skorvane::vcl {

struct TextPosition {
    qsizetype line = 0;
    qsizetype column = 0;  // in UTF-16 code units
    friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

class TextBoxLines {
  public:
    // What a span of a long line holds at most, in code units (one more where a character
    // would be cut that the boundary rules cannot place).
    static constexpr qsizetype kSpanLength = 4096;

    explicit TextBoxLines(const CharWidths& widths);

    // There is always at least one line, empty when the text is.
    qsizetype Count() const { return static_cast<qsizetype>(lines_.size()); }
    const QString& Line(qsizetype i) const { return lines_[static_cast<std::size_t>(i)].text; }
    TextPosition End() const;
    // The position made valid: within the text, and never inside a surrogate pair.
    TextPosition Clamp(TextPosition at) const;

    // Puts `text`, whose lines are separated by '\n' alone, in place of [from, to) and
    // returns where what it put in ends.
    TextPosition Replace(TextPosition from, TextPosition to, QStringView text);
    // [from, to) with '\n' between its lines.
    QString Text(TextPosition from, TextPosition to) const;
    QString Text() const { return Text({}, End()); }
    qsizetype Length() const { return length_; }
    // A position as the number of code units before it, a break counting one, and back.
    qsizetype OffsetOf(TextPosition at) const;
    TextPosition PositionAt(qsizetype offset) const;

    // Measures every line anew, in another font.
    void MeasureWith(const CharWidths& widths);

    qreal Width(qsizetype line) const { return lines_[static_cast<std::size_t>(line)].width; }
    qreal MaxWidth() const;
    // Where a column starts, from the start of its line.
    qreal X(TextPosition at) const;
    // The first column of the line whose character ends after `x`, and where it starts; the
    // line's end where `x` lies past it.
    qsizetype ColumnFrom(qsizetype line, qreal x, qreal* start) const;
    // The character boundary nearest to `x`.
    qsizetype ColumnAt(qsizetype line, qreal x) const;
    // The spans of a line that stand between two x, each drawn as it was measured.
    struct ShownSpan {
        qsizetype from, length;
        qreal x;
    };
    std::vector<ShownSpan> SpansBetween(qsizetype line, qreal left, qreal right) const;

  private:
    // The column under `x` and where it starts: with `nearest` the character boundary
    // nearest to it, else the column of the character it falls in.
    qsizetype ColumnUnder(qsizetype line, qreal x, bool nearest, qreal* start) const;
    struct Span {
        qsizetype length;
        qreal width;
    };
    using Spans = std::vector<Span>;
    struct MeasuredLine {
        QString text;
        Spans spans;
        qreal width = 0;
    };

    // Appends the spans of `text` to `into`, each cut where Qt would shape nothing across.
    void Measure(QStringView text, Spans& into) const;
    // The spans of `line`, whose text has had `removed` code units at `from` replaced by
    // `inserted` ones since it was measured in `old`.
    void Remeasure(MeasuredLine& line, qsizetype from, qsizetype removed, qsizetype inserted,
                   const Spans& old) const;
    // The code units of [from, to), a break counting one.
    qsizetype LengthOf(TextPosition from, TextPosition to) const;
    static qreal Sum(const Spans& spans);
    void Dropped(const MeasuredLine& line);
    void Added(const MeasuredLine& line);

    const CharWidths* widths_;
    std::vector<MeasuredLine> lines_;
    qsizetype length_ = 0;  // code units, with one for each break
    mutable qreal maxWidth_ = 0;
    mutable bool maxWidthKnown_ = true;
};

}  // namespace skorvane::vcl
