/*
 * Closes X dialogs over its own connection: it collects the whole window tree below the root, then
 * sends a delete request to each window whose type list names the dialog type. The count is of
 * requests sent, not of windows gone.
 */
#include "error_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace test {

namespace {

bool is_dialog(Display* d, Window w, Atom type, Atom dialog) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most the first 16 types are read. A window without the
    // property still gives Success, with actual None.
    if (XGetWindowProperty(d, w, type, 0, 16, False, XA_ATOM, &actual, &format, &count, &after, &data) != Success) return false;
    bool found = false;
    if (data != nullptr && actual == XA_ATOM && format == 32) {
        // Xlib returns format 32 items as longs, 8 bytes each on 64-bit Linux, which matches Atom.
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; i++) found = atoms[i] == dialog;
    }
    if (data != nullptr) XFree(data);
    return found;
}

void windows_below(Display* d, Window w, std::vector<Window>& out) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; i++) {
        out.push_back(children[i]);
        windows_below(d, children[i], out);
    }
    if (children != nullptr) XFree(children);
}

} // namespace

int close_dialog_windows(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return 0;
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
    std::vector<Window> windows;
    windows_below(d, DefaultRootWindow(d), windows);
    int asked = 0;
    for (const Window w : windows) {
        if (!is_dialog(d, w, type, dialog)) continue;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(close);
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        XSendEvent(d, w, False, NoEventMask, &e);
        asked++;
    }
    XFlush(d);
    XCloseDisplay(d);
    return asked;
}

} // namespace test
