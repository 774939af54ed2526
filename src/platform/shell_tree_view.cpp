#include "platform/shell_tree_view.h"

namespace skorvane::vcl {

TShellTreeView::TShellTreeView(QWidget* parent, const Bounds& bounds) : QTreeView(parent) {
    setHeaderHidden(true);
    setIndentation(kIndent);
    setRootIsDecorated(false);
    setFocusPolicy(Qt::StrongFocus);
    Place(this, bounds);
}

}  // namespace skorvane::vcl
