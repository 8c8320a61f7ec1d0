#pragma once
// A game controller made from one of SDL's virtual joysticks: it needs no
// device and no display, and the test sets its buttons and axes.
#include <SDL2/SDL.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hostinput/devices.h"

namespace test {

inline void start_sdl_controllers() {
    static const bool started = [] {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        return SDL_Init(SDL_INIT_GAMECONTROLLER) == 0;
    }();
    ASSERT_TRUE(started) << SDL_GetError();
}

// What a virtual controller's motor was asked for, and what it answers.
struct RumbleLog {
    std::vector<uint16_t> high; // high-frequency strengths, in call order
    std::vector<uint16_t> low;  // low-frequency strengths, alongside
    int answer = 0;             // nonzero refuses
};

struct VirtualSpec {
    uint16_t vendor = 0;
    uint16_t product = 0;
    const char* name = "Virtual pad";
    RumbleLog* rumble = nullptr; // null: the controller has no motor
};

// Attaches a virtual game controller with every button and axis; its device
// index, or -1.
inline int attach_virtual_controller(const VirtualSpec& spec) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = spec.vendor;
    desc.product_id = spec.product;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = spec.name;
    if (spec.rumble) {
        desc.userdata = spec.rumble;
        desc.Rumble = [](void* userdata, Uint16 low, Uint16 high) {
            auto* log = static_cast<RumbleLog*>(userdata);
            log->high.push_back(high);
            log->low.push_back(low);
            return log->answer;
        };
    }
    return SDL_JoystickAttachVirtualEx(&desc);
}

// Detaches the virtual joystick of the instance id, if it is still attached.
inline void detach_virtual_controller(SDL_JoystickID instance_id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance_id) SDL_JoystickDetachVirtual(i);
    }
}

// Opened and registered with the device state on construction; removed,
// closed and detached on destruction.
class VirtualPad {
public:
    explicit VirtualPad(const VirtualSpec& spec = {}) {
        int index = attach_virtual_controller(spec);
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
        detach_virtual_controller(instance_id);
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
