/*
 * Drives a private X server in the player's place: windows are found and asked about over one
 * connection, and keys and clicks go through XInput over the same one. A window manager may run
 * beside it, either a thread here with its own connection or an openbox process, and both are
 * ended by the destructor. Queries about windows give 0, false or an empty string when the server
 * could not be reached. The active window and the stacking order are read from root properties
 * that openbox keeps; the thread here sets neither.
 */
#include "desktop.h"
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>
#include "support/needs.h"

namespace test {

namespace {

using x_client::has_title;
using x_client::server;

// A window gone between the listing and the question about it is no fault
// of the program's: the desktop's requests about it are let go.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// The property is a list of types, so one match among its first 16 entries is enough. A window
// without the property still gives Success, but with null data, and counts as no dialog.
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
    // Xlib hands out format 32 items as longs whatever their width, which is why the data can be
    // read as an array of Atom.
    for (unsigned long i = 0; i < count; i++) found = found || reinterpret_cast<Atom*>(data)[i] == dialog;
    XFree(data);
    return found;
}

} // namespace

Desktop::Desktop(const std::string& display) : name_(display) {
    // Xlib's default handler ends the process on an error. The handler is one for the whole
    // process, so it also covers the window manager thread's connection.
    XSetErrorHandler(ignore_error);
    display_ = XOpenDisplay(display.c_str());
    input_ = std::make_unique<XInput>(display_);
}

// The thread must be joined before the members it reads go away, and waits at most about one 50 ms
// poll to see stop_. Openbox is reaped after its signal so that no zombie stays, and the
// connection is closed last.
Desktop::~Desktop() {
    stop_ = true;
    if (manager_.joinable()) manager_.join();
    if (openbox_ > 0) {
        kill(openbox_, SIGTERM);
        waitpid(openbox_, nullptr, 0);
    }
    if (display_ != nullptr) XCloseDisplay(server(display_));
}

void Desktop::start_window_manager() {
    // A second connection of its own: after the thread starts, it alone uses this one, so the two
    // threads share no Display and need no locking between them.
    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr) return;
    const Window root = DefaultRootWindow(display);
    // The redirect turns other clients' map and configure calls on top-level windows into requests
    // to this connection. Nothing is shown until the loop below carries them out.
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    // Announced as EWMH asks: the root names a window that names itself.
    const Window check = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom supporting = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    for (const Window on : {root, check}) {
        XChangeProperty(display, on, supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    }
    // The server has taken the redirect and the announcement before this returns, so a program
    // started afterwards cannot map a window unnoticed.
    XSync(display, False);
    manager_ = std::thread([this, display] {
        while (!stop_) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapRequest) {
                    // Mapped before focused: the server refuses the focus to a window that is not
                    // viewable.
                    XMapRaised(display, event.xmaprequest.window);
                    XSetInputFocus(display, event.xmaprequest.window, RevertToPointerRoot, CurrentTime);
                } else if (event.type == ConfigureRequest) {
                    const XConfigureRequestEvent& request = event.xconfigurerequest;
                    // The request is granted as it came. The mask names the fields the client set,
                    // so the others in this structure are not applied.
                    XWindowChanges changes{request.x,     request.y,     request.width,  request.height,
                                           request.border_width, request.above, request.detail};
                    XConfigureWindow(display, request.window, static_cast<unsigned>(request.value_mask), &changes);
                }
            }
            XFlush(display);
            pollfd readable{ConnectionNumber(display), POLLIN, 0};
            // The wait ends after 50 ms even without events, so that stop_ is looked at again.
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
    // Must outlive the spawn, as envp points into it. Openbox gets these two variables alone and
    // nothing of the test's own environment.
    const std::string display = "DISPLAY=" + name_;
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("--sm-disable"), nullptr};
    char* envp[] = {const_cast<char*>(display.c_str()), const_cast<char*>("HOME=/nonexistent"), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp) != 0) {
        why = "openbox could not be started";
        return false;
    }
    // Kept before the wait below, so the destructor ends the process even when the announcement
    // never comes.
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
        // An openbox that has already exited ends the wait early. This call has reaped it, so the
        // id is dropped: the destructor must not signal a number the system may have given to
        // another process.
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

namespace {

// A mapped window with the title at or below `under`, `depth` levels down at
// most: a window manager that reparents keeps each client in a frame of its
// own.
Window find_client(Display* display, Window under, const std::string& title, bool dialog, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    // Children come bottom first, so of several matches on one level the lowest in the stack can
    // win. A window with the title but of the other kind is still searched below.
    for (unsigned int i = 0; i < count && found == 0; i++) {
        XWindowAttributes attributes;
        // Skipping an unviewable window skips its whole subtree, and loses nothing: a window is
        // viewable only when its ancestors are mapped too.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
        if (has_title(display, children[i], title) && is_dialog(display, children[i]) == dialog) {
            found = children[i];
        } else if (depth > 1) {
            found = find_client(display, children[i], title, dialog, depth - 1);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

} // namespace

unsigned long Desktop::find_top_level(const std::string& title, bool dialog) {
    if (display_ == nullptr) return 0;
    Display* display = server(display_);
    // With a depth of 3, the root's children are level 1, a client inside a frame is level 2, and
    // one level more is still searched.
    return find_client(display, DefaultRootWindow(display), title, dialog, 3);
}

bool Desktop::geometry(unsigned long window, int& x, int& y, int& width, int& height) {
    if (display_ == nullptr) return false;
    Display* display = server(display_);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    Window child = 0;
    // The attributes give a place relative to the parent, which may be a frame. A client at 5,25
    // in a borderless frame at 100,100 is reported here at 105,125.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    width = attributes.width;
    height = attributes.height;
    return true;
}

std::string Desktop::class_of(unsigned long window) {
    if (display_ == nullptr) return "";
    XClassHint hint{};
    if (XGetClassHint(server(display_), window, &hint) == 0) return "";
    // Copied before the frees below, since both strings of the hint belong to the caller.
    const std::string name = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

unsigned long Desktop::transient_for(unsigned long window) {
    if (display_ == nullptr) return 0;
    Window parent = 0;
    return XGetTransientForHint(server(display_), window, &parent) != 0 ? parent : 0;
}

namespace {

// The root window's list of windows under the property's name.
std::vector<Window> root_windows(Display* display, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, 1024, False,
                           XA_WINDOW, &type, &format, &count, &left, &data) == Success &&
        data != nullptr) {
        if (format == 32) windows.assign(reinterpret_cast<Window*>(data), reinterpret_cast<Window*>(data) + count);
        XFree(data);
    }
    return windows;
}

} // namespace

unsigned long Desktop::active_window() {
    if (display_ == nullptr) return 0;
    const std::vector<Window> active = root_windows(server(display_), "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active.front();
}

bool Desktop::above(unsigned long upper, unsigned long lower) {
    if (display_ == nullptr) return false;
    const std::vector<Window> stacking = root_windows(server(display_), "_NET_CLIENT_LIST_STACKING");
    const auto at_upper = std::find(stacking.begin(), stacking.end(), upper);
    const auto at_lower = std::find(stacking.begin(), stacking.end(), lower);
    // The list runs from bottom to top, so in {A, B, C} C is above A because 2 > 0. False also
    // covers a window not listed, so it does not prove the reverse order.
    return at_upper != stacking.end() && at_lower != stacking.end() && at_upper > at_lower;
}

void Desktop::activate(unsigned long window) {
    if (display_ == nullptr) return;
    Display* display = server(display_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // a pager's request
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the masks a window manager selects there, though the event names the
    // window. The thread above handles only map and configure requests, so this has an effect
    // under openbox alone.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void Desktop::move_pointer_away() { input_->move(0, 0); }

void Desktop::press(unsigned long keysym) {
    input_->key(keysym, true);
    input_->key(keysym, false);
}

void Desktop::click(int x, int y) {
    point_at(x, y);
    // The toolkit sees the pointer over the button before it goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    click_in_place();
}

void Desktop::point_at(int x, int y) { input_->move(x, y); }

void Desktop::click_in_place() {
    input_->button(Button1, true);
    input_->button(Button1, false);
}

bool Desktop::pointer_held() {
    if (display_ == nullptr) return false;
    Display* display = server(display_);
    // A grab of our own is refused while another client holds one; one we
    // got is let go at once.
    const int result = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync, GrabModeAsync, None,
                                    None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(display, CurrentTime);
    XFlush(display);
    // Other refusals, such as a frozen pointer, do not count as held. The question must come from
    // a connection other than the holder's, since a client may grab again over its own grab.
    return result == AlreadyGrabbed;
}

void Desktop::request_close(unsigned long window) {
    if (display_ == nullptr) return;
    x_client::request_close(server(display_), window);
}

} // namespace test
