/*
 * Decides whether button prompts show a controller or the keyboard and mouse, and which key or
 * button stands for a game input. An SDL event watch records the device used last in one atomic,
 * and prompt_device_kind returns either that or the device fixed by the button prompts setting. A
 * test schedule, when its switch is set, overwrites the same atomic just before it is read. The
 * binding functions are separate from this: they read the keyboard profile and turn its entries
 * into short key names.
 */
#include "host/settings/prompt_device.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include "host/hooks/switches.h"
#include "host/settings/game_clock.h"
#include "host/settings/settings.h"
#include "hostinput/profiles.h"

namespace fennik {

namespace {

// Atomic because SDL may run an event watch on a different thread from the one that reads the
// device.
std::atomic<uint8_t> last_prompt_device{prompt_device_controller};

constexpr int mouse_nudge_limit = 3;     // |dx| + |dy| below this is a nudge
constexpr int stick_rest_limit = 12000;  // |axis| up to this is a resting stick

struct ScheduledDevice {
    double seconds;
    uint8_t device;
};

// "5:k;20:c": a piece that is not a number, ':' and a character is skipped.
std::vector<ScheduledDevice> parse_schedule(const std::string& text) {
    std::vector<ScheduledDevice> schedule;
    size_t start = 0;
    // With <= the last piece ends the loop cleanly: for "5:k;20:c" (8 characters) start goes 0, 4,
    // 9. When no ';' is left, find returns npos and min cuts it to the text's size.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string piece = text.substr(start, end - start);
        double seconds = 0;
        char kind = 0;
        if (std::sscanf(piece.c_str(), "%lf:%c", &seconds, &kind) == 2) {
            // Any character other than 'k' means the controller.
            schedule.push_back({seconds, kind == 'k' ? prompt_device_keyboard : prompt_device_controller});
        }
        start = end + 1;
    }
    return schedule;
}

const TextSwitch test_device{"FENNIK_TEST_DEVICE"};

// Forces the last scheduled device whose time has come.
void apply_test_schedule() {
    if (!test_device.is_set()) return;
    // Guards the cached text and schedule, which every caller shares.
    static std::mutex mutex;
    static std::string parsed_from;
    static std::vector<ScheduledDevice> schedule;
    std::lock_guard lock{mutex};
    // Parsed at the first use; again only after a test re-reads the switches.
    if (parsed_from != test_device.text()) {
        parsed_from = test_device.text();
        schedule = parse_schedule(parsed_from);
    }
    const double now = vi_seconds();
    // Entries run in the order written, not by time, and the last one due wins. "5:k;20:c" gives
    // the keyboard at 12 seconds and the controller at 25. A due entry is forced again on each
    // call, over any real input since.
    for (const ScheduledDevice& entry : schedule) {
        if (entry.seconds <= now) last_prompt_device.exchange(entry.device);
    }
}

// arrow is 0 up, 1 down, 2 left, 3 right, or -1 for a key shown by its name. Arrows have an empty
// name.
struct NamedKey {
    SDL_Scancode scancode;
    const char* name;
    int32_t arrow;
};

// Keys whose SDL names are too long for a key cap, and the arrows.
constexpr NamedKey named_keys[] = {
    {SDL_SCANCODE_RETURN, "ENTER", -1},  {SDL_SCANCODE_KP_ENTER, "ENTER", -1}, {SDL_SCANCODE_ESCAPE, "ESC", -1},
    {SDL_SCANCODE_BACKSPACE, "BKSP", -1}, {SDL_SCANCODE_TAB, "TAB", -1},       {SDL_SCANCODE_SPACE, "SPACE", -1},
    {SDL_SCANCODE_CAPSLOCK, "CAPS", -1}, {SDL_SCANCODE_INSERT, "INS", -1},     {SDL_SCANCODE_HOME, "HOME", -1},
    {SDL_SCANCODE_PAGEUP, "PG UP", -1},  {SDL_SCANCODE_DELETE, "DEL", -1},     {SDL_SCANCODE_END, "END", -1},
    {SDL_SCANCODE_PAGEDOWN, "PG DN", -1}, {SDL_SCANCODE_RIGHT, "", 3},         {SDL_SCANCODE_LEFT, "", 2},
    {SDL_SCANCODE_DOWN, "", 1},          {SDL_SCANCODE_UP, "", 0},             {SDL_SCANCODE_LCTRL, "CTRL", -1},
    {SDL_SCANCODE_RCTRL, "CTRL", -1},    {SDL_SCANCODE_LSHIFT, "SHIFT", -1},   {SDL_SCANCODE_RSHIFT, "SHIFT", -1},
    {SDL_SCANCODE_LALT, "ALT", -1},      {SDL_SCANCODE_RALT, "ALT", -1},
};

// The inputs the pictures show, in the signature's order.
constexpr hostinput::GameInput signature_inputs[] = {
    hostinput::A,     hostinput::B,          hostinput::C_LEFT,     hostinput::C_RIGHT,    hostinput::C_UP,
    hostinput::C_DOWN, hostinput::Z,         hostinput::L,          hostinput::R,          hostinput::Y_AXIS_POS,
    hostinput::X_AXIS_NEG, hostinput::Y_AXIS_NEG, hostinput::X_AXIS_POS,
};

} // namespace

void install_prompt_device_watch() { SDL_AddEventWatch(prompt_device_event, nullptr); }

int prompt_device_event(void*, SDL_Event* event) {
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            last_prompt_device.exchange(prompt_device_keyboard);
            break;
        case SDL_MOUSEMOTION:
            // Moving by -2 and 1 adds up to 3 and counts; 1 and 1 does not. Without the limit a
            // bumped desk would switch the prompts.
            if (std::abs(event->motion.xrel) + std::abs(event->motion.yrel) >= mouse_nudge_limit) {
                last_prompt_device.exchange(prompt_device_keyboard);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            last_prompt_device.exchange(prompt_device_controller);
            break;
        case SDL_CONTROLLERAXISMOTION:
            // A worn stick can send small values while nobody touches it, which would pull the
            // prompts away from a keyboard player. 12000 is still at rest, 12001 is not.
            if (std::abs(static_cast<int>(event->caxis.value)) > stick_rest_limit) {
                last_prompt_device.exchange(prompt_device_controller);
            }
            break;
        default:
            break;
    }
    // SDL ignores what an event watch returns; the event stays in the queue either way.
    return 1;
}

// The fixed modes still run the schedule, so device_in_use stays current whatever the setting
// says.
uint8_t prompt_device_kind() {
    switch (button_prompts_mode()) {
        case 1: apply_test_schedule(); return prompt_device_controller;
        case 2: apply_test_schedule(); return prompt_device_keyboard;
        default: return device_in_use();
    }
}

uint8_t device_in_use() {
    apply_test_schedule();
    return last_prompt_device.load();
}

// The table comes first, so its short names win over SDL's.
PromptKeyName prompt_key_name(uint32_t scancode) {
    for (const NamedKey& key : named_keys) {
        if (static_cast<uint32_t>(key.scancode) == scancode) return {key.name, key.arrow};
    }
    std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    constexpr std::string_view keypad = "Keypad ";
    // "Keypad 5" becomes "NUM 5". This has to happen before the upper-casing, as the prefix is
    // compared with its case.
    if (name.starts_with(keypad)) name = "NUM " + name.substr(keypad.size());
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // SDL gives an empty name for a key it does not know, and "?" keeps the cap from being blank.
    return {name.empty() ? "?" : name, -1};
}

// The first slot holding a key or a mouse button wins, and slots with other input types are passed
// over. With no profile or no such slot the binding is returned as constructed.
PromptBinding prompt_binding(int32_t game_input) {
    PromptBinding binding;
    const int profile = hostinput::get_sp_keyboard_profile_index();
    if (profile < 0) return binding;
    for (int slot = 0; slot < hostinput::kBindingSlots; slot++) {
        const hostinput::InputField field =
            hostinput::get_binding(profile, static_cast<hostinput::GameInput>(game_input), slot);
        if (field.input_type == hostinput::InputType::Keyboard) {
            const PromptKeyName key = prompt_key_name(static_cast<uint32_t>(field.input_id));
            binding.unbound = false;
            binding.key_name = key.name;
            binding.arrow = key.arrow;
            return binding;
        }
        if (field.input_type == hostinput::InputType::Mouse) {
            binding.unbound = false;
            binding.mouse = true;
            binding.mouse_button = field.input_id;
            return binding;
        }
    }
    return binding;
}

// Two equal signatures mean the pictures would show the same bindings. The arrow number is needed
// because arrow keys have empty names: without it Up and Down would look alike.
std::string prompt_bindings_signature() {
    std::string signature;
    for (hostinput::GameInput input : signature_inputs) {
        const PromptBinding b = prompt_binding(input);
        signature += (b.mouse ? "1:" : "0:") + std::to_string(b.mouse_button) + ":" + b.key_name + ":" +
                     std::to_string(b.arrow) + ";";
    }
    return signature;
}

// The parsed schedule stays, so an entry already due is forced again at the next read.
void reset_prompt_device() { last_prompt_device.store(prompt_device_controller); }

} // namespace fennik
