#pragma once
// The advance of each character of a font, looked up once and kept: a text box measures its
// lines as the sum of their characters' advances, so that a line of millions of characters
// is measured without being laid out, and any part of it is measured apart from the rest.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringView>
#include <memory>
#include <vector>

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

  private:
    qreal OfBasic(char16_t unit) const;
    qreal OfSupplementary(char32_t codePoint) const;

    QFontMetricsF metrics_;
    qreal height_;
    qreal ascent_;
    qreal tab_;
    mutable std::vector<qreal> basic_;  // by UTF-16 unit; negative until looked up
    mutable QHash<char32_t, qreal> supplementary_;
};

}  // namespace skorvane::vcl
