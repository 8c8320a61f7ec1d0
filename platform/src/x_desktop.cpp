#include "x_desktop.h"

#include "platform/window_manager.h"
#include "platform/x_errors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace platform {

namespace {

// A 32-bit property's first value, or 0 without one.
unsigned long first_value(Display* display, Window window, const char* name, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actual, &format, &count, &left, &data) !=
            Success ||
        data == nullptr) {
        return 0;
    }
    const unsigned long value = count == 1 && format == 32 ? *reinterpret_cast<unsigned long*>(data) : 0;
    XFree(data);
    return value;
}

// Every mapped window below `under`, `depth` levels down at most: a window
// manager keeps each client in a frame of its own.
void mapped_windows(Display* display, Window under, int depth, std::vector<Window>& found) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (depth == 0 || XQueryTree(display, under, &root, &up, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; i++) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
        found.push_back(children[i]);
        mapped_windows(display, children[i], depth - 1, found);
    }
    if (children != nullptr) XFree(children);
}

// The parent of process `pid` (from /proc/<pid>/stat), or 0.
int parent_of(int pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return 0;
    char text[512];
    const size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const char* after_name = std::strrchr(text, ')');
    int parent = 0;
    char state = 0;
    return after_name != nullptr && std::sscanf(after_name + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
}

// Whether process `process` is `pid` or was started by it (or by one it
// started): a wrapper's dialog runs in a child of its own.
bool is_or_descends_from(int process, int pid) {
    for (int level = 0; process > 1 && level < 16; level++, process = parent_of(process)) {
        if (process == pid) return true;
    }
    return false;
}

// The mapped window of process `pid` or of one it started (by _NET_WM_PID,
// which both dialog programs' toolkits set), or 0.
Window window_of(Display* display, int pid) {
    std::vector<Window> windows;
    mapped_windows(display, DefaultRootWindow(display), 3, windows);
    for (const Window window : windows) {
        const unsigned long owner = first_value(display, window, "_NET_WM_PID", XA_CARDINAL);
        if (owner != 0 && owner < (1ul << 31) && is_or_descends_from(static_cast<int>(owner), pid)) return window;
    }
    return 0;
}

// The kinds of error told so far: error code, request and minor code.
struct ToldErrors {
    std::mutex mutex;
    std::set<std::tuple<int, int, int>> kinds;
};

ToldErrors& told_errors() {
    static ToldErrors told;
    return told;
}

// Runs on the thread whose request failed, inside Xlib: it may look up
// texts, but sends nothing to the server.
int log_x_error(Display* display, XErrorEvent* error) {
    {
        ToldErrors& told = told_errors();
        std::lock_guard lock(told.mutex);
        if (!told.kinds.emplace(error->error_code, error->request_code, error->minor_code).second) return 0;
    }
    char what[160] = "";
    XGetErrorText(display, error->error_code, what, sizeof what);
    char request[80] = "";
    const std::string code = std::to_string(error->request_code);
    // The core requests have names; an extension's have its opcode only.
    if (error->request_code < 128) XGetErrorDatabaseText(display, "XRequest", code.c_str(), "", request, sizeof request);
    const std::string name =
        request[0] != '\0' ? request : "request " + code + "." + std::to_string(error->minor_code);
    std::printf("[desktop] the X server refused a request, passed over: %s in %s (resource 0x%lx)\n", what,
                name.c_str(), error->resourceid);
    return 0;
}

} // namespace

void install_x_error_handler() { XSetErrorHandler(log_x_error); }

// The window manager's check window, when it is one of the root window's
// children (a stale name would be an id no window has).
bool announced_manager(Display* display) {
    const Window root = DefaultRootWindow(display);
    const Window named = first_value(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    Window root_again = 0, parent = 0, *children = nullptr;
    unsigned int child_count = 0;
    if (named == 0 || XQueryTree(display, root, &root_again, &parent, &children, &child_count) == 0) return false;
    const bool live = std::find(children, children + child_count, named) != children + child_count;
    if (children != nullptr) XFree(children);
    return live;
}

bool x_window_manager_runs() {
    const XConnection connection;
    return connection.get() != nullptr && announced_manager(connection.get());
}

XConnection::XConnection(bool open) : display_(open ? XOpenDisplay(nullptr) : nullptr) {}

XConnection::~XConnection() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

namespace {

// A structure event of the root window's children (their mapping among them).
Bool is_root_structure_event(Display*, XEvent* event, XPointer root) {
    return event->xany.window == *reinterpret_cast<Window*>(root) &&
           (event->type == CreateNotify || event->type == DestroyNotify || event->type == MapNotify ||
            event->type == UnmapNotify || event->type == ReparentNotify || event->type == ConfigureNotify ||
            event->type == GravityNotify || event->type == CirculateNotify);
}

} // namespace

MappedWindowWatch::MappedWindowWatch(Display* display) : display_(display) {
    if (display_ == nullptr) return;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, DefaultRootWindow(display_), &attributes) != 0) {
        kept_mask_ = attributes.your_event_mask;
    }
    XSelectInput(display_, DefaultRootWindow(display_), kept_mask_ | SubstructureNotifyMask);
    XSync(display_, False);
}

MappedWindowWatch::~MappedWindowWatch() {
    if (display_ == nullptr) return;
    XSelectInput(display_, DefaultRootWindow(display_), kept_mask_);
    seen();  // the events it asked for, left in the queue, go with it
}

bool MappedWindowWatch::seen() {
    if (display_ == nullptr) return false;
    // What the server did so far is in the queue once it answered.
    XSync(display_, False);
    Window root = DefaultRootWindow(display_);
    XEvent event;
    while (XCheckIfEvent(display_, &event, is_root_structure_event, reinterpret_cast<XPointer>(&root))) {
        if (event.type == MapNotify) mapped_ = true;
    }
    return mapped_;
}

bool tie_dialog_window(Display* display, unsigned long parent, int pid) {
    const Window dialog = window_of(display, pid);
    Window tied_to = 0;
    if (dialog != 0 && (XGetTransientForHint(display, dialog, &tied_to) == 0 || tied_to != parent)) {
        XSetTransientForHint(display, dialog, parent);
    }
    XSync(display, False);
    return dialog != 0;
}

bool raise_dialog_window(Display* display, unsigned long parent, int pid) {
    const Window root = DefaultRootWindow(display);
    const Window dialog = window_of(display, pid);
    if (dialog != 0 && announced_manager(display)) {
        // Asked as a pager asks (source 2): the player's click wants it, so
        // no focus-stealing rule of the window manager holds it back.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = dialog;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = static_cast<long>(parent);
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else if (dialog != 0) {
        XRaiseWindow(display, dialog);
        XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
    }
    XSync(display, False);
    return dialog != 0;
}

} // namespace platform
