/*
 * For a tooltip event over an item view, works out whether the item under the pointer is cut by
 * the viewport's edge, and shows its whole text only then.
 */
#include "platform/item_tool_tip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace skorvane::vcl {

void ShowTextIfCut(QAbstractItemView* view, QHelpEvent* event) {
    const QModelIndex index = view->indexAt(event->pos());
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect item = view->visualRect(index);
    constexpr int kMargin = 3;  // between the icon, if any, and the text, and at the edges
    const bool hasIcon = !index.data(Qt::DecorationRole).isNull();
    const int iconWidth = hasIcon ? view->style()->pixelMetric(QStyle::PM_SmallIconSize) : 0;
    // The estimated right end: an item at 0 with no icon and text 100 wide ends at 106, so a
    // 100-pixel viewport shows the tooltip.
    const int textEnd =
        item.left() + iconWidth + 2 * kMargin + view->fontMetrics().horizontalAdvance(text);
    if (!index.isValid() || text.isEmpty() || textEnd <= view->viewport()->width()) {
        QToolTip::hideText();
        event->ignore();
        return;
    }
    QToolTip::showText(event->globalPos(), text, view->viewport(), item);
}

}  // namespace skorvane::vcl
