#include "platform/text_box_layouts.h"

#include <QFontMetricsF>
#include <QTextOption>

namespace skorvane::vcl {
namespace {

// The layouts kept at most: a few screens of lines, each of which costs its glyphs.
constexpr std::size_t kKept = 512;
// Tab stops every this many spaces' width, as the classic edit control's stops stood.
constexpr int kSpacesInATab = 8;

}  // namespace

void TextBoxLayouts::SetFont(const QFont& font) {
    font_ = font;
    tabStop_ = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * kSpacesInATab;
    laid_.clear();
}

const QTextLayout& TextBoxLayouts::LayoutOf(qsizetype index, const QString& text) const {
    const auto known = laid_.find(index);
    if (known != laid_.end() && known->second.text == text) return *known->second.layout;
    if (laid_.size() >= kKept) laid_.clear();
    auto layout = std::make_unique<QTextLayout>(text, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStop_);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    Laid& entry = laid_[index];
    entry.text = text;
    entry.layout = std::move(layout);
    return *entry.layout;
}

QTextLine TextBoxLayouts::Of(qsizetype index, const QString& text) const {
    return LayoutOf(index, text).lineAt(0);
}

}  // namespace skorvane::vcl
