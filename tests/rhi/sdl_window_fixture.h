#pragma once
// An SDL window on a private X server, for tests of swap chains, windows and
// the renderer's context.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "xvfb.h"
#include "support/needs.h"

namespace rhitest {

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!server.start(reason)) SKIP_FOR_MISSING_NEED("no X server for window tests: " << reason);
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) SKIP_FOR_MISSING_NEED("SDL cannot open the display: " << SDL_GetError());
        window = SDL_CreateWindow("fennik", 0, 0, 320, 240, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    rhitest::Xvfb server;
    SDL_Window* window = nullptr;
};

} // namespace rhitest
