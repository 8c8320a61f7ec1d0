#pragma once
// The program's window as the X server has it, reached as any other client
// of the server reaches it: found by its title, its picture read back, the
// requests a window manager sends it (a close, a size), and a player's keys
// and clicks, which the server delivers as a real keyboard's and mouse's
// (XTest): the pointer moves over the window and the server sends the
// events.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "x_input.h"

namespace test {

// Pixels in rows from the top, four bytes each (red, green, blue, 255).
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[4 * (size_t{y} * width + x)]; }
};

class XWindow {
public:
    // Connects to the server of `display` (":N"); finds no window yet.
    explicit XWindow(const std::string& display);
    ~XWindow();
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    // The largest mapped window with this title (a message box of the
    // program may carry the same); false when the server cannot be
    // reached or has no such window.
    bool find(const std::string& title);
    // What the server shows of the window; empty when none was found.
    Picture picture();
    // The window manager's close request (WM_DELETE_WINDOW).
    void request_close();
    // The window given this size, as a window manager's resize gives it,
    // centred on the screen (a picture is read only of what lies on it).
    void resize(int width, int height);
    // Whether the server takes a player's input (XTest).
    bool takes_input() const { return input_->ready(); }
    // A press and release of the key with this keysym, with the keyboard's
    // focus on the window; a hold keeps it down for the given time.
    void press_key(unsigned long keysym);
    void hold_key(unsigned long keysym, int milliseconds);
    // The key put down or let up, for a hold of no set length.
    void set_key(unsigned long keysym, bool down);
    // The pointer moved to (x, y) of the window and its left button
    // pressed and released there, a moment apart as a player's finger.
    void click(int x, int y);
    // The pointer moved to (x, y) and the wheel turned `steps` notches
    // (towards the player, down the page, when positive).
    void scroll(int x, int y, int steps);
    // The pointer over (x, y) of the window, as a player's mouse moved there.
    void point_at(int x, int y);

    // Whether the window answers the window manager's ping (_NET_WM_PING)
    // within the limit, as a window whose program still reads its events
    // does; a desktop marks one that does not "Not Responding".
    bool answers_ping(std::chrono::seconds limit);

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
    std::unique_ptr<XInput> input_;
};

} // namespace test
