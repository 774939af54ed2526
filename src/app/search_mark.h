#pragma once
// The search box's corner: what the search reads its text with, at a glance, and why the
// search cannot be made while it cannot.

#include <QAbstractScrollArea>
#include <QLabel>

#include "core/search_options.h"

namespace skorvane::app {

// Compact marks of the options that are on (".*", "Aa", "«»", "все", "AB"), drawn over the
// box's text in its top-right corner and taking no mouse click; their names as its tooltip.
// While the search cannot be made, its message follows in red, cut to the room there is,
// whole in the tooltip. Nothing is drawn for the default search.
class SearchMark : public QLabel {
  public:
    explicit SearchMark(QAbstractScrollArea* box);

    void Show(const SearchOptions& options, const QString& fault);
    const QString& Fault() const { return fault_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Refresh();
    void Place();

    QAbstractScrollArea* box_;
    QString marks_, fault_;
};

}  // namespace skorvane::app
