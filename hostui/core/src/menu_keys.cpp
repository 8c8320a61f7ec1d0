/*
 * Translates between controller input, SDL keys and document-layer keys for the menus. A button is
 * matched against the first player's controller bindings to find the key it presses;
 * convert_menu_key gives that key's document-layer value, and get_menu_action_for_key the action
 * behind it. The lookups share one table, so a new action needs its row there.
 */
#include "hostui/menu_keys.h"

#include <array>

#include "hostinput/profiles.h"
#include "hostui/system_interface_sdl.h"
#include "hostui/ui_state.h"
#include "uidoc/input.h"

namespace hostui {
namespace {

struct MenuRow {
    uidoc::Key key;             // the document-layer key of the action
    MenuAction action;
    hostinput::GameInput input; // the menu input a controller button binds
    SDL_Keycode button_key;     // the key such a button presses
};

// Searched in this order: a button bound to accept and apply gives Return.
constexpr std::array<MenuRow, 6> menu_action_table = {{
    {uidoc::Key::Return, MenuAction::Accept, hostinput::ACCEPT_MENU, SDLK_RETURN},
    {uidoc::Key::F, MenuAction::Apply, hostinput::APPLY_MENU, SDLK_f},
    {uidoc::Key::F15, MenuAction::Back, hostinput::BACK_MENU, SDLK_F15},
    {uidoc::Key::Escape, MenuAction::Toggle, hostinput::TOGGLE_MENU, SDLK_ESCAPE},
    {uidoc::Key::F16, MenuAction::TabLeft, hostinput::TAB_LEFT_MENU, SDLK_F16},
    {uidoc::Key::F17, MenuAction::TabRight, hostinput::TAB_RIGHT_MENU, SDLK_F17},
}};

} // namespace

MenuAction get_menu_action_for_key(int key) {
    for (const MenuRow& row : menu_action_table) {
        if (static_cast<int>(row.key) == key) {
            return row.action;
        }
    }
    return MenuAction::None;
}

hostinput::GameInput get_menu_action_input(MenuAction action) {
    for (const MenuRow& row : menu_action_table) {
        if (row.action == action) {
            return row.input;
        }
    }
    // COUNT is the answer for an action without a row, None among them, so it must not be used as
    // an input.
    return hostinput::COUNT;
}

bool is_skipped_prompt_binding(std::uint32_t scancode) {
    // These are the keys the table gives to back, tab left and tab right; the test needs their
    // scancodes to be consecutive, as SDL's are.
    return scancode >= SDL_SCANCODE_F15 && scancode <= SDL_SCANCODE_F17;
}

bool is_button_bound(int profile, hostinput::GameInput input, int button) {
    // Before the front end has made the profiles, player 1's index names none.
    if (profile < 0 || profile >= hostinput::get_profile_count()) {
        return false;
    }
    for (int slot = 0; slot < hostinput::kBindingSlots; ++slot) {
        const hostinput::InputField binding = hostinput::get_binding(profile, input, slot);
        // The type is checked too, so that the id left in an empty slot can't match a button.
        if (binding.input_type != hostinput::InputType::None && binding.input_id == button) {
            return true;
        }
    }
    return false;
}

SDL_Keycode get_menu_key_for_button(int button) {
    const int profile = hostinput::get_player_profile_index(0, hostinput::InputDevice::Controller);
    for (const MenuRow& row : menu_action_table) {
        if (is_button_bound(profile, row.input, button)) {
            return row.button_key;
        }
    }
    // Reached only if no menu action is bound to the button, so a binding on the D-pad wins over
    // its arrow.
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return SDLK_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return SDLK_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return SDLK_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return SDLK_RIGHT;
    default: return 0;
    }
}

SDL_Keycode get_menu_key_for_axis(int axis, float value) {
    switch (axis) {
    // There is no dead zone here: a value of 0 already counts as right, or down on the other axis.
    case SDL_CONTROLLER_AXIS_LEFTX: return value >= 0 ? SDLK_RIGHT : SDLK_LEFT;
    case SDL_CONTROLLER_AXIS_LEFTY: return value < 0 ? SDLK_UP : SDLK_DOWN;
    default: return 0;
    }
}

int convert_menu_key(SDL_Keycode key) {
    const uidoc::Key converted = convert_sdl_key(key);
    if (converted != uidoc::Key::Unknown) {
        return static_cast<int>(converted);
    }
    // Covers function keys that convert_sdl_key leaves unknown. SDLK_F20 lies 5 after SDLK_F15, so
    // it gives F15 + 5; both enums must keep these keys in a row.
    if (key >= SDLK_F15 && key <= SDLK_F24) {
        return static_cast<int>(uidoc::Key::F15) + (key - SDLK_F15);
    }
    return 0;
}

} // namespace hostui
