/*
 * Loads XTest at run time and sends key, pointer and button events through it. The constructor
 * looks the calls up, and each sending method returns early unless ready(), then flushes, since
 * Xlib may otherwise keep the request buffered. The display is borrowed: the destructor closes
 * only the library.
 */
#include "x_input.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include "support/needs.h"
#include "x_client.h"

namespace test {

using x_client::server;

XInput::XInput(void* display) : display_(display), library_(dlopen(needs::xtest, RTLD_NOW)) {
    if (display_ == nullptr || library_ == nullptr) return;
    button_ = reinterpret_cast<decltype(button_)>(dlsym(library_, "XTestFakeButtonEvent"));
    motion_ = reinterpret_cast<decltype(motion_)>(dlsym(library_, "XTestFakeMotionEvent"));
    // key_ is looked up last, and only with the other two found, because ready() tests key_ alone.
    if (button_ != nullptr && motion_ != nullptr) {
        key_ = reinterpret_cast<decltype(key_)>(dlsym(library_, "XTestFakeKeyEvent"));
    }
}

XInput::~XInput() {
    if (library_ != nullptr) dlclose(library_);
}

void XInput::key(unsigned long keysym, bool down) {
    if (!ready()) return;
    key_(display_, XKeysymToKeycode(server(display_), keysym), down ? True : False, CurrentTime);
    XFlush(server(display_));
}

void XInput::move(int x, int y) {
    if (!ready()) return;
    // Screen -1 means the one the pointer is on.
    motion_(display_, -1, x, y, CurrentTime);
    XFlush(server(display_));
}

void XInput::button(unsigned int button, bool down) {
    if (!ready()) return;
    button_(display_, button, down ? True : False, CurrentTime);
    XFlush(server(display_));
}

} // namespace test
