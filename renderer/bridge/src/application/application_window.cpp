/*
 * Wraps one SDL window: it reads the refresh rate and position, switches full screen on and off,
 * and lets a listener see SDL events first. The window comes from setup, or from setupPlatform,
 * which creates one and then calls setup. Entering full screen stores the state that leaving it
 * puts back. The event filter needs both window and listener, so it goes in after setup, and the
 * destructor takes it out before it destroys a window of its own.
 */
#include "prism/application_window.h"

#include <cstdio>
#include <cstring>

#include "platform/window_manager.h"

#include "rhi/sdl_window.h"

namespace Prism {

namespace {

std::optional<DisplayMode> currentDisplayMode(SDL_Window* window) {
    // A negative index means SDL could not place the window on a display. An unknown rate is no
    // failure: it is passed on as 0.
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return std::nullopt;
    // SDL reports progressive modes only.
    return DisplayMode{uint32_t(mode.refresh_rate > 0 ? mode.refresh_rate : 0), false};
}

bool sdlWindowManagerRuns() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // Only x11 can lack a window manager here; with another driver, or none, setFullScreen takes
    // SDL's own full-screen path.
    return driver == nullptr || std::strcmp(driver, "x11") != 0 || platform::x_window_manager_runs();
}

} // namespace

uint32_t roundedRefreshRate(const DisplayMode& mode) {
    // Interlaced modes count fields, so the rate doubles before rounding. Rates ending in 9 go up
    // by one: 59 becomes 60 and 119 becomes 120, while 144 stays.
    uint32_t rate = mode.interlaced ? mode.refreshRate * 2 : mode.refreshRate;
    if (rate % 10 == 9) rate++;
    return rate;
}

ApplicationWindow::ApplicationWindow() : readDisplayMode(currentDisplayMode), windowManagerRuns(sdlWindowManagerRuns) {}

ApplicationWindow::~ApplicationWindow() {
    // SDL holds this object as the filter's userdata and would go on calling into it after its
    // end.
    if (eventFilterInstalled) {
        SDL_EventFilter current = nullptr;
        void* currentData = nullptr;
        // Another filter installed after ours took it over; leave that one.
        if (SDL_GetEventFilter(&current, &currentData) == SDL_TRUE && current == &filterEvent && currentData == this)
            SDL_SetEventFilter(previousEventFilter, previousEventFilterData);
    }
    if (ownsWindow && sdlWindow != nullptr) SDL_DestroyWindow(sdlWindow);
}

void ApplicationWindow::setup(SDL_Window* window, Listener* windowListener) {
    sdlWindow = window;
    listener = windowListener;
}

bool ApplicationWindow::setupPlatform(const char* title, Listener* windowListener) {
    // The host may have started SDL video already; it is then used as it is.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Unable to open a window: %s\n", SDL_GetError());
        return false;
    }
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        std::fprintf(stderr, "Unable to open a window: %s\n", SDL_GetError());
        return false;
    }
    ownsWindow = true;
    setup(window, windowListener);
    return true;
}

void ApplicationWindow::detectRefreshRate() {
    if (sdlWindow == nullptr) return;
    const std::optional<DisplayMode> mode = readDisplayMode(sdlWindow);
    // A failed read keeps the last known refreshRate.
    if (!mode) {
        std::fprintf(stderr, "Unable to read the display mode: %s\n", SDL_GetError());
        return;
    }
    refreshRate = roundedRefreshRate(*mode);
}

bool ApplicationWindow::detectWindowMoved() {
    if (sdlWindow == nullptr) return false;
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdlWindow, &x, &y);
    // Compares with the position stored by the last reported move, so polling reports each move
    // once.
    if (x == lastWindowX && y == lastWindowY) return false;
    lastWindowX = x;
    lastWindowY = y;
    return true;
}

void ApplicationWindow::setFullScreen(bool on) {
    if (on == fullScreen || sdlWindow == nullptr) return;
    if (on) {
        // State and geometry are read before the switch, which changes them both.
        lastMaximized = (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_MAXIMIZED) != 0;
        SDL_GetWindowPosition(sdlWindow, &lastWindowRect.x, &lastWindowRect.y);
        SDL_GetWindowSize(sdlWindow, &lastWindowRect.w, &lastWindowRect.h);
        SDL_Rect display{};
        // With no window manager to act on a full-screen request, a borderless window is laid over
        // the display instead. If the display bounds can't be read, SDL's full screen is used
        // after all.
        coveringDisplay = !windowManagerRuns() &&
                          SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdlWindow), &display) == 0;
        if (coveringDisplay) {
            SDL_SetWindowBordered(sdlWindow, SDL_FALSE);
            SDL_SetWindowPosition(sdlWindow, display.x, display.y);
            SDL_SetWindowSize(sdlWindow, display.w, display.h);
        } else {
            SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
    } else {
        // coveringDisplay remembers which way full screen was entered, so that the same way is
        // undone.
        if (coveringDisplay) {
            SDL_SetWindowBordered(sdlWindow, SDL_TRUE);
        } else {
            SDL_SetWindowFullscreen(sdlWindow, 0);
        }
        coveringDisplay = false;
        // A window that was maximized is maximized again, without its saved rectangle.
        if (lastMaximized) {
            SDL_MaximizeWindow(sdlWindow);
        } else {
            SDL_RestoreWindow(sdlWindow);
            SDL_SetWindowPosition(sdlWindow, lastWindowRect.x, lastWindowRect.y);
            SDL_SetWindowSize(sdlWindow, lastWindowRect.w, lastWindowRect.h);
        }
    }
    fullScreen = on;
}

void ApplicationWindow::installSdlEventFilter() {
    // The installed check matters: a second install would save filterEvent as its own predecessor,
    // and it would then call itself without end.
    if (eventFilterInstalled || sdlWindow == nullptr || listener == nullptr || !listener->wantsWindowMessages()) return;
    if (SDL_GetEventFilter(&previousEventFilter, &previousEventFilterData) != SDL_TRUE) {
        previousEventFilter = nullptr;
        previousEventFilterData = nullptr;
    }
    SDL_SetEventFilter(&filterEvent, this);
    eventFilterInstalled = true;
}

int SDLCALL ApplicationWindow::filterEvent(void* userdata, SDL_Event* event) {
    auto* window = static_cast<ApplicationWindow*>(userdata);
    // SDL drops an event when its filter returns 0 and keeps it on 1. What the listener doesn't
    // take goes to the earlier filter, which then decides.
    if (window->listener->filterSdlEvent(event)) return 0;
    return window->previousEventFilter != nullptr ? window->previousEventFilter(window->previousEventFilterData, event) : 1;
}

rhi::RenderWindow ApplicationWindow::renderWindow() const { return rhi::windowFromSdl(sdlWindow); }

} // namespace Prism
