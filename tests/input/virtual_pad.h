#pragma once
// A game controller made from one of SDL's virtual joysticks: it needs no
// device and no display, and the test sets its buttons and axes.
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include "hostinput/devices.h"

namespace test {

inline void start_sdl_controllers() {
    static const bool started = [] {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        return SDL_Init(SDL_INIT_GAMECONTROLLER) == 0;
    }();
    ASSERT_TRUE(started) << SDL_GetError();
}

// Opened and registered with the device state on construction; removed,
// closed and detached on destruction.
class VirtualPad {
public:
    VirtualPad() {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
        controller = index >= 0 ? SDL_GameControllerOpen(index) : nullptr;
        EXPECT_NE(controller, nullptr) << SDL_GetError();
        if (!controller) return;
        joystick = SDL_GameControllerGetJoystick(controller);
        instance_id = SDL_JoystickInstanceID(joystick);
        hostinput::register_controller(controller);
    }
    ~VirtualPad() {
        if (!controller) return;
        hostinput::remove_controller(instance_id);
        SDL_GameControllerClose(controller);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance_id) SDL_JoystickDetachVirtual(i);
        }
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Values take effect at the next SDL update.
    void axis(SDL_GameControllerAxis axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick, axis, value); }
    void button(SDL_GameControllerButton button, bool held) {
        SDL_JoystickSetVirtualButton(joystick, button, held ? 1 : 0);
    }
    static void update() { SDL_GameControllerUpdate(); }

    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instance_id = -1;
};

} // namespace test
