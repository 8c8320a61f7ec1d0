// The application window: the refresh-rate rule, full screen, and the SDL
// event filter that routes input to the listener while it asks for it.
#include <gtest/gtest.h>

#include <memory>

#include "prism/application_window.h"
#include "sdl_window_fixture.h"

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

TEST_F(ApplicationWindowTest, LeavingFullScreenRestoresTheOldRectangleAndEnteringTwiceChangesNothing) {
    SDL_SetWindowPosition(window, 40, 30);
    SDL_SetWindowSize(window, 300, 200);
    ApplicationWindow appWindow;
    appWindow.setup(window, nullptr);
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
