/*
 * Asks the X server which window holds the input focus and, only when it is the given window,
 * moves the focus to the pointer root and straight back so a new focus-in arrives.
 */
#include "x11_focus.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace corvane {

bool redeliverX11Focus(QWindow *window) {
    if (!window) return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t *c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!reply) return false;
    const xcb_window_t focus = reply->focus;
    // The reply is heap memory owned by the caller, hence the free.
    std::free(reply);
    if (focus != id) return false;  // the focus is elsewhere: that is the window manager's decision
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    // Sends both buffered focus requests at once, in order.
    xcb_flush(c);
    return true;
}

}  // namespace corvane
