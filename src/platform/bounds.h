#pragma once
// Where a control stands in its parent, in pixels, as the windows' layout tables give it.

class QWidget;

namespace skorvane::vcl {

struct Bounds {
    int left, top, width, height;
};

void Place(QWidget* control, const Bounds& bounds);

}  // namespace skorvane::vcl
