#pragma once
// The lines of a text box that are short enough to be laid out as Qt's own text boxes lay
// them out: shaped, kerned, in both directions (bidi), with tab stops every eight spaces.
// Their layouts are made when a line is first drawn or measured and kept for the lines seen
// last; a line longer than that is measured in spans instead (TextBoxLines), so that a paste
// of megabytes in one line costs no layout.

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <unordered_map>

namespace skorvane::vcl {

class TextBoxLayouts {
  public:
    // Up to this many code units Qt's layout keeps up with typing.
    static constexpr qsizetype kLongestLaidOut = 10'000;
    static bool LaysOut(const QString& line) { return line.size() <= kLongestLaidOut; }

    explicit TextBoxLayouts(const QFont& font) { SetFont(font); }
    void SetFont(const QFont& font);
    const QFont& Font() const { return font_; }

    // The line's one text line, laid out for `text`; `index` only finds it again.
    QTextLine Of(qsizetype index, const QString& text) const;
    const QTextLayout& LayoutOf(qsizetype index, const QString& text) const;

  private:
    struct Laid {
        QString text;
        std::unique_ptr<QTextLayout> layout;
    };

    QFont font_;
    qreal tabStop_ = 0;
    mutable std::unordered_map<qsizetype, Laid> laid_;  // by line
};

}  // namespace skorvane::vcl
