#pragma once
// The window the renderer draws into: the host's SDL window, or one of its
// own when the host gave none. It measures the refresh rate of the display
// the window is on, tells the present side when the window moved, switches
// borderless full screen, and, while its listener asks for input, routes
// SDL's events to the listener first.
#include <cstdint>
#include <functional>
#include <optional>

#include <SDL2/SDL.h>

#include "prism/frame/present_queue.h"
#include "rhi/types.h"

namespace Prism {

// A display's mode as the refresh-rate rule reads it.
struct DisplayMode {
    uint32_t refreshRate = 0; // hertz; 0 when the display does not tell
    bool interlaced = false;
};

// The rate the renderer paces to: an interlaced mode counts both fields, and
// a rate one short of a multiple of ten (59, 119, 239) is taken as the
// rounded one.
uint32_t roundedRefreshRate(const DisplayMode& mode);

struct ApplicationWindow : PresentWindow {
    struct Listener {
        virtual ~Listener() = default;
        virtual bool wantsWindowMessages() = 0;
        // True when the listener consumed the event.
        virtual bool filterSdlEvent(SDL_Event* event) = 0;
    };

    // Reads the mode of the display the window is on; none on failure.
    using DisplayModeReader = std::function<std::optional<DisplayMode>(SDL_Window*)>;

    ApplicationWindow();
    // Gives the SDL event filter back to the one it replaced (when it is
    // still the current one), so SDL never calls into a destroyed window, and
    // closes a window of its own.
    ~ApplicationWindow() override;
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    // Attaches to the host's window.
    void setup(SDL_Window* window, Listener* listener);
    // Opens a resizable 1280 x 720 window of its own, centred.
    bool setupPlatform(const char* title, Listener* listener);
    void detectRefreshRate() override;
    uint32_t getRefreshRate() const override { return refreshRate; }
    bool detectWindowMoved() override;
    // Borderless full screen on the window's display (SDL's desktop mode);
    // leaving restores a maximised window maximised, else its old place.
    // With no window manager, which alone would carry out SDL's request, the
    // window covers the display itself.
    void setFullScreen(bool on);
    // Installs the event filter once the listener wants input; stays
    // installed until the window goes.
    void installSdlEventFilter();
    rhi::RenderWindow renderWindow() const;

    SDL_Window* sdlWindow = nullptr;
    Listener* listener = nullptr;
    DisplayModeReader readDisplayMode; // SDL's current display mode unless replaced
    // Asked at each entry; true unless SDL drives an X display with no
    // window manager on it.
    std::function<bool()> windowManagerRuns;
    uint32_t refreshRate = 0;
    bool fullScreen = false;
    bool lastMaximized = false;
    int32_t lastWindowX = INT32_MAX, lastWindowY = INT32_MAX;
    SDL_Rect lastWindowRect{};
    bool coveringDisplay = false; // full screen placed by the window itself
    SDL_EventFilter previousEventFilter = nullptr;
    void* previousEventFilterData = nullptr;
    bool eventFilterInstalled = false;

private:
    static int SDLCALL filterEvent(void* userdata, SDL_Event* event);
    bool ownsWindow = false;
};

} // namespace Prism
