#pragma once
// A player's keyboard and pointer on a test's X server, through XTest: the
// server moves its pointer and sends the events to the window under it (or
// with the keyboard's focus), as it does a real mouse's and keyboard's, so a
// program reads them exactly as a player's. XTest's development files are
// not installed, so its three calls are looked up when the first input is
// made; none of them does anything where it is missing (`ready()`).
namespace test {

class XInput {
public:
    explicit XInput(void* display);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    bool ready() const { return key_ != nullptr; }

    void key(unsigned long keysym, bool down);
    // The pointer to this place of the screen.
    void move(int x, int y);
    // A button of the pointer (1 the left, 4 and 5 the wheel) put down or
    // let up where the pointer is.
    void button(unsigned int button, bool down);

private:
    void* display_;
    void* library_ = nullptr;
    int (*key_)(void*, unsigned int, int, unsigned long) = nullptr;
    int (*button_)(void*, unsigned int, int, unsigned long) = nullptr;
    int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
};

} // namespace test
