#pragma once
// What the program asks of the X desktop of DISPLAY, on a connection the
// caller holds for as long as it asks: an X server that resets when its
// last client leaves (one xvfb-run starts, with no other program on it)
// would otherwise go away between one connection's close and the next's
// opening, and refuse that one.
struct _XDisplay;

namespace platform {

// A connection to the X server of DISPLAY, closed with the object; null
// when the display cannot be reached or none was asked for.
class XConnection {
public:
    explicit XConnection(bool open = true);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    _XDisplay* get() const { return display_; }

private:
    _XDisplay* display_ = nullptr;
};

// Whether a window manager runs there: one announces itself on the root
// window (a live window named by _NET_SUPPORTING_WM_CHECK).
bool announced_manager(_XDisplay* display);

// Watches for windows mapped on the display from its making on: any
// top-level window (or a window manager's frame for one), whoever owns it
// and whether or not it names its process. The server queues each such
// mapping as an event of the root window, so none is missed, however short
// the window lived between two looks. The connection's root-window
// structure events are the watch's while it lives. Null display: never one.
class MappedWindowWatch {
public:
    explicit MappedWindowWatch(_XDisplay* display);
    ~MappedWindowWatch();
    MappedWindowWatch(const MappedWindowWatch&) = delete;
    MappedWindowWatch& operator=(const MappedWindowWatch&) = delete;
    // Whether a window was mapped since the watch began.
    bool seen();

private:
    _XDisplay* display_;
    long kept_mask_ = 0;  // what this connection selected on the root window
    bool mapped_ = false;
};

// A process's window below may be one of a process it started (by
// _NET_WM_PID, which both dialog programs' toolkits set).

// Makes the window that process `pid` shows transient for `parent`, so that
// the window manager keeps it over that window (a dialog program may not do
// so itself: zenity's file picker leaves its --attach aside). False while
// the process shows no window yet.
bool tie_dialog_window(_XDisplay* display, unsigned long parent, int pid);

// Brings the window that process `pid` shows over `parent` and gives it the
// keyboard: through the window manager where one runs, else by itself.
// False when the process shows no window.
bool raise_dialog_window(_XDisplay* display, unsigned long parent, int pid);

} // namespace platform
