// The application window: the refresh-rate rule, full screen, and the SDL
// event filter that routes input to the listener while it asks for it.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "prism/application_window.h"
#include "sdl_window_fixture.h"

// Last: Xlib's macros (None, Bool...) would change the names above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

using Prism::ApplicationWindow;
using Prism::DisplayMode;

TEST(ApplicationWindowRefreshRate, RatesOneShortOfTenAreRoundedAndInterlacedModesCountBothFields) {
    struct Row {
        DisplayMode mode;
        uint32_t expected;
    };
    const Row rows[] = {
        {{59, false}, 60}, {{239, false}, 240}, {{29, true}, 58}, {{143, false}, 143}, {{60, false}, 60}, {{0, false}, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Prism::roundedRefreshRate(row.mode), row.expected)
            << row.mode.refreshRate << (row.mode.interlaced ? "i" : "");
    }
}

struct RecordingListener : ApplicationWindow::Listener {
    bool wants = true;
    bool consume = false;
    int seen = 0;
    bool wantsWindowMessages() override { return wants; }
    bool filterSdlEvent(SDL_Event*) override {
        seen++;
        return consume;
    }
};

int SDLCALL hostFilter(void* userdata, SDL_Event*) {
    ++*static_cast<int*>(userdata);
    return 1;
}

// Pushes a user event through SDL's filter; true when it was queued.
bool pushUserEvent() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    const bool queued = SDL_PushEvent(&event) == 1;
    SDL_FlushEvent(SDL_USEREVENT);
    return queued;
}

class ApplicationWindowTest : public rhitest::SdlWindowTest {};

TEST_F(ApplicationWindowTest, TheRefreshRateComesFromTheDisplayModeAndAFailureKeepsTheOldRate) {
    ApplicationWindow appWindow;
    appWindow.setup(window, nullptr);
    std::optional<DisplayMode> mode = DisplayMode{59, false};
    appWindow.readDisplayMode = [&](SDL_Window* w) {
        EXPECT_EQ(w, window);
        return mode;
    };
    appWindow.detectRefreshRate();
    EXPECT_EQ(appWindow.getRefreshRate(), 60u);
    mode = std::nullopt;
    testing::internal::CaptureStderr();
    appWindow.detectRefreshRate();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to read the display mode"), std::string::npos);
    EXPECT_EQ(appWindow.getRefreshRate(), 60u);
}

TEST_F(ApplicationWindowTest, TheFirstPositionCountsAsAMoveAndAnUnchangedOneDoesNot) {
    ApplicationWindow appWindow;
    appWindow.setup(window, nullptr);
    EXPECT_TRUE(appWindow.detectWindowMoved());
    EXPECT_FALSE(appWindow.detectWindowMoved());
}

// Where SDL's request is carried out by a window manager.
TEST_F(ApplicationWindowTest, LeavingFullScreenRestoresTheOldRectangleAndEnteringTwiceChangesNothing) {
    SDL_SetWindowPosition(window, 40, 30);
    SDL_SetWindowSize(window, 300, 200);
    ApplicationWindow appWindow;
    appWindow.setup(window, nullptr);
    appWindow.windowManagerRuns = [] { return true; };
    appWindow.setFullScreen(true);
    ASSERT_TRUE(appWindow.fullScreen);
    const SDL_Rect remembered = appWindow.lastWindowRect;
    EXPECT_EQ(remembered.w, 300);
    EXPECT_EQ(remembered.h, 200);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);

    SDL_SetWindowSize(window, 100, 100); // a second entry must not take this as the window's own size
    appWindow.setFullScreen(true);
    EXPECT_EQ(appWindow.lastWindowRect.w, remembered.w);

    appWindow.setFullScreen(false);
    EXPECT_FALSE(appWindow.fullScreen);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
}

// The window's place and size as the X server has them (SDL's own record
// takes the display's size at the full-screen request whether or not
// anything carries it out).
SDL_Rect x_geometry(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {};
    XSync(info.info.x11.display, False);
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth);
    return {x, y, int(w), int(h)};
}

// This test's X server runs no window manager, which alone would carry out
// SDL's request: the window covers the display itself, and leaving full
// screen gives it back its place.
TEST_F(ApplicationWindowTest, WithoutAWindowManagerFullScreenCoversTheDisplayItself) {
    SDL_SetWindowPosition(window, 40, 30);
    SDL_SetWindowSize(window, 300, 200);
    ApplicationWindow appWindow;
    appWindow.setup(window, nullptr);
    appWindow.setFullScreen(true);
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display), 0) << SDL_GetError();
    const SDL_Rect covered = x_geometry(window);
    EXPECT_EQ(std::tie(covered.x, covered.y, covered.w, covered.h), std::tie(display.x, display.y, display.w, display.h));
    EXPECT_TRUE(appWindow.fullScreen);

    appWindow.setFullScreen(false);
    const SDL_Rect back = x_geometry(window);
    EXPECT_EQ(std::tie(back.x, back.y, back.w, back.h), std::tuple(40, 30, 300, 200));
    EXPECT_FALSE(appWindow.fullScreen);
}

TEST_F(ApplicationWindowTest, LeavingFullScreenMaximisesAWindowThatWasMaximised) {
    SDL_MaximizeWindow(window);
    SDL_PumpEvents();
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) == 0) GTEST_SKIP() << "no window manager maximises here";
    ApplicationWindow appWindow;
    appWindow.setup(window, nullptr);
    appWindow.setFullScreen(true);
    EXPECT_TRUE(appWindow.lastMaximized);
    appWindow.setFullScreen(false);
    SDL_PumpEvents();
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED, 0u);
}

TEST_F(ApplicationWindowTest, TheFilterPassesUnconsumedEventsOnAndGivesSdlBackThePreviousFilterWhenTheWindowGoes) {
    int hostSeen = 0;
    SDL_SetEventFilter(hostFilter, &hostSeen);
    RecordingListener listener;
    {
        ApplicationWindow appWindow;
        appWindow.setup(window, &listener);
        appWindow.installSdlEventFilter();
        appWindow.installSdlEventFilter(); // once only: the previous filter must stay the host's
        EXPECT_EQ(appWindow.previousEventFilter, &hostFilter);

        EXPECT_TRUE(pushUserEvent());
        EXPECT_EQ(listener.seen, 1);
        EXPECT_EQ(hostSeen, 1);

        listener.consume = true;
        EXPECT_FALSE(pushUserEvent()) << "a consumed event is dropped";
        EXPECT_EQ(listener.seen, 2);
        EXPECT_EQ(hostSeen, 1);
    }
    SDL_EventFilter current = nullptr;
    void* data = nullptr;
    ASSERT_EQ(SDL_GetEventFilter(&current, &data), SDL_TRUE);
    EXPECT_EQ(current, &hostFilter);
    EXPECT_EQ(data, &hostSeen);
    EXPECT_TRUE(pushUserEvent());
    EXPECT_EQ(listener.seen, 2) << "nothing reaches the listener of a window that is gone";
    SDL_SetEventFilter(nullptr, nullptr);
}

TEST_F(ApplicationWindowTest, NoFilterIsInstalledWhileTheListenerWantsNoInput) {
    RecordingListener listener;
    listener.wants = false;
    ApplicationWindow appWindow;
    appWindow.setup(window, &listener);
    appWindow.installSdlEventFilter();
    EXPECT_FALSE(appWindow.eventFilterInstalled);
    EXPECT_TRUE(pushUserEvent());
    EXPECT_EQ(listener.seen, 0);
}

} // namespace
