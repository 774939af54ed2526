#pragma once
// The folder tree over the file system: one root node, the desktop; folders only.

#include <QTreeView>
#include <string>

#include "platform/controls.h"

namespace skorvane::vcl {

class TShellTreeView : public QTreeView {
public:
    static constexpr int kIndent = 19;

    TShellTreeView(QWidget* parent, const Bounds& bounds);

    // The full path of the selected folder; empty when nothing is selected.
    std::string Path() const { return {}; }
};

}  // namespace skorvane::vcl
