/*
 * Asks an X11 window manager for a window's frame widths before the window is mapped. It checks
 * the manager's supported list, sends the request message to the root window, then polls the
 * window's frame property for a short while. Builds without XCB, other platforms and managers
 * without the feature give nothing.
 */
#include "platform/frame_extents.h"

#include <QGuiApplication>
#include <QWidget>

#if SKORVANE_HAS_XCB
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#endif

namespace skorvane::vcl {

#if SKORVANE_HAS_XCB
namespace {

// XCB replies are allocated with malloc and are released here with free.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    // Asked with only-if-exists off, so the atom is created when missing; a failed reply gives
    // XCB_ATOM_NONE.
    ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<uint16_t>(strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The values of a window's CARDINAL or ATOM property.
std::vector<uint32_t> Property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name,
                               xcb_atom_t type, uint32_t most) {
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, most), nullptr),
        &std::free);
    // Only 32-bit values are read; the value length is in bytes, so 4 cardinals take 16 bytes and
    // give 4 values.
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

bool WindowManagerSupports(xcb_connection_t* x, xcb_window_t root, xcb_atom_t feature) {
    // Reads up to 1024 atoms of the root window's supported list.
    for (uint32_t atom : Property(x, root, Atom(x, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024)) {
        if (atom == feature) return true;
    }
    return false;
}

}  // namespace

std::optional<QMargins> FrameExtentsInAdvance(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return std::nullopt;
    xcb_connection_t* x = x11->connection();
    // The first screen's root window, which receives the request.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const xcb_atom_t request = Atom(x, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = Atom(x, "_NET_FRAME_EXTENTS");
    if (!WindowManagerSupports(x, root, request)) return std::nullopt;
    // winId gives the native window, creating it if needed, so the property can be asked of it
    // before it is shown.
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // Sent to the root with the substructure masks, the way window-manager requests are delivered;
    // flushed so the manager gets it before polling starts.
    xcb_send_event(x, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(x);
    // The window manager answers by setting the property; a short wait, once per window.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::vector<uint32_t> v = Property(x, id, extents, XCB_ATOM_CARDINAL, 4);
        if (v.size() == 4) {
            // _NET_FRAME_EXTENTS lists left, right, top, bottom, while QMargins takes left, top,
            // right, bottom, hence v[2] before v[1].
            return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                            static_cast<int>(v[3]));
        }
        // 50 tries 4 ms apart: about 200 ms at most before giving up.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return std::nullopt;
}

#else

std::optional<QMargins> FrameExtentsInAdvance(QWidget*) {
    return std::nullopt;
}

#endif

}  // namespace skorvane::vcl
