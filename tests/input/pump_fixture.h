#pragma once
// What the event-pump tests share: events pushed through SDL's own queue,
// virtual controllers plugged in through the pump, and a fixture that puts
// the pump, the capture, the run state and SDL's queue back after each test.
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "hostinput/binding_capture.h"
#include "hostinput/devices.h"
#include "hostinput/event_pump.h"
#include "hostinput/hot_plug.h"
#include "input_fakes.h"
#include "recomp/run_state.h"
#include "recomp/start.h"
#include "virtual_pad.h"

namespace test {

inline void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

inline void push_key(int scancode, uint16_t modifiers = 0, bool repeat = false) {
    SDL_Event event{};
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.mod = modifiers;
    push(event);
}

inline void push_key_up(int scancode, uint16_t modifiers = 0) {
    SDL_Event event{};
    event.key.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.mod = modifiers;
    push(event);
}

inline void push_type(uint32_t type) {
    SDL_Event event{};
    event.type = type;
    push(event);
}

// What SDL makes of the window manager's close request while the front end
// keeps it from also posting a quit.
inline void push_window_close() {
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    push(event);
}

inline void push_mouse_button(uint8_t button, bool pressed = true) {
    SDL_Event event{};
    event.button.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    push(event);
}

inline void push_mouse_motion(int x, int y) {
    SDL_Event event{};
    event.motion.type = SDL_MOUSEMOTION;
    event.motion.xrel = x;
    event.motion.yrel = y;
    push(event);
}

inline void push_controller_button(uint32_t type, SDL_JoystickID which, uint8_t button) {
    SDL_Event event{};
    event.cbutton.type = type;
    event.cbutton.which = which;
    event.cbutton.button = button;
    push(event);
}

// Events SDL still holds, without the marker SDL leaves in its queue when a
// pump stops early.
inline int queued_sdl_events() {
    SDL_Event events[16];
    const int n = SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    return static_cast<int>(std::count_if(events, events + std::max(n, 0),
                                          [](const SDL_Event& e) { return e.type != SDL_POLLSENTINEL; }));
}

// A virtual controller connected through the pump's hot-plug handling.
class PluggedPad {
public:
    explicit PluggedPad(uint16_t product) {
        const int index = attach_virtual_controller({.vendor = 0x3C03, .product = product, .name = "Pump pad"});
        EXPECT_GE(index, 0) << SDL_GetError();
        id = SDL_JoystickGetDeviceInstanceID(index);
        hostinput::handle_events();
        controller = hostinput::find_controller_by_instance_id(id);
        EXPECT_NE(controller, nullptr);
        joystick = controller ? SDL_GameControllerGetJoystick(controller) : nullptr;
    }
    // The change reaches the pump as the controller's own event.
    void button(SDL_GameControllerButton button, bool held) {
        SDL_JoystickSetVirtualButton(joystick, button, held ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick, axis, value); }
    void press(SDL_GameControllerButton b) {
        button(b, true);
        hostinput::handle_events();
        button(b, false);
        hostinput::handle_events();
    }

    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
};

class PumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        start_sdl_controllers();
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
        SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        reset();
    }
    void TearDown() override {
        // Controllers plugged in single-player mode wait for a profile; they
        // get it now rather than at a later test's mode change.
        hostinput::assign_pending_device_profiles();
        hostinput::close_controllers();
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        reset();
    }
    static void reset() {
        hostinput::stop_binding_capture();
        hostinput::clear_binding_capture_ended();
        hostinput::testing::reset_event_pump();
        recomp::testing::reset_start_state();
    }
    static void start_game() { recomp::game_start_state().store(1); }
};

} // namespace test
