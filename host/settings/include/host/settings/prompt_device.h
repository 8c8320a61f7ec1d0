#pragma once
// Which device the button prompts show (the controller's own buttons, or the
// player's keys and mouse buttons), the names drawn on key pictures, and the
// keyboard-and-mouse binding of each game input the prompts show.
#include <cstdint>
#include <string>

union SDL_Event;

namespace fennik {

// 0: controller (the game's own button pictures stay); 1: keyboard and mouse.
inline constexpr uint8_t prompt_device_controller = 0;
inline constexpr uint8_t prompt_device_keyboard = 1;

// Registers prompt_device_event as an SDL event watch. The front end calls
// it once, when SDL is up.
void install_prompt_device_watch();
// The watch: a key press, mouse button, wheel or a mouse move of at least 3
// pixels (|dx| + |dy|) picks the keyboard; a controller button or a stick
// past 12,000 picks the controller; anything else changes nothing. Returns 1.
int prompt_device_event(void* userdata, SDL_Event* event);

// The device the prompts are for: the "Button Prompts" setting when it names
// one, else the last device used. FENNIK_TEST_DEVICE ("seconds:k;seconds:c",
// game time) forces the device from each listed time on, at every call.
// Any thread.
uint8_t prompt_device_kind();

// The device last used, whatever the setting says: the program's own hints
// (photo mode's keys) show what the player has in hand. Any thread.
uint8_t device_in_use();

// The label of a key. `arrow` is -1 for a key drawn by its name, else the
// arrow key it is (0 up, 1 down, 2 left, 3 right; the name is then empty).
struct PromptKeyName {
    std::string name;
    int32_t arrow = -1;
};
PromptKeyName prompt_key_name(uint32_t scancode);

// What one game input is bound to in the single-player keyboard profile: the
// first keyboard or mouse binding of its two slots.
struct PromptBinding {
    bool unbound = true;
    bool mouse = false;
    int32_t mouse_button = 0; // SDL button number; 0 unless a mouse binding
    std::string key_name;     // empty unless a key
    int32_t arrow = -1;       // as PromptKeyName's
};
PromptBinding prompt_binding(int32_t game_input);

// "mouse:button:name:arrow;" for each input the prompt pictures show, in
// their order: it changes exactly when some picture must be drawn again.
std::string prompt_bindings_signature();

// Tests only: the last device used goes back to the controller.
void reset_prompt_device();

} // namespace fennik
