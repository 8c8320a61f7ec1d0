/*
 * Turns the game's on/off rumble requests into motor strengths on the connected controllers.
 * set_rumble_request stores one flag per port, and rumble_vi_update reads the flags, moves each
 * port's level, applies the strength option and hands the result to rumble_device, which picks the
 * motor and calls SDL. A joystick whose rumble call fails is remembered and left alone until
 * reset_rumble. The options registered by add_rumble_options must exist before the update does
 * anything.
 */
#include "host/settings/rumble.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/controllers.h"
#include "host/shared_keys.h"
#include "hostinput/players.h"
#include "menus/standard_tabs.h"
#include "mirrors.h"

namespace fennik {

namespace {

constexpr uint32_t ports = 4;
// About 16 minutes, so an effect does not run out between updates. Each SDL rumble call replaces
// the one before, and a call with zero amplitude stops the motors.
constexpr uint32_t rumble_duration_ms = 1'000'000;
enum Motor : uint32_t { small_motor = 0, large_motor = 1, both_motors = 2 };
enum Style : uint32_t { smooth = 0, on_off = 1 };

std::atomic<uint8_t> requests[ports];
// Each port's level from 0 to 1, before the easing curve and the strength. It carries over from
// one update to the next, which is what makes the easing gradual.
float levels[ports];

// Joysticks whose rumble call failed, by SDL instance id. SDL gives a reconnected controller a new
// id, so it is tried afresh.
struct Failures {
    std::mutex mutex;
    std::unordered_set<SDL_JoystickID> joysticks;
};
Failures& failures() {
    static Failures f;
    return f;
}

using settings::text;

uint32_t enum_option(const recomp::config::Config& general, const OptionKey& key) {
    const recomp::config::ConfigValue value = general.get_option_value(text(key.id));
    const uint32_t* choice = std::get_if<uint32_t>(&value);
    // An option that holds no enum value reads as 0, which is the small motor or the smooth style,
    // the same as the registered defaults.
    return choice != nullptr ? *choice : 0;
}

// The controllers the ports drive, in port order: in single-player mode the
// front end's players (a controller joins on its first press), so the
// rumble reaches the controller in the player's hands.
std::vector<SDL_GameController*> rumble_devices() {
    if (hostinput::is_single_player_mode()) {
        SDL_GameController* players[max_pad_players] = {};
        const int count = count_connected_controllers(players);
        // Copies the first count entries through the iterator-pair constructor; a count of 0 gives
        // an empty list.
        return {players, players + count};
    }
    std::vector<SDL_GameController*> devices;
    const uint64_t players = std::min<uint64_t>(hostinput::get_num_assigned_players(), ports);
    for (uint64_t i = 0; i < players; ++i) {
        // A null controller is pushed too, so that index i stays port i; rumble_device skips it.
        devices.push_back(hostinput::get_player_device_slot(static_cast<int>(i), false).controller);
    }
    return devices;
}

} // namespace

void add_rumble_options(recomp::config::Config& general) {
    using recomp::config::EnumChoice;
    static const std::vector<EnumChoice> motors{{small_motor, "Small", "Small"}, {large_motor, "Large", "Large"},
                                                {both_motors, "Both", "Both"}};
    static const std::vector<EnumChoice> styles{{smooth, "Smooth", "Smooth"}, {on_off, "OnOff", "On/Off"}};
    general.add_percent_option(text(options::rumble_strength.id), text(options::rumble_strength.display_name),
                               "How strong the rumble is, on controllers that have it. <b>Zero turns rumble off.</b>",
                               25);
    general.add_enum_option(
        text(options::rumble_motor.id), text(options::rumble_motor.display_name),
        "Which of the controller's motors the Rumble Pak's rumble uses.<br /><recomp-color primary>Small</recomp-color>: "
        "the quick, light one.<br /><recomp-color primary>Large</recomp-color>: the slow, heavy one, closer to the "
        "Rumble Pak's own motor.<br /><recomp-color primary>Both</recomp-color>: both at once.",
        motors, small_motor);
    general.add_enum_option(
        text(options::rumble_style.id), text(options::rumble_style.display_name),
        "How the rumble follows the game.<br /><recomp-color primary>Smooth</recomp-color>: it eases in and "
        "out.<br /><recomp-color primary>On/Off</recomp-color>: it starts and stops exactly when the game turns the "
        "Rumble Pak on and off, as a real Rumble Pak and controllers with an on/off motor do.",
        styles, smooth);
}

void set_rumble_request(uint32_t port, bool on) {
    // A port of 4 or more is ignored. Relaxed order is enough because the flag stands alone and
    // publishes no other data.
    if (port < ports) requests[port].store(on ? 1 : 0, std::memory_order_relaxed);
}

void rumble_vi_update() {
    const recomp::config::Config* general = nullptr;
    try {
        general = &hostui::config::get_general_config();
    } catch (const std::exception&) {
        // Without a general tab the update is skipped and the levels stay as they were.
        return;
    }
    if (!general->has_option(text(options::rumble_strength.id))) return;
    const recomp::config::ConfigValue strength_value = general->get_option_value(text(options::rumble_strength.id));
    const double* strength_percent = std::get_if<double>(&strength_value);
    // 25 percent becomes 0.25; a value that is not a number counts as 0, which keeps the motors
    // still.
    const float strength = strength_percent != nullptr ? static_cast<float>(*strength_percent / 100.0) : 0.0f;
    const bool eased = enum_option(*general, options::rumble_style) == smooth;
    const std::vector<SDL_GameController*> devices = rumble_devices();

    for (uint32_t i = 0; i < ports; ++i) {
        const bool on = requests[i].load(std::memory_order_relaxed) != 0;
        float level;
        float out;
        if (eased) {
            // Rises by 0.17 an update, so 0 reaches 1 in six updates. Falls by 8 percent plus
            // 0.01: 1, 0.91, 0.827 and so on, reaching 0 after 27. Without the 0.01 the level
            // would shrink for a long time without reaching zero.
            level = on ? std::min(1.0f, levels[i] + 0.17f) : std::max(0.0f, levels[i] * 0.92f - 0.01f);
            // A smoothstep curve, flat at both ends: a level of 0.17 gives about 0.08, 0.5 gives
            // 0.5 and 1 gives 1.
            out = level * level * (3.0f - 2.0f * level);
        } else {
            level = on ? 1.0f : 0.0f;
            out = level;
        }
        levels[i] = level;
        // Called at level 0 as well, because that call is what stops the long-running effect.
        // Levels of ports without a device still move, so a controller that joins mid-rumble
        // starts at the current level.
        if (i < devices.size()) rumble_device(devices[i], out * strength);
    }
}

void rumble_device(SDL_GameController* controller, float amount) {
    if (controller == nullptr) return;
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    Failures& f = failures();
    {
        std::lock_guard lock(f.mutex);
        if (f.joysticks.contains(id)) return;
    }
    // The clamp comes before the cast, since converting an out-of-range float to an integer is
    // undefined. An amount of 0.25 gives 16383.
    const auto amplitude = static_cast<uint16_t>(std::clamp(amount * 65535.0f, 0.0f, 65535.0f));
    uint32_t motor = small_motor;
    try {
        motor = enum_option(hostui::config::get_general_config(), options::rumble_motor);
    } catch (const std::exception&) {
    }
    // SDL's low-frequency motor is the large one and its high-frequency motor the small one; the
    // motor not chosen gets 0.
    const uint16_t low = motor == large_motor || motor == both_motors ? amplitude : 0;
    const uint16_t high = motor == small_motor || motor == both_motors ? amplitude : 0;
    if (SDL_JoystickRumble(joystick, low, high, rumble_duration_ms) != 0) {
        std::lock_guard lock(f.mutex);
        f.joysticks.insert(id);
    }
}

// The level before the curve and the strength, so it can be above 0 while the strength option is
// zero.
float rumble_level(uint32_t port) { return port < ports ? levels[port] : 0.0f; }

void reset_rumble() {
    for (uint32_t i = 0; i < ports; ++i) {
        requests[i].store(0);
        levels[i] = 0;
    }
    std::lock_guard lock(failures().mutex);
    failures().joysticks.clear();
}

} // namespace fennik
