#pragma once
// A desktop on a private X server, for the program's messages: a window
// manager of the least kind (it announces itself, maps what asks to be
// mapped and gives the new window the keyboard, as a desktop's does), and
// the keyboard and pointer of a player, whose keys go where the server
// sends them (to the window with the keyboard), not to a window named.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "../integration/x_input.h"

namespace test {

class Desktop {
public:
    // Connects to the server of `display` (":N"); false from ready() when it
    // cannot, or when the server has no XTest for the player's input.
    explicit Desktop(const std::string& display);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    bool ready() const { return display_ != nullptr && input_->ready(); }

    // Runs the window manager until the object goes.
    void start_window_manager();
    // Runs the desktop's own window manager, openbox (it reparents, asks
    // windows whether they answer, and so on), until the object goes; false
    // with the reason when it is not installed or does not announce itself.
    bool start_openbox(std::string& why);

    // A mapped top-level window with this title that says it is a dialog
    // (_NET_WM_WINDOW_TYPE_DIALOG); 0 when there is none.
    unsigned long find_dialog(const std::string& title);
    // A mapped top-level window with this title that is no dialog (the
    // program's own window); 0 when there is none.
    unsigned long find_main_window(const std::string& title);
    // The window's size and place on the screen; false when it is gone.
    bool geometry(unsigned long window, int& x, int& y, int& width, int& height);
    // The class of the program that made the window (WM_CLASS: "Zenity").
    std::string class_of(unsigned long window);
    // The window it is transient for (WM_TRANSIENT_FOR), 0 for none.
    unsigned long transient_for(unsigned long window);
    // The window manager's active window (_NET_ACTIVE_WINDOW), and whether
    // it stacks one window above another (_NET_CLIENT_LIST_STACKING).
    unsigned long active_window();
    bool above(unsigned long upper, unsigned long lower);
    // The window made the active one, as a desktop's task bar makes it.
    void activate(unsigned long window);

    // The pointer to the screen's corner, away from every message.
    void move_pointer_away();
    // A key pressed and released on the keyboard.
    void press(unsigned long keysym);
    // The left button pressed and released at this place of the screen.
    void click(int x, int y);
    // The pointer moved to this place of the screen, as a player moves the
    // mouse; and the left button pressed and released where it is, with no
    // motion before it.
    void point_at(int x, int y);
    void click_in_place();
    // Whether a program holds the pointer (an active pointer grab, as a
    // window has while the mouse turns its camera).
    bool pointer_held();
    // The window manager's close request (WM_DELETE_WINDOW) to the window.
    void request_close(unsigned long window);

private:
    unsigned long find_top_level(const std::string& title, bool dialog);

    void* display_ = nullptr;
    std::unique_ptr<XInput> input_;
    std::string name_;
    std::thread manager_;
    int openbox_ = -1;  // its process id
    std::atomic<bool> stop_{false};
};

} // namespace test
