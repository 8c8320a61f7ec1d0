#pragma once
// Button prompts on a clean state: settings on a temporary data folder with
// a recording renderer link, the single-player keyboard profile with no
// bindings on the inputs the pictures show, the controller as last device,
// and helpers to bind keys and mouse buttons and to feed SDL events.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "host_settings/settings_fixture.h"
#include "host/settings/game_clock.h"
#include "host/settings/prompt_device.h"
#include "host/settings/prompt_markers.h"
#include "host/settings/prompt_pack.h"
#include "hostinput/profiles.h"
#include "support/needs.h"

namespace test {

// A font Debian ships, standing in for the labels' font.
inline const std::filesystem::path prompt_test_font_path = test::needs::dejavu_sans;

inline SDL_Event key_event(uint32_t type, SDL_Scancode scancode = SDL_SCANCODE_E) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    return e;
}

inline SDL_Event mouse_motion(int32_t dx, int32_t dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

inline SDL_Event stick_motion(int16_t value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = value;
    return e;
}

inline void feed(SDL_Event e) { fennik::prompt_device_event(nullptr, &e); }
inline void use_keyboard() { feed(key_event(SDL_KEYDOWN)); }
inline void use_controller() { feed(key_event(SDL_CONTROLLERBUTTONDOWN)); }

class PromptFixture : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        hostinput::create_sp_profiles();
        profile = hostinput::get_sp_keyboard_profile_index();
        for (int input = 0; input < hostinput::kGameInputCount; input++) {
            hostinput::clear_input_bindings(profile, static_cast<hostinput::GameInput>(input));
        }
        fennik::reset_prompt_device();
        fennik::reset_prompt_markers();
        fennik::reset_prompt_pack();
        fennik::reset_game_clock();
    }
    void TearDown() override {
        fennik::reset_prompt_pack();
        SettingsFixture::TearDown();
    }

    void bind(hostinput::GameInput input, hostinput::InputType type, int32_t id, int slot = 0) {
        hostinput::set_binding(profile, input, slot, {type, id});
    }
    void bind_key(hostinput::GameInput input, SDL_Scancode key) { bind(input, hostinput::InputType::Keyboard, key); }
    void bind_mouse(hostinput::GameInput input, int32_t button) { bind(input, hostinput::InputType::Mouse, button); }

    int profile = -1;
};

} // namespace test
