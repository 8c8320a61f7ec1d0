#include "x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace test {

namespace {

Display* server(void* display) { return static_cast<Display*>(display); }

bool titled(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
    const bool same = title == name;
    XFree(name);
    return same;
}

// The first mapped window with the title at or below `under`.
Window find_titled(Display* display, Window under, const std::string& title) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, under, &attributes) != 0 && attributes.map_state == IsViewable &&
        titled(display, under, title)) {
        return under;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; i++) found = find_titled(display, children[i], title);
    if (children != nullptr) XFree(children);
    return found;
}

// A channel of a pixel through its mask, as 8 bits.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long top = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / top);
}

} // namespace

XWindow::XWindow(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XWindow::~XWindow() {
    if (display_ != nullptr) XCloseDisplay(server(display_));
}

bool XWindow::find(const std::string& title) {
    if (display_ == nullptr) return false;
    window_ = find_titled(server(display_), DefaultRootWindow(server(display_)), title);
    return window_ != 0;
}

Picture XWindow::picture() {
    Picture picture;
    if (window_ == 0) return picture;
    Display* display = server(display_);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window_, &attributes) == 0) return picture;
    XImage* image = XGetImage(display, window_, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = static_cast<uint32_t>(image->width);
    picture.height = static_cast<uint32_t>(image->height);
    picture.rgba.reserve(size_t{4} * picture.width * picture.height);
    for (int y = 0; y < image->height; y++) {
        for (int x = 0; x < image->width; x++) {
            const unsigned long pixel = XGetPixel(image, x, y);
            for (const unsigned long mask : {image->red_mask, image->green_mask, image->blue_mask}) {
                picture.rgba.push_back(channel(pixel, mask));
            }
            picture.rgba.push_back(255);
        }
    }
    XDestroyImage(image);
    return picture;
}

void XWindow::request_close() {
    if (window_ == 0) return;
    Display* display = server(display_);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window_, False, NoEventMask, &event);
    XFlush(display);
}

void XWindow::press_key(unsigned long keysym) {
    if (window_ == 0) return;
    Display* display = server(display_);
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        XKeyEvent& key = event.xkey;
        key.type = type;
        key.display = display;
        key.window = window_;
        key.root = DefaultRootWindow(display);
        key.time = CurrentTime;
        key.same_screen = True;
        key.keycode = XKeysymToKeycode(display, keysym);
        XSendEvent(display, window_, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

} // namespace test
