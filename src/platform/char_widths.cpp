/*
 * Measures and draws a text box's text with caches kept per font. Shared hands out one CharWidths
 * for each font key. Single UTF-16 units are looked up in a table filled on demand, and
 * supplementary characters in a hash. A span made only of standalone characters measures as the
 * sum of their advances. Any other span is cut at its tabs into pieces, each laid out once by
 * QTextLayout and kept in a small cache, and each tab adds a fixed width. OfSpan, XInSpan,
 * ColumnInSpan and DrawShapedSpan all walk the same pieces, so what is drawn matches what is
 * measured.
 */
#include "platform/char_widths.h"

#include <QPainter>
#include <QTextOption>
#include <QtMath>
#include <map>

namespace skorvane::vcl {

namespace {
// A tab is as wide as this many spaces wherever it stands, so that a line's parts measure
// the same apart and together.
constexpr int kSpacesInATab = 8;
// The pieces of shaped spans whose layouts are kept: those of a screen or two.
constexpr qsizetype kPiecesKept = 64;

// A character that takes its own advance whatever stands beside it: of the scripts that
// are set one character after another, left to right, and no mark, joiner or selector. By
// ranges alone, since every character of a long line is asked.
bool StandsAlone(char16_t unit) {
    // A tab counts as standing alone because OfBasic gives it the fixed tab width, the same one
    // the shaped paths add.
    if (unit < 0x300) return unit >= 0x20 || unit == u'\t';
    if (unit < 0x530) return unit >= 0x370 && (unit < 0x483 || unit > 0x489);  // Greek, Cyrillic
    if (unit < 0x2010) return false;
    if (unit < 0x2028) return true;  // dashes, quotes, the ellipsis
    if (unit < 0x3000) return false;
    if (unit < 0xA000) {  // CJK, but for its combining marks
        return (unit < 0x302A || unit > 0x302F) && (unit < 0x3099 || unit > 0x309A);
    }
    return unit >= 0xAC00 && unit < 0xD7A4;  // Hangul syllables
}

// Calls `piece(from, to)` for each stretch between tabs and `tab(at)` for each tab.
template <typename Piece, typename Tab>
void ForEachPiece(QStringView span, Piece piece, Tab tab) {
    for (qsizetype at = 0; at < span.size();) {
        if (span[at] == u'\t') {
            // A callback that returns false ends the walk; the searches use this to stop at the
            // piece or tab that holds their column.
            if (!tab(at)) return;
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < span.size() && span[end] != u'\t') ++end;
        if (!piece(at, end)) return;
        at = end;
    }
}

}  // namespace

std::shared_ptr<const CharWidths> CharWidths::Shared(const QFont& font) {
    // Kept for the program's life: a few fonts at most, used on the windows' thread only.
    static std::map<QString, std::shared_ptr<const CharWidths>> shared;
    // The first ask for a key inserts an empty pointer, which the next line fills; fonts with the
    // same key share one set.
    std::shared_ptr<const CharWidths>& widths = shared[font.key()];
    if (!widths) widths = std::make_shared<const CharWidths>(font);
    return widths;
}

CharWidths::CharWidths(const QFont& font)
    : font_(font),
      metrics_(font),
      height_(qCeil(metrics_.ascent()) + qCeil(metrics_.descent())),
      ascent_(qCeil(metrics_.ascent())),
      tab_(metrics_.horizontalAdvance(QLatin1Char(' ')) * kSpacesInATab) {}

qreal CharWidths::OfBasic(char16_t unit) const {
    // The table, one entry for each of the 65536 units with -1 meaning not yet looked up, is
    // allocated on first use only.
    if (basic_.empty()) basic_.assign(0x10000, -1.0);
    qreal& width = basic_[unit];
    if (width < 0) width = unit == u'\t' ? tab_ : metrics_.horizontalAdvance(QChar(unit));
    return width;
}

qreal CharWidths::OfSupplementary(char32_t codePoint) const {
    const auto known = supplementary_.constFind(codePoint);
    if (known != supplementary_.cend()) return *known;
    const char32_t units[] = {codePoint};
    const qreal width = metrics_.horizontalAdvance(QString::fromUcs4(units, 1));
    supplementary_.insert(codePoint, width);
    return width;
}

qreal CharWidths::At(QStringView text, qsizetype at, qsizetype* units) const {
    const QChar unit = text[at];
    // An unpaired surrogate is measured as one unit through OfBasic.
    if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        *units = 2;
        return OfSupplementary(QChar::surrogateToUcs4(unit, text[at + 1]));
    }
    *units = 1;
    return OfBasic(unit.unicode());
}

qreal CharWidths::Of(QStringView text) const {
    qreal sum = 0;
    qsizetype units = 1;
    // At sets units, so the loop steps two for a surrogate pair.
    for (qsizetype i = 0; i < text.size(); i += units) sum += At(text, i, &units);
    return sum;
}

bool CharWidths::Simple(QStringView text) {
    for (const QChar c : text) {
        if (!StandsAlone(c.unicode())) return false;
    }
    return true;
}

const QTextLayout& CharWidths::PieceLayout(QStringView piece) const {
    // The piece's text is the key, so the same text met in different spans reuses one layout.
    const QString key = piece.toString();
    const auto known = pieces_.constFind(key);
    if (known != pieces_.cend()) return **known;
    // When the cache is full, all kept layouts are dropped at once rather than one at a time.
    if (pieces_.size() >= kPiecesKept) pieces_.clear();
    auto layout = std::make_shared<QTextLayout>(key, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);  // a piece's spaces take room too
    layout->setTextOption(option);
    // No wrapping and a single created line, so lineAt(0) always covers the whole piece.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    pieces_.insert(key, layout);
    return *layout;
}

QTextLine CharWidths::PieceLine(QStringView piece) const {
    return PieceLayout(piece).lineAt(0);
}

qreal CharWidths::OfSpan(QStringView span) const {
    qreal sum = 0;
    qsizetype at = 0;
    for (; at < span.size() && StandsAlone(span[at].unicode()); ++at)
        sum += OfBasic(span[at].unicode());
    // Otherwise the prefix sum is thrown away and the whole span is measured again, piece by
    // piece.
    if (at == span.size()) return sum;
    qreal width = 0;
    ForEachPiece(
        span,
        [&](qsizetype from, qsizetype to) {
            width += PieceLine(span.mid(from, to - from)).naturalTextWidth();
            return true;
        },
        [&](qsizetype) {
            width += tab_;
            return true;
        });
    return width;
}

qreal CharWidths::XInSpan(QStringView span, qsizetype column) const {
    // For a simple span the x is just the advance of the first column units.
    if (Simple(span)) return Of(span.left(column));
    qreal x = 0;
    qreal found = -1;
    ForEachPiece(
        span,
        [&](qsizetype from, qsizetype to) {
            const QTextLine line = PieceLine(span.mid(from, to - from));
            if (column < to) {
                // cursorToX works inside the piece, so the piece's start offset x is added.
                found = x + line.cursorToX(static_cast<int>(column - from));
                return false;
            }
            x += line.naturalTextWidth();
            return true;
        },
        [&](qsizetype at) {
            // A column at a tab, or before it, stands at the tab's left edge.
            if (column <= at) {
                found = x;
                return false;
            }
            x += tab_;
            return true;
        });
    // A column at or past the span's end stands at its full width.
    return found >= 0 ? found : x;
}

qsizetype CharWidths::ColumnInSpan(QStringView span, qreal x, bool nearest, qreal* start) const {
    if (Simple(span)) {
        qreal left = 0;
        qsizetype units = 1;
        for (qsizetype column = 0; column < span.size(); column += units) {
            const qreal width = At(span, column, &units);
            if (left + width > x) {
                // Rounding to the nearer boundary: with left 16, width 8 and x 21, 5 is more than
                // 4, so the column after is taken and start is 24.
                const bool after = nearest && x - left > width / 2;
                *start = after ? left + width : left;
                return after ? column + units : column;
            }
            left += width;
        }
        *start = left;
        // An x past the end gives the span's size, and start is the span's full width.
        return span.size();
    }
    qreal left = 0;
    qsizetype found = -1;
    ForEachPiece(
        span,
        [&](qsizetype from, qsizetype to) {
            const QTextLine line = PieceLine(span.mid(from, to - from));
            if (left + line.naturalTextWidth() > x) {
                // CursorBetweenCharacters picks the nearest boundary; CursorOnCharacter picks the
                // character under x.
                const int at = line.xToCursor(x - left, nearest ? QTextLine::CursorBetweenCharacters
                                                                : QTextLine::CursorOnCharacter);
                found = from + at;
                *start = left + line.cursorToX(at);
                return false;
            }
            left += line.naturalTextWidth();
            return true;
        },
        [&](qsizetype at) {
            if (left + tab_ > x) {
                // A tab rounds the same way as a character: past half its width, the column after
                // it is taken.
                const bool after = nearest && x - left > tab_ / 2;
                found = after ? at + 1 : at;
                *start = after ? left + tab_ : left;
                return false;
            }
            left += tab_;
            return true;
        });
    if (found >= 0) return found;
    *start = left;
    return span.size();
}

void CharWidths::DrawShapedSpan(QPainter& painter, QPointF at, QStringView span) const {
    qreal x = at.x();
    ForEachPiece(
        span,
        [&](qsizetype from, qsizetype to) {
            const QTextLayout& layout = PieceLayout(span.mid(from, to - from));
            const QTextLine line = layout.lineAt(0);
            // The layout draws from its line's top, so y is raised by the ascent to put the
            // baseline on at.y().
            layout.draw(&painter, QPointF(x, at.y() - line.ascent()));
            // It advances by the same naturalTextWidth that OfSpan sums, so the next piece lands
            // where it was measured.
            x += line.naturalTextWidth();
            return true;
        },
        [&](qsizetype) {
            x += tab_;
            return true;
        });
}

}  // namespace skorvane::vcl
