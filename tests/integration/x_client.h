#pragma once
// What every X client of the tests asks of the server about its windows.
#include <X11/Xlib.h>

#include <cstring>
#include <string>

namespace test::x_client {

// The classes keep the connection as void* so their headers need no Xlib.
inline Display* server(void* display) { return static_cast<Display*>(display); }

inline bool has_title(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

// The window manager's close request (WM_DELETE_WINDOW), as a player's
// click on the title bar's close sends it.
inline void request_close(Display* display, Window window) {
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace test::x_client
