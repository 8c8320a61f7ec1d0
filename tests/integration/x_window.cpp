/*
 * Finds a window by its title on an X server, then reads its pixels, sends it requests and plays
 * input into it through an XInput on the same connection. find() stores the window's id, and the
 * methods that need a window send nothing while that id is 0. Pointer input passes through
 * point_at, which turns window coordinates into screen ones; key input passes through set_key,
 * which gives the window the focus first.
 */
#include "x_window.h"
#include "x_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace test {

namespace {

using x_client::has_title;
using x_client::server;

// Every mapped window with the title at or below `under`, with its area.
void find_titled(Display* display, Window under, const std::string& title,
                 std::vector<std::pair<Window, long>>& found) {
    XWindowAttributes attributes;
    // IsViewable also requires every ancestor to be mapped, so a window inside a hidden parent is
    // not found.
    if (XGetWindowAttributes(display, under, &attributes) != 0 && attributes.map_state == IsViewable &&
        has_title(display, under, title)) {
        found.emplace_back(under, long{attributes.width} * attributes.height);
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // A window that has gone since its parent was listed ends only its own branch; the search goes
    // on with its siblings.
    if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; i++) find_titled(display, children[i], title, found);
    if (children != nullptr) XFree(children);
}

std::vector<std::pair<Window, long>> titled_windows(Display* display, const std::string& title) {
    std::vector<std::pair<Window, long>> found;
    find_titled(display, DefaultRootWindow(display), title, found);
    // Largest first, since find() takes the front. Windows of equal area may come in either order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return found;
}

// How long a player's finger holds a button down.
constexpr auto button_held = std::chrono::milliseconds(60);

// A channel of a pixel through its mask, as 8 bits.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    // Without this a zero mask would reach __builtin_ctzl, undefined for 0, and then a division by
    // zero.
    if (mask == 0) return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long top = mask >> shift;
    // The field is scaled by its own maximum, so a full channel gives 255 at any depth. With mask
    // 0xF800 the shift is 11 and top is 31: a field of 16 gives 16 * 255 / 31 = 131.
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / top);
}

} // namespace

// display_ is declared before input_, so the connection exists when XInput is given it. If opening
// fails it is null and XInput stays not ready. The error handler set here holds for the whole
// process, not just this connection.
XWindow::XWindow(const std::string& display)
    : display_(XOpenDisplay(display.c_str())), input_(std::make_unique<XInput>(display_)) {
    // A window may go between finding it and a request to it (a program
    // ending, its window made again): the request does nothing, where
    // Xlib's own handler would end the test's process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

// The connection closes before input_ is destroyed, so the XTest library is still loaded while
// Xlib shuts the display down. XInput's destructor must therefore not use the display.
XWindow::~XWindow() {
    if (display_ != nullptr) XCloseDisplay(server(display_));
}

bool XWindow::find(const std::string& title) {
    if (display_ == nullptr) return false;
    const auto found = titled_windows(server(display_), title);
    // A search that finds nothing also drops the window found earlier. The id is not refreshed by
    // itself: a window made again needs another find().
    window_ = found.empty() ? 0 : found.front().first;
    return window_ != 0;
}

Picture XWindow::picture() {
    Picture picture;
    if (window_ == 0) return picture;
    Display* display = server(display_);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window_, &attributes) == 0) return picture;
    // The server refuses this for a window partly off the screen. As the error handler returns,
    // the image is then null and the picture stays empty.
    XImage* image = XGetImage(display, window_, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.width = static_cast<uint32_t>(image->width);
    picture.height = static_cast<uint32_t>(image->height);
    picture.rgba.reserve(size_t{4} * picture.width * picture.height);
    for (int y = 0; y < image->height; y++) {
        for (int x = 0; x < image->width; x++) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Going through the masks in this order gives red, green, blue whatever the pixel
            // layout of the server.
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
    x_client::request_close(server(display_), window_);
}

void XWindow::resize(int width, int height) {
    if (window_ == 0) return;
    Display* display = server(display_);
    const int screen = DefaultScreen(display);
    // On a screen 1920 wide, a width of 800 puts the left edge at 560; a window larger than the
    // screen gets a negative place. This only sends the request, so the new size may not be in
    // effect on return.
    XMoveResizeWindow(display, window_, (DisplayWidth(display, screen) - width) / 2,
                      (DisplayHeight(display, screen) - height) / 2, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XFlush(display);
}

void XWindow::press_key(unsigned long keysym) { hold_key(keysym, 0); }

void XWindow::hold_key(unsigned long keysym, int milliseconds) {
    set_key(keysym, true);
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    set_key(keysym, false);
}

void XWindow::set_key(unsigned long keysym, bool down) {
    if (window_ == 0) return;
    // The keyboard's focus on the window, as a click on it gives it.
    if (down) XSetInputFocus(server(display_), window_, RevertToParent, CurrentTime);
    // A release leaves the focus alone, so it goes to whichever window has it by then.
    input_->key(keysym, down);
}

void XWindow::point_at(int x, int y) {
    if (window_ == 0) return;
    Display* display = server(display_);
    int screen_x = 0, screen_y = 0;
    Window child = 0;
    // XTest moves the pointer in screen coordinates, so the window's current place is asked of the
    // server at each call.
    XTranslateCoordinates(display, window_, DefaultRootWindow(display), x, y, &screen_x, &screen_y, &child);
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    input_->move(screen_x, screen_y);
}

void XWindow::click(int x, int y) {
    if (window_ == 0) return;
    point_at(x, y);
    input_->button(Button1, true);
    std::this_thread::sleep_for(button_held);
    input_->button(Button1, false);
}

void XWindow::scroll(int x, int y, int steps) {
    if (window_ == 0 || steps == 0) return;
    point_at(x, y);
    for (int n = 0; n < std::abs(steps); n++) {
        // A notch is one press and release of a wheel button: steps of -3 give three such pairs of
        // Button4.
        for (const bool down : {true, false}) input_->button(steps > 0 ? Button5 : Button4, down);
    }
}

bool XWindow::answers_ping(std::chrono::seconds limit) {
    if (window_ == 0) return false;
    Display* display = server(display_);
    const Window root = DefaultRootWindow(display);
    // The answer comes to the root window, where the window manager listens.
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const long stamp = 4242;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    // A client answers by sending the message back with its data unchanged, so the stamp tells
    // this ping's answer from another's.
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display, window_, False, NoEventMask, &event);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Everything waiting is read, and events other than the answer are dropped, among them the
        // notices the root's mask brings in. With a limit of zero the outer loop never runs and
        // the result is false.
        while (XPending(display) > 0) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                static_cast<Atom>(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == stamp) {
                // The mask is taken off on both ways out; otherwise the root's events would go on
                // queueing on this connection.
                XSelectInput(display, root, NoEventMask);
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XSelectInput(display, root, NoEventMask);
    return false;
}

} // namespace test
