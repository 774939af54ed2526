#include "platform/text_box_lines.h"

#include <algorithm>
#include <iterator>

namespace skorvane::vcl {

TextBoxLines::TextBoxLines(const CharWidths& widths) : widths_(&widths), lines_(1) {}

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

void TextBoxLines::Append(Spans& into, Span span) {
    if (span.length == 0) return;
    if (!into.empty() && into.back().length + span.length <= kSpanLength) {
        into.back().length += span.length;
        into.back().width += span.width;
        return;
    }
    into.push_back(span);
}

qreal TextBoxLines::Sum(const Spans& spans) {
    qreal sum = 0;
    for (const Span& span : spans) sum += span.width;
    return sum;
}

void TextBoxLines::Measure(QStringView text, Spans& into) const {
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kSpanLength, text.size() - at);
        if (at + length < text.size() && text[at + length].isLowSurrogate()) ++length;
        Append(into, {length, widths_->Of(text.mid(at, length))});
        at += length;
    }
}

void TextBoxLines::Slice(const MeasuredLine& line, qsizetype from, qsizetype to,
                         Spans& into) const {
    qsizetype start = 0;
    for (const Span& span : line.spans) {
        const qsizetype end = start + span.length;
        if (start >= to) break;
        const qsizetype left = std::max(start, from);
        const qsizetype right = std::min(end, to);
        if (left == start && right == end) {
            Append(into, span);
        } else if (left < right) {
            Append(into,
                   {right - left, widths_->Of(QStringView(line.text).mid(left, right - left))});
        }
        start = end;
    }
}

void TextBoxLines::Dropped(const MeasuredLine& line) {
    if (line.width >= maxWidth_) maxWidthKnown_ = false;
}

void TextBoxLines::Added(const MeasuredLine& line) {
    if (maxWidthKnown_) maxWidth_ = std::max(maxWidth_, line.width);
}

TextPosition TextBoxLines::Replace(TextPosition from, TextPosition to, QStringView text) {
    from = Clamp(from);
    to = Clamp(to);
    if (to < from) std::swap(from, to);
    length_ += text.size() - LengthOf(from, to);
    const QList<QStringView> parts = text.split(u'\n');
    MeasuredLine& first = lines_[static_cast<std::size_t>(from.line)];
    if (parts.size() == 1 && from.line == to.line) {
        // Typing: the line changed where it is, its untouched spans kept.
        Spans spans;
        Slice(first, 0, from.column, spans);
        Measure(text, spans);
        Slice(first, to.column, first.text.size(), spans);
        Dropped(first);
        first.text.replace(from.column, to.column - from.column, text.data(), text.size());
        first.spans = std::move(spans);
        first.width = Sum(first.spans);
        Added(first);
        return {from.line, from.column + text.size()};
    }
    const MeasuredLine& last = lines_[static_cast<std::size_t>(to.line)];
    std::vector<MeasuredLine> made(static_cast<std::size_t>(parts.size()));
    made.front().text = first.text.left(from.column);
    Slice(first, 0, from.column, made.front().spans);
    for (std::size_t i = 0; i < made.size(); ++i) {
        made[i].text += parts[static_cast<qsizetype>(i)];
        Measure(parts[static_cast<qsizetype>(i)], made[i].spans);
    }
    made.back().text += QStringView(last.text).mid(to.column);
    Slice(last, to.column, last.text.size(), made.back().spans);
    const TextPosition end{from.line + parts.size() - 1,
                           made.back().text.size() - (last.text.size() - to.column)};
    const auto begin = lines_.begin() + from.line;
    std::for_each(begin, lines_.begin() + to.line + 1,
                  [this](const MeasuredLine& l) { Dropped(l); });
    for (MeasuredLine& line : made) {
        line.width = Sum(line.spans);
        Added(line);
    }
    // Overwrite the lines replaced, then take out or put in the difference.
    const std::size_t replaced = static_cast<std::size_t>(to.line - from.line + 1);
    const std::size_t kept = std::min(replaced, made.size());
    std::move(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(kept), begin);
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
    if (!maxWidthKnown_) {
        maxWidth_ = 0;
        for (const MeasuredLine& line : lines_) maxWidth_ = std::max(maxWidth_, line.width);
        maxWidthKnown_ = true;
    }
    return maxWidth_;
}

qreal TextBoxLines::X(TextPosition at) const {
    at = Clamp(at);
    const MeasuredLine& line = lines_[static_cast<std::size_t>(at.line)];
    qreal x = 0;
    qsizetype start = 0;
    for (const Span& span : line.spans) {
        if (start + span.length > at.column) {
            return x + widths_->Of(QStringView(line.text).mid(start, at.column - start));
        }
        x += span.width;
        start += span.length;
    }
    return x;
}

qsizetype TextBoxLines::ColumnFrom(qsizetype i, qreal x, qreal* start) const {
    const MeasuredLine& line = lines_[static_cast<std::size_t>(i)];
    qreal left = 0;
    qsizetype column = 0;
    for (const Span& span : line.spans) {
        if (left + span.width > x) {
            const qsizetype end = column + span.length;
            qsizetype units = 1;
            for (; column < end; column += units) {
                const qreal width = widths_->At(line.text, column, &units);
                if (left + width > x) break;
                left += width;
            }
            *start = left;
            return column;
        }
        left += span.width;
        column += span.length;
    }
    *start = left;
    return column;
}

qsizetype TextBoxLines::ColumnAt(qsizetype line, qreal x) const {
    qreal start = 0;
    const qsizetype column = ColumnFrom(line, x, &start);
    const QString& text = Line(line);
    if (column >= text.size()) return text.size();
    qsizetype units = 1;
    const qreal width = widths_->At(text, column, &units);
    return x - start > width / 2 ? column + units : column;
}

}  // namespace skorvane::vcl
