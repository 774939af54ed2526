#pragma once
// The search box's corner: what the search reads its text with, at a glance, and why the
// search cannot be made while it cannot.

#include <QLabel>

#include "core/search_options.h"
#include "platform/memo.h"

namespace skorvane::app {

// Compact marks of the options that are on (".*", "Aa", "«»", "все", "AB"), drawn over the
// box's text in its top-right corner and taking no mouse click; their names as its tooltip.
// While the search cannot be made, its message follows in red, cut to the room right of the
// top line's text (half the box at least), whole in the tooltip. Nothing is drawn for the default
// search.
class SearchMark : public QLabel {
  public:
    explicit SearchMark(vcl::TMemo* box);

    void Show(const SearchOptions& options, const QString& fault);
    // A list of pairs taken by the runs in place of the boxes: "список: 12", the first fault
    // of its rows after it as above, and what it is in the tooltip.
    void ShowList(std::size_t rows, bool onePass, const QString& fault);
    const QString& Fault() const { return fault_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Set(const QString& marks, const QString& names, const QString& fault);
    void Refresh();
    void Place();
    int RoomForFault() const;

    vcl::TMemo* box_;
    QString marks_, fault_;
};

}  // namespace skorvane::app
