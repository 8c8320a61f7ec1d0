#pragma once
// Modals on a started UI state: the two single-player profiles with a small
// set of menu bindings, player 0's device as a virtual controller or the
// keyboard, and readers of the prompt row.
#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "hostinput/devices.h"
#include "hostinput/players.h"
#include "hostinput/profiles.h"
#include "hostui/modal.h"
#include "ui_state_fixture.h"
#include "virtual_pad.h"
#include "widget_fixture.h"

namespace hostui::test {

class ModalTest : public UiStateTest {
protected:
    using Field = hostinput::InputField;
    using Type = hostinput::InputType;

    void SetUp() override {
        UiStateTest::SetUp();
        if (IsSkipped()) return;
        ::test::start_sdl_controllers();
        hostinput::create_sp_profiles();
        pad = hostinput::get_sp_controller_profile_index();
        keys = hostinput::get_sp_keyboard_profile_index();
        for (int profile : {pad, keys}) {
            for (int input = 0; input < hostinput::kGameInputCount; ++input) {
                hostinput::clear_input_bindings(profile, hostinput::GameInput(input));
            }
        }
        hostinput::set_single_player_mode(false);
        start();
    }

    void TearDown() override {
        hostinput::edit_player_assignment([](hostinput::PlayerAssignmentState& s) { s.committed.clear(); });
        hostinput::set_single_player_mode(false);
        if (controller != nullptr) {
            hostinput::remove_controller(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)));
            SDL_GameControllerClose(controller);
            SDL_JoystickDetachVirtual(virtual_index);
        }
        UiStateTest::TearDown();
    }

    static Field button(int id) { return {Type::ControllerDigital, id}; }
    static Field key(SDL_Scancode scancode) { return hostinput::make_keyboard_binding(scancode); }

    void bind(int profile, hostinput::GameInput input, std::vector<Field> fields) {
        for (int slot = 0; slot < 2; ++slot) {
            hostinput::set_binding(profile, input, slot, slot < int(fields.size()) ? fields[slot] : Field{});
        }
    }

    // Player 0 plays with a virtual controller (profile `pad`) or the
    // keyboard (profile `keys`).
    void assign_controller() {
        if (controller == nullptr) {
            virtual_index = ::test::attach_virtual_controller({});
            ASSERT_GE(virtual_index, 0) << SDL_GetError();
            controller = SDL_GameControllerOpen(virtual_index);
            ASSERT_NE(controller, nullptr) << SDL_GetError();
            hostinput::register_controller(controller);
        }
        hostinput::set_player_profile_index(0, pad, hostinput::InputDevice::Controller);
        hostinput::edit_player_assignment([this](hostinput::PlayerAssignmentState& s) {
            s.committed.clear();
            s.committed.add_controller(controller);
        });
    }
    void assign_keyboard() {
        hostinput::set_player_profile_index(0, keys, hostinput::InputDevice::Keyboard);
        hostinput::edit_player_assignment([](hostinput::PlayerAssignmentState& s) {
            s.committed.clear();
            s.committed.add_keyboard();
        });
    }

    // The UI's last input: an unbound controller button or an unbound key.
    void last_input_from(bool from_controller) {
        queue_event(from_controller ? controller_button(SDL_CONTROLLER_BUTTON_MISC1, true)
                                    : key_down(SDL_SCANCODE_KP_9));
        frame();
    }

    // Applies the texts queued in the modal's context (a hidden context's
    // updates wait for it to show).
    static void flush(Modal* modal) {
        const ContextOpenScope open(modal->get_context());
        modal->get_context().process_updates();
    }

    // One entry per prompt group: its texts joined by "|" ("Close:|<glyph>").
    static std::vector<std::string> prompts(Modal* modal) {
        flush(modal);
        std::vector<std::string> groups;
        for (const Element* group : modal->get_prompt_row()->get_children()) {
            std::string text;
            for (const Element* label : group->get_children()) {
                text += (text.empty() ? "" : "|") + content_of(*label->get_base());
            }
            groups.push_back(text);
        }
        return groups;
    }

    int pad = -1;
    int keys = -1;
    int virtual_index = -1;
    SDL_GameController* controller = nullptr;
};

} // namespace hostui::test
