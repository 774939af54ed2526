#include "platform/char_widths.h"

#include <QtMath>
#include <map>

namespace skorvane::vcl {

namespace {
// A tab is as wide as this many spaces wherever it stands, so that a line's parts measure
// the same apart and together.
constexpr int kSpacesInATab = 8;
}  // namespace

std::shared_ptr<const CharWidths> CharWidths::Shared(const QFont& font) {
    // Kept for the program's life: a few fonts at most, used on the windows' thread only.
    static std::map<QString, std::shared_ptr<const CharWidths>> shared;
    std::shared_ptr<const CharWidths>& widths = shared[font.key()];
    if (!widths) widths = std::make_shared<const CharWidths>(font);
    return widths;
}

CharWidths::CharWidths(const QFont& font)
    : metrics_(font),
      height_(qCeil(metrics_.ascent()) + qCeil(metrics_.descent())),
      ascent_(qCeil(metrics_.ascent())),
      tab_(metrics_.horizontalAdvance(QLatin1Char(' ')) * kSpacesInATab) {}

qreal CharWidths::OfBasic(char16_t unit) const {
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
    for (qsizetype i = 0; i < text.size(); i += units) sum += At(text, i, &units);
    return sum;
}

}  // namespace skorvane::vcl
