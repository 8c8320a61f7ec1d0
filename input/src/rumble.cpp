/*
 * Keeps an on/off rumble request per player and turns it into a motor strength that swells and
 * fades. set_rumble only records the request; each update_rumble call moves the levels one step
 * and sends the strengths through SDL. Both hold controller_mutex while they touch the shared
 * device state.
 */
#include "hostinput/rumble.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "device_state.h"
#include "hostinput/host_links.h"
#include "hostinput/players.h"

namespace hostinput {
namespace {

constexpr float kRampUp = 0.17f;
constexpr float kRampDownFactor = 0.92f;
constexpr float kRampDownStep = 0.01f;
constexpr double kFullStrength = 65535.0;
constexpr uint32_t kDurationMs = 1'000'000;

// The motor strength for a setting in percent at a ramp level. A setting
// above 100 % gives full strength instead of wrapping round 16 bits.
uint16_t motor_strength(double setting, float level) {
    double strength = setting * kFullStrength / 100.0 * smooth_lerp(0.0f, 1.0f, level);
    // The negated test also catches NaN, which must not reach the cast.
    if (!(strength > 0.0)) return 0;
    return static_cast<uint16_t>(std::min(strength, kFullStrength));
}

// The caller holds controller_mutex.
void rumble_locked(DeviceState& d, SDL_GameController* controller, uint16_t strength, uint32_t duration_ms) {
    ControllerEntry& entry = d.entries[instance_id(controller)];
    if (entry.rumble_unsupported) return;
    if (SDL_JoystickRumble(SDL_GameControllerGetJoystick(controller), 0, strength, duration_ms) != 0) {
        // One failure ends further attempts for this entry.
        entry.rumble_unsupported = true;
    }
}

} // namespace

void set_rumble(int player, bool on) {
    if (player < 0 || static_cast<size_t>(player) >= kMaxPlayers) return;
    DeviceState& d = devices();
    std::lock_guard lock(d.controller_mutex);
    d.rumble_requests[player] = on;
}

void update_rumble() {
    InputSettings& settings = input_settings();
    if (!settings.has_rumble_strength_option()) return;
    const bool single_player = is_single_player_mode();
    const size_t players = single_player ? 1 : std::min<uint64_t>(get_num_assigned_players(), kMaxPlayers);
    if (players == 0) return;
    const double setting = settings.get_rumble_strength();

    DeviceState& d = devices();
    std::lock_guard lock(d.controller_mutex);
    for (size_t player = 0; player < players; ++player) {
        float& level = d.rumble_levels[player];
        // Steps count calls, not time: from 0, the sixth call reaches 1.
        level = d.rumble_requests[player] ? std::min(1.0f, level + kRampUp)
                                          : std::max(0.0f, level * kRampDownFactor - kRampDownStep);
        const uint16_t strength = motor_strength(setting, level);
        if (single_player) {
            // Every open controller follows player 0's level.
            for (SDL_GameController* controller : d.open_controllers) {
                rumble_locked(d, controller, strength, kDurationMs);
            }
        } else if (SDL_GameController* controller = get_committed_controller(static_cast<int>(player))) {
            rumble_locked(d, controller, strength, kDurationMs);
        }
    }
}

// Eases both ends: t = 0.17 gives b a weight of about 0.077.
float smooth_lerp(float a, float b, float t) { return std::lerp(a, b, t * t * (3.0f - 2.0f * t)); }

} // namespace hostinput
