#pragma once
// The size of the frame that the window manager puts around a window, asked before the
// window is first shown, so that it can be centred by its outer size from the start.

#include <QMargins>
#include <optional>

class QWidget;

namespace skorvane::vcl {

// The frame's widths on the four sides, where the window manager tells them in advance
// (_NET_REQUEST_FRAME_EXTENTS on X11); nothing elsewhere.
std::optional<QMargins> FrameExtentsInAdvance(QWidget* window);

}  // namespace skorvane::vcl
