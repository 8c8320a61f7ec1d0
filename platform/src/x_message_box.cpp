/*
 * Shows a modal message box with plain Xlib calls and blocks the calling thread until it is
 * answered or the caller's stop function returns true. The text is first turned into one-byte
 * characters and wrapped by measured width, and the resulting lines fix the window's size. One Box
 * value carries the window, font, drawing context and layout from there into property setting,
 * painting and event handling. Its size and close atom must therefore be filled in before the
 * properties are written, and the events selected before the window is mapped.
 */
#include "x_message_box.h"
#include "x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

namespace platform {

namespace {

constexpr int margin = 16;
constexpr int wrap_width = 560;
constexpr int button_width = 80, button_height = 26;
// Longest sleep between two calls of the stop function while no events arrive, so a stop request
// is noticed within about this time.
constexpr int stop_poll_ms = 100;

// The core font's bytes for UTF-8 text: Latin-1, each character beyond it
// (or a broken sequence) a question mark.
std::string latin1(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length, and 0 marks a byte that cannot start
        // a character, such as a stray continuation byte.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (int k = 1; whole && k < length; k++) whole = (static_cast<unsigned char>(text[i + k]) >> 6) == 2;
        if (!whole) {
            out += '?';
            // Only one byte is skipped, so decoding resumes at the very next one. A three-byte
            // character cut after two bytes gives two question marks, and a valid character after
            // it is still read.
            i++;
            continue;
        }
        // The mask drops the length bits of the lead byte. For the bytes C3 A9 the length is 2, C3
        // & 1F is 3, and 3 shifted by six with 29 added gives E9, which fits in one output byte.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; k++) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += code < 0x100 ? static_cast<char>(code) : '?';
        i += length;
    }
    return out;
}

int text_width(XFontStruct* font, const std::string& text) {
    return XTextWidth(font, text.c_str(), static_cast<int>(text.size()));
}

// The text's lines as the box shows them: its own line breaks, and words
// wrapped at the box's width. A word wider than the box (a long path) is
// broken where the box ends, on lines of its own, so that the box stays as
// wide as a screen can show.
std::vector<std::string> wrapped(const std::string& text, XFontStruct* font) {
    std::vector<std::string> lines;
    std::istringstream paragraphs(latin1(text));
    for (std::string paragraph; std::getline(paragraphs, paragraph);) {
        std::istringstream words(paragraph);
        std::string line;
        // Extraction splits on any whitespace, so runs of spaces, tabs and indentation shrink to
        // the single space put back between words.
        for (std::string word; words >> word;) {
            while (text_width(font, word) > wrap_width) {
                if (!line.empty()) lines.push_back(line);
                line.clear();
                // At least one byte is taken each time, even if it alone is too wide, so the word
                // shrinks on every pass and the loop ends.
                size_t fits = 1;
                while (fits + 1 < word.size() && text_width(font, word.substr(0, fits + 1)) <= wrap_width) fits++;
                lines.push_back(word.substr(0, fits));
                word.erase(0, fits);
            }
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && text_width(font, longer) > wrap_width) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
        }
        // Pushed even when empty, which keeps a blank line of the text as a blank line in the box.
        // Entirely empty text gives no lines at all.
        lines.push_back(line);
    }
    return lines;
}

// Has no destructor: the function that fills it in also frees the window, font and drawing
// context.
struct Box {
    Display* display = nullptr;
    Window window = 0;
    XFontStruct* font = nullptr;
    GC gc = nullptr;
    std::vector<std::string> lines;
    int width = 0, height = 0, line_height = 0;
    Atom delete_window = 0;

    // The button hangs off the bottom right corner, so width and height must be set before drawing
    // or hit testing.
    int button_x() const { return width - margin - button_width; }
    int button_y() const { return height - margin - button_height; }
    bool on_button(int x, int y) const {
        return x >= button_x() && x < button_x() + button_width && y >= button_y() && y < button_y() + button_height;
    }

    void draw() const {
        XClearWindow(display, window);
        for (size_t i = 0; i < lines.size(); i++) {
            // X places text by its baseline, hence the ascent added to the top margin.
            XDrawString(display, window, gc, margin, margin + font->ascent + static_cast<int>(i) * line_height,
                        lines[i].c_str(), static_cast<int>(lines[i].size()));
        }
        // The default button: a frame inside a frame, "OK" in the middle.
        XDrawRectangle(display, window, gc, button_x(), button_y(), button_width - 1, button_height - 1);
        // An X outline covers one pixel more than the width it is given. The outer frame's 79
        // covers 80 pixels, and the inner frame's 75, starting two in, covers 76 and leaves two on
        // each side.
        XDrawRectangle(display, window, gc, button_x() + 2, button_y() + 2, button_width - 5, button_height - 5);
        const int label = XTextWidth(font, "OK", 2);
        XDrawString(display, window, gc, button_x() + (button_width - label) / 2,
                    button_y() + (button_height + font->ascent - font->descent) / 2, "OK", 2);
    }
};

void set_properties(const Box& box, const std::string& title) {
    Display* display = box.display;
    const std::string name = latin1(title);
    XStoreName(display, box.window, name.c_str());
    // The older name property above gets the Latin-1 form, while this one carries the title's
    // UTF-8 bytes unchanged.
    XChangeProperty(display, box.window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    char res_name[] = "fennik", res_class[] = "Fennik";
    XClassHint hint{res_name, res_class};
    XSetClassHint(display, box.window, &hint);
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib reads format 32 data as an array of long, which matches the size of Atom, so the atom's
    // address can be passed directly.
    XChangeProperty(display, box.window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
    XSizeHints size{};
    size.flags = PPosition | PMinSize | PMaxSize;
    // Equal minimum and maximum sizes ask the window manager not to let the user resize the box,
    // whose layout is computed once.
    size.min_width = size.max_width = box.width;
    size.min_height = size.max_height = box.height;
    XSetWMNormalHints(display, box.window, &size);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, box.window, &hints);
    // Taking part in this protocol makes closing the window arrive as a client message. Otherwise
    // a window manager may cut the whole connection, which belongs to the caller.
    Atom protocols[] = {box.delete_window};
    XSetWMProtocols(display, box.window, protocols, 1);
}

// What an event does to the box: true when it answers the message.
bool answers(const Box& box, const XEvent& event, bool& pressed, bool focus_on_map) {
    switch (event.type) {
    case Expose:
        // Exposures come in runs counting down to 0. Since a draw repaints everything, only the
        // last of a run triggers it.
        if (event.xexpose.count == 0) box.draw();
        return false;
    case MapNotify:
        // Viewable now: the keyboard may be given to it.
        if (focus_on_map) XSetInputFocus(box.display, box.window, RevertToPointerRoot, CurrentTime);
        return false;
    case KeyPress: {
        XKeyEvent key = event.xkey;
        const KeySym symbol = XLookupKeysym(&key, 0);
        return symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_space || symbol == XK_Escape;
    }
    case ButtonPress:
        // Every press overwrites the flag, so a press elsewhere or with another button cancels an
        // earlier one. The release must land on the button too, which lets the user drag off it to
        // change their mind.
        pressed = event.xbutton.button == Button1 && box.on_button(event.xbutton.x, event.xbutton.y);
        return false;
    case ButtonRelease:
        return pressed && event.xbutton.button == Button1 && box.on_button(event.xbutton.x, event.xbutton.y);
    case ClientMessage:
        return event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == box.delete_window;
    default: return false;
    }
}

} // namespace

MessageAnswer show_x_message_box(Display* display, const std::string& title, const std::string& text,
                                 bool (*stop)()) {
    Box box;
    box.display = display;
    box.font = XLoadQueryFont(display, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
    if (box.font == nullptr) box.font = XLoadQueryFont(display, "fixed");
    // Nothing else has been created yet, so there is nothing to free here.
    if (box.font == nullptr) return MessageAnswer::not_shown;
    const bool managed = announced_manager(display);
    box.lines = wrapped(text, box.font);
    box.line_height = box.font->ascent + box.font->descent + 2;
    int widest = 0;
    for (const std::string& line : box.lines) {
        widest = std::max(widest, text_width(box.font, line));
    }
    box.width = std::max(widest, button_width) + 2 * margin;
    // With two lines of height 15 this is 16 + 30 + 16 + 26 + 16 = 104, which puts the button's
    // top at 62, one margin below the text.
    box.height = margin + static_cast<int>(box.lines.size()) * box.line_height + margin + button_height + margin;
    const int screen = DefaultScreen(display);
    // Clamped so that a box larger than the screen still shows its top left corner, where the text
    // begins.
    const int x = std::max(0, (DisplayWidth(display, screen) - box.width) / 2);
    const int y = std::max(0, (DisplayHeight(display, screen) - box.height) / 2);
    box.window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, box.width, box.height, 1,
                                     BlackPixel(display, screen), WhitePixel(display, screen));
    box.delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    set_properties(box, title);
    // Must come before mapping, or the first exposure and the map notification could be missed,
    // leaving the box unpainted and without the keyboard.
    XSelectInput(display, box.window,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    box.gc = XCreateGC(display, box.window, 0, nullptr);
    XSetForeground(display, box.gc, BlackPixel(display, screen));
    XSetFont(display, box.gc, box.font->fid);
    XMapRaised(display, box.window);
    XFlush(display);

    // Starts as stopped, so leaving the loop through the stop function needs no further
    // assignment.
    MessageAnswer answer = MessageAnswer::stopped;
    bool pressed = false;
    while (answer != MessageAnswer::answered && (stop == nullptr || !stop())) {
        // Drained before sleeping because Xlib may already hold events in its own queue, and those
        // would not make the socket readable for poll. XPending also flushes waiting requests.
        while (answer != MessageAnswer::answered && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (answers(box, event, pressed, !managed)) answer = MessageAnswer::answered;
        }
        if (answer == MessageAnswer::answered) break;
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        // The result is not needed: a timeout, an interruption and new data all lead back to the
        // stop check and the queue.
        poll(&readable, 1, stop_poll_ms);
    }
    XFreeGC(display, box.gc);
    XDestroyWindow(display, box.window);
    XFreeFont(display, box.font);
    // Waits until the server has handled the destruction, so the box is gone on return; False
    // keeps events still queued on the caller's connection.
    XSync(display, False);
    return answer;
}

} // namespace platform
