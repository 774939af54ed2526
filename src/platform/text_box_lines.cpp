/*
 * Holds the text box's lines, each with its text, its spans and its width, and keeps them in step
 * through Replace, the only method here that changes the text. Replace clamps and orders the range
 * and adjusts the total length. It then either edits one line in place, re-measuring only the
 * spans around the change, or builds the new lines: the first keeps the old first line's spans
 * before the change, and the last keeps the old last line's spans after it. Dropped and Added keep
 * the widest width cached until a line as wide as it goes, after which MaxWidth recounts on
 * demand. X, ColumnUnder and SpansBetween walk a line's spans adding up widths, and hand
 * CharWidths only the one span in question.
 */
#include "platform/text_box_lines.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <iterator>

namespace skorvane::vcl {

// Starts with one empty line, so End and Clamp always have a last line to use; the widths object
// is kept by pointer and must outlive this one.
TextBoxLines::TextBoxLines(const CharWidths& widths) : widths_(&widths), lines_(1) {}

// Measure appends, so each line's spans are emptied first; every width may change, so the cached
// maximum is forgotten rather than updated line by line.
void TextBoxLines::MeasureWith(const CharWidths& widths) {
    widths_ = &widths;
    for (MeasuredLine& line : lines_) {
        line.spans.clear();
        Measure(line.text, line.spans);
        line.width = Sum(line.spans);
    }
    maxWidthKnown_ = false;
}

TextPosition TextBoxLines::End() const {
    return {Count() - 1, lines_.back().text.size()};
}

// Clamps the line first, then the column against that line's length. A column between the two
// halves of a surrogate pair moves back to the pair's start: in a line of "a" and one emoji (three
// code units), column 2 becomes 1.
TextPosition TextBoxLines::Clamp(TextPosition at) const {
    at.line = std::clamp<qsizetype>(at.line, 0, Count() - 1);
    const QString& text = Line(at.line);
    at.column = std::clamp<qsizetype>(at.column, 0, text.size());
    if (at.column > 0 && at.column < text.size() && text[at.column].isLowSurrogate() &&
        text[at.column - 1].isHighSurrogate()) {
        --at.column;
    }
    return at;
}

qreal TextBoxLines::Sum(const Spans& spans) {
    qreal sum = 0;
    for (const Span& span : spans) sum += span.width;
    return sum;
}

namespace {

// How far back from a span's longest a cut looks for the end of a word.
constexpr qsizetype kWordLookBack = 256;
// The characters around a cut that tell whether it falls inside a user-perceived one.
constexpr qsizetype kGraphemeContext = 32;

// Where a span that starts at `at` ends: after a space near its longest where there is
// one, else at a boundary between user-perceived characters, so that no span cuts what Qt
// shapes as one (a letter and its marks, a pair, an emoji sequence, a joined word).
qsizetype SpanEnd(QStringView text, qsizetype at, qsizetype longest) {
    // A span may run to `longest` code units past its start; when the rest of the text fits in
    // that, the rest is the last span.
    const qsizetype most = at + longest;
    if (most >= text.size()) return text.size();
    // Looks back at most kWordLookBack code units from the longest end for a space to end the span
    // after; end > at + 1 keeps such a span at least two code units long. With at 0, longest 4096
    // and the last space in reach at index 4000, the span ends at 4001.
    for (qsizetype end = most; end > most - kWordLookBack && end > at + 1; --end) {
        if (text[end - 1] == u' ') return end;
    }
    // Lacking a space, the grapheme finder gets only a window of up to kGraphemeContext code units
    // on each side of the longest end, never reaching back before `at`, so its cost does not grow
    // with the line.
    const qsizetype from = std::max(at, most - kGraphemeContext);
    const QStringView around =
        text.mid(from, std::min(text.size(), most + kGraphemeContext) - from);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, around.data(), around.size());
    graphemes.setPosition(most - from);
    if (graphemes.isAtBoundary()) return most;
    // toPreviousBoundary gives -1 where there is none; a boundary is taken only if it lies inside
    // the window past its start and leaves the span non-empty.
    const qsizetype before = graphemes.toPreviousBoundary();
    if (before > 0 && from + before > at) return from + before;
    // No boundary in the window: cut at the longest end, or one past it where it would split a
    // surrogate pair, making the span longest + 1 long; text[end] exists because most <
    // text.size().
    qsizetype end = most;  // one character longer than the context can tell
    if (text[end].isLowSurrogate()) ++end;
    return end;
}

}  // namespace

// Every SpanEnd result lies past `at`, so each pass makes progress and the spans' lengths add up
// to the text's size.
void TextBoxLines::Measure(QStringView text, Spans& into) const {
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = SpanEnd(text, at, kSpanLength);
        into.push_back({end - at, widths_->OfSpan(text.mid(at, end - at))});
        at = end;
    }
}

void TextBoxLines::Remeasure(MeasuredLine& line, qsizetype from, qsizetype removed,
                             qsizetype inserted, const Spans& old) const {
    // The spans wholly before the change and wholly after it are kept; the ones it touches
    // are measured anew as one stretch.
    Spans spans;
    qsizetype start = 0;
    std::size_t i = 0;
    // The test is strict: a span that ends exactly at `from` is measured again too, together with
    // what is put in at its end.
    for (; i < old.size() && start + old[i].length < from; ++i) {
        spans.push_back(old[i]);
        start += old[i].length;
    }
    qsizetype end = start;
    while (i < old.size() && end <= from + removed) end += old[i++].length;
    // end falls short of the removed range only when the old spans run out, as for an empty old
    // line.
    end = std::max(end, from + removed);
    // end - start is the stretch's old length; adding inserted - removed gives its length in the
    // new text. With old spans 4096, 4096 and 100 and 3 units typed at 5000: the first span is
    // kept, end reaches 8192, new text 4096..8195 is measured, and the 100-unit span is appended
    // as it was.
    Measure(QStringView(line.text).mid(start, end - start + inserted - removed), spans);
    spans.insert(spans.end(), old.begin() + static_cast<std::ptrdiff_t>(i), old.end());
    line.spans = std::move(spans);
    line.width = Sum(line.spans);
}

// A line at least as wide as the known maximum may have been the widest, so the maximum is
// forgotten rather than recomputed here.
void TextBoxLines::Dropped(const MeasuredLine& line) {
    if (line.width >= maxWidth_) maxWidthKnown_ = false;
}

// While the maximum is unknown nothing is tracked; MaxWidth recounts every line then.
void TextBoxLines::Added(const MeasuredLine& line) {
    if (maxWidthKnown_) maxWidth_ = std::max(maxWidth_, line.width);
}

TextPosition TextBoxLines::Replace(TextPosition from, TextPosition to, QStringView text) {
    // Both ends are clamped and swapped into order, so callers may pass the range either way
    // round.
    from = Clamp(from);
    to = Clamp(to);
    if (to < from) std::swap(from, to);
    // length_ is adjusted before the lines change, because LengthOf reads the lines as they still
    // are.
    length_ += text.size() - LengthOf(from, to);
    // One part per line of the result: "a\nb" gives two parts, text without a break gives one.
    const QList<QStringView> parts = text.split(u'\n');
    MeasuredLine& first = lines_[static_cast<std::size_t>(from.line)];
    if (parts.size() == 1 && from.line == to.line) {
        // Typing: the line changed where it is, its untouched spans kept.
        Dropped(first);
        // The old spans are moved out so that Remeasure can read them while it writes the line's
        // new ones.
        const Spans old = std::move(first.spans);
        first.text.replace(from.column, to.column - from.column, text.data(), text.size());
        Remeasure(first, from.column, to.column - from.column, text.size(), old);
        Added(first);
        return {from.line, from.column + text.size()};
    }
    const MeasuredLine& last = lines_[static_cast<std::size_t>(to.line)];
    std::vector<MeasuredLine> made(static_cast<std::size_t>(parts.size()));
    // The first new line starts with the old first line's head, and the last ends with the old
    // last line's tail; with one part both go into the same line. Replacing (0,1) to (1,1) over
    // "ab" and "cd" with "X" gives one line, "aXd".
    made.front().text = first.text.left(from.column);
    for (std::size_t i = 0; i < made.size(); ++i) made[i].text += parts[static_cast<qsizetype>(i)];
    made.back().text += QStringView(last.text).mid(to.column);
    // The first line keeps the spans of the old first line before the change, the last
    // those of the old last line after it; the lines between are measured whole.
    if (made.size() == 1) {
        // With one new line, everything after from.column counts as removed from the old first
        // line and as inserted in the new one, so Remeasure measures to the line's end and keeps
        // only the spans before the change.
        Remeasure(made.front(), from.column, first.text.size() - from.column,
                  made.front().text.size() - from.column, first.spans);
    } else {
        Remeasure(made.front(), from.column, first.text.size() - from.column, parts.front().size(),
                  first.spans);
        for (std::size_t i = 1; i + 1 < made.size(); ++i) Measure(made[i].text, made[i].spans);
        Spans after;
        qsizetype start = last.text.size();
        // Walks the old last line's spans from its end, keeping those that start at or after
        // to.column, that is, wholly after the change.
        for (auto span = last.spans.rbegin(); span != last.spans.rend(); ++span) {
            if (start - span->length < to.column) break;
            start -= span->length;
            after.insert(after.begin(), *span);
        }
        // What stands before the kept spans is measured from the last line's start.
        const qsizetype measured = made.back().text.size() - (last.text.size() - start);
        Measure(QStringView(made.back().text).left(measured), made.back().spans);
        made.back().spans.insert(made.back().spans.end(), after.begin(), after.end());
    }
    const TextPosition end{from.line + parts.size() - 1,
                           made.back().text.size() - (last.text.size() - to.column)};
    const auto begin = lines_.begin() + from.line;
    // The old lines' widths are dropped while they are still in lines_, before the moves below
    // overwrite them.
    std::for_each(begin, lines_.begin() + to.line + 1,
                  [this](const MeasuredLine& l) { Dropped(l); });
    for (MeasuredLine& line : made) {
        line.width = Sum(line.spans);
        Added(line);
    }
    // Overwrite the lines replaced, then take out or put in the difference.
    const std::size_t replaced = static_cast<std::size_t>(to.line - from.line + 1);
    // The lines both counts share are overwritten by move; `begin` stays valid because nothing has
    // reallocated the vector yet.
    const std::size_t kept = std::min(replaced, made.size());
    std::move(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(kept), begin);
    // With fewer new lines the surplus old ones are erased; with more, the rest are moved in after
    // those overwritten.
    if (replaced > made.size()) {
        lines_.erase(begin + static_cast<std::ptrdiff_t>(kept),
                     begin + static_cast<std::ptrdiff_t>(replaced));
    } else {
        lines_.insert(begin + static_cast<std::ptrdiff_t>(kept),
                      std::make_move_iterator(made.begin() + static_cast<std::ptrdiff_t>(kept)),
                      std::make_move_iterator(made.end()));
    }
    return end;
}

// Expects from <= to, both valid. Over several lines it adds the first line's tail, the last
// line's head, one per break and every line between: (0,1) to (2,1) over "ab", "cde", "f" gives 1
// + 1 + 2 + 3 = 7, the length of "b\ncde\nf".
qsizetype TextBoxLines::LengthOf(TextPosition from, TextPosition to) const {
    if (from.line == to.line) return to.column - from.column;
    qsizetype length = Line(from.line).size() - from.column + to.column + (to.line - from.line);
    for (qsizetype i = from.line + 1; i < to.line; ++i) length += Line(i).size();
    return length;
}

QString TextBoxLines::Text(TextPosition from, TextPosition to) const {
    from = Clamp(from);
    to = Clamp(to);
    if (to < from) std::swap(from, to);
    if (from.line == to.line) return Line(from.line).mid(from.column, to.column - from.column);
    QString text;
    text.reserve(LengthOf(from, to));
    text += QStringView(Line(from.line)).mid(from.column);
    for (qsizetype i = from.line + 1; i < to.line; ++i) {
        text += QLatin1Char('\n');
        text += Line(i);
    }
    text += QLatin1Char('\n');
    text += QStringView(Line(to.line)).left(to.column);
    return text;
}

qsizetype TextBoxLines::OffsetOf(TextPosition at) const {
    at = Clamp(at);
    return LengthOf({}, at);
}

TextPosition TextBoxLines::PositionAt(qsizetype offset) const {
    offset = std::clamp<qsizetype>(offset, 0, length_);
    qsizetype line = 0;
    while (offset > Line(line).size()) offset -= Line(line++).size() + 1;
    return Clamp({line, offset});
}

qreal TextBoxLines::MaxWidth() const {
    // Recounts every line only when a drop or a new font has left the maximum unknown; the members
    // are mutable, so a const call can keep the result.
    if (!maxWidthKnown_) {
        maxWidth_ = 0;
        for (const MeasuredLine& line : lines_) maxWidth_ = std::max(maxWidth_, line.width);
        maxWidthKnown_ = true;
    }
    return maxWidth_;
}

std::vector<TextBoxLines::ShownSpan> TextBoxLines::SpansBetween(qsizetype i, qreal left,
                                                                qreal right) const {
    const MeasuredLine& line = lines_[static_cast<std::size_t>(i)];
    std::vector<ShownSpan> shown;
    qreal x = 0;
    qsizetype column = 0;
    for (const Span& span : line.spans) {
        // Spans lie in order from x 0, so once one starts at or past `right`, no later span is
        // shown.
        if (x >= right) break;
        // A span is shown when its right edge passes `left`; one ending exactly at `left` is not.
        if (x + span.width > left) shown.push_back({column, span.length, x});
        x += span.width;
        column += span.length;
    }
    return shown;
}

qreal TextBoxLines::X(TextPosition at) const {
    at = Clamp(at);
    const MeasuredLine& line = lines_[static_cast<std::size_t>(at.line)];
    qreal x = 0;
    qsizetype start = 0;
    for (const Span& span : line.spans) {
        // The span holding the column is the first that ends after it, and CharWidths places the
        // column within that span's text alone; a column at the line's end falls through to the
        // full width.
        if (start + span.length > at.column) {
            return x + widths_->XInSpan(QStringView(line.text).mid(start, span.length),
                                        at.column - start);
        }
        x += span.width;
        start += span.length;
    }
    return x;
}

qsizetype TextBoxLines::ColumnUnder(qsizetype i, qreal x, bool nearest, qreal* start) const {
    const MeasuredLine& line = lines_[static_cast<std::size_t>(i)];
    qreal left = 0;
    qsizetype column = 0;
    for (const Span& span : line.spans) {
        // The first span whose right edge lies past x. An x below 0 falls in the first span; one
        // at or past the line's width gives the line's end and its width.
        if (left + span.width > x) {
            qreal inSpan = 0;
            const qsizetype at = widths_->ColumnInSpan(
                QStringView(line.text).mid(column, span.length), x - left, nearest, &inSpan);
            *start = left + inSpan;
            return column + at;
        }
        left += span.width;
        column += span.length;
    }
    *start = left;
    return column;
}

qsizetype TextBoxLines::ColumnFrom(qsizetype i, qreal x, qreal* start) const {
    return ColumnUnder(i, x, false, start);
}

qsizetype TextBoxLines::ColumnAt(qsizetype i, qreal x) const {
    qreal start = 0;
    // Clamp keeps a column returned by CharWidths off the middle of a surrogate pair.
    return Clamp({i, ColumnUnder(i, x, true, &start)}).column;
}

}  // namespace skorvane::vcl
