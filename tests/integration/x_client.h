#pragma once
// What every X client of the tests asks of the server about its windows.
#include <X11/Xlib.h>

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

}  // namespace test::x_client
