#pragma once
// The whole name of an item that its view shows cut at the edge, as a tooltip.

class QAbstractItemView;
class QHelpEvent;

namespace skorvane::vcl {

// For a view's tooltip event: shows the item's whole text where the view cuts it, and no
// tooltip where the text shows whole.
void ShowTextIfCut(QAbstractItemView* view, QHelpEvent* event);

}  // namespace skorvane::vcl
