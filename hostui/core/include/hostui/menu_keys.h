#pragma once
// Menu keys: the six menu actions with the keys that trigger them, and the
// keys controller buttons and the left stick press in menus. A controller
// button bound to a menu input reaches the UI as that row's keyboard key.
#include <SDL2/SDL.h>

#include <cstdint>

#include "hostinput/bindings.h"
#include "hostui/event.h"

namespace hostui {

// The game input of the first row with the action; COUNT for None.
hostinput::GameInput get_menu_action_input(MenuAction action);
// F15, F16 and F17 (scancodes 106 to 108) stand for controller menu buttons:
// prompt lists leave keyboard bindings on them out.
bool is_skipped_prompt_binding(std::uint32_t scancode);

// Either binding slot of the input in the profile names the button (any
// binding kind but none); profile -1 binds nothing.
bool is_button_bound(int profile, hostinput::GameInput input, int button);
// The key of the first menu row whose input player 1's controller profile
// binds to the button, else the D-pad's arrow keys; 0 for other buttons.
SDL_Keycode get_menu_key_for_button(int button);
// Axis 0: right (v >= 0) or left; axis 1: up (v < 0) or down; else 0.
SDL_Keycode get_menu_key_for_axis(int axis, float value);
// The document-layer key of a menu key (F15 to F24 included); 0 for none.
int convert_menu_key(SDL_Keycode key);

} // namespace hostui
