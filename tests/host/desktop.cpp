#include "desktop.h"
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include "support/needs.h"

namespace test {

namespace {

using x_client::has_title;
using x_client::server;

// A window gone between the listing and the question about it is no fault
// of the program's: the desktop's requests about it are let go.
int ignore_error(Display*, XErrorEvent*) { return 0; }

bool is_dialog(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), 0, 16, False, XA_ATOM,
                           &type, &format, &count, &left, &data) != Success ||
        data == nullptr) {
        return false;
    }
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    bool found = false;
    for (unsigned long i = 0; i < count; i++) found = found || reinterpret_cast<Atom*>(data)[i] == dialog;
    XFree(data);
    return found;
}

} // namespace

Desktop::Desktop(const std::string& display) : name_(display) {
    XSetErrorHandler(ignore_error);
    display_ = XOpenDisplay(display.c_str());
    // XTest's development files are not installed here, so its three calls
    // are looked up when the desktop starts.
    xtest_ = dlopen(needs::xtest, RTLD_NOW);
    if (xtest_ == nullptr) return;
    fake_key_ = reinterpret_cast<decltype(fake_key_)>(dlsym(xtest_, "XTestFakeKeyEvent"));
    fake_button_ = reinterpret_cast<decltype(fake_button_)>(dlsym(xtest_, "XTestFakeButtonEvent"));
    fake_motion_ = reinterpret_cast<decltype(fake_motion_)>(dlsym(xtest_, "XTestFakeMotionEvent"));
    if (fake_button_ == nullptr || fake_motion_ == nullptr) fake_key_ = nullptr;
}

Desktop::~Desktop() {
    stop_ = true;
    if (manager_.joinable()) manager_.join();
    if (openbox_ > 0) {
        kill(openbox_, SIGTERM);
        waitpid(openbox_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(server(display_));
    if (xtest_ != nullptr) dlclose(xtest_);
}

void Desktop::start_window_manager() {
    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr) return;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    // Announced as EWMH asks: the root names a window that names itself.
    const Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    for (const Window on : {root, check}) {
        XChangeProperty(display, on, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    }
    XSync(display, False);
    manager_ = std::thread([this, display] {
        while (!stop_) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapRequest) {
                    XMapRaised(display, event.xmaprequest.window);
                    XSetInputFocus(display, event.xmaprequest.window, RevertToPointerRoot, CurrentTime);
                } else if (event.type == ConfigureRequest) {
                    const XConfigureRequestEvent& request = event.xconfigurerequest;
                    XWindowChanges changes{request.x,     request.y,     request.width,  request.height,
                                           request.border_width, request.above, request.detail};
                    XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
                }
            }
            XFlush(display);
            pollfd readable{ConnectionNumber(display), POLLIN, 0};
            poll(&readable, 1, 50);
        }
        XCloseDisplay(display);
    });
}

bool Desktop::start_openbox(std::string& why) {
    const char* program = needs::openbox;
    if (display_ == nullptr || access(program, X_OK) != 0) {
        why = display_ == nullptr ? "no X server" : "openbox is not installed";
        return false;
    }
    const std::string display = "DISPLAY=" + name_;
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("--sm-disable"), nullptr};
    char* envp[] = {const_cast<char*>(display.c_str()), const_cast<char*>("HOME=/nonexistent"), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp) != 0) {
        why = "openbox could not be started";
        return false;
    }
    openbox_ = pid;
    // It is up once the root names its check window.
    Display* server_display = server(display_);
    const Atom supporting = XInternAtom(server_display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        const bool announced = XGetWindowProperty(server_display, DefaultRootWindow(server_display), supporting, 0, 1,
                                                  False, XA_WINDOW, &type, &format, &count, &left, &data) == Success &&
                               count == 1;
        if (data != nullptr) XFree(data);
        if (announced) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            openbox_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "openbox did not announce itself";
    return false;
}

unsigned long Desktop::find_dialog(const std::string& title) { return find_top_level(title, true); }

unsigned long Desktop::find_main_window(const std::string& title) { return find_top_level(title, false); }

unsigned long Desktop::find_top_level(const std::string& title, bool dialog) {
    if (display_ == nullptr) return 0;
    Display* display = server(display_);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; i++) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            has_title(display, children[i], title) && is_dialog(display, children[i]) == dialog) {
            found = children[i];
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool Desktop::geometry(unsigned long window, int& x, int& y, int& width, int& height) {
    if (display_ == nullptr) return false;
    Display* display = server(display_);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
    return true;
}

std::string Desktop::class_of(unsigned long window) {
    if (display_ == nullptr) return "";
    XClassHint hint{};
    if (XGetClassHint(server(display_), window, &hint) == 0) return "";
    const std::string name = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

void Desktop::move_pointer_away() {
    if (!ready()) return;
    fake_motion_(display_, -1, 0, 0, CurrentTime);
    XFlush(server(display_));
}

void Desktop::press(unsigned long keysym) {
    if (!ready()) return;
    const unsigned int code = XKeysymToKeycode(server(display_), keysym);
    fake_key_(display_, code, True, CurrentTime);
    fake_key_(display_, code, False, CurrentTime);
    XFlush(server(display_));
}

void Desktop::click(int x, int y) {
    if (!ready()) return;
    fake_motion_(display_, -1, x, y, CurrentTime);
    XFlush(server(display_));
    // The toolkit sees the pointer over the button before it goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fake_button_(display_, Button1, True, CurrentTime);
    fake_button_(display_, Button1, False, CurrentTime);
    XFlush(server(display_));
}

void Desktop::request_close(unsigned long window) {
    if (display_ == nullptr) return;
    x_client::request_close(server(display_), window);
}

} // namespace test
