// Device state and the binding reads over it.
#include "hostinput/devices.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "device_state.h"
#include "hostinput/host_links.h"
#include "hostinput/players.h"

namespace hostinput {
namespace {

constexpr int kLastControllerButton = 20;
constexpr int kAxisCount = 6;
// SDL axes run from -32768 to 32767, so full negative travel becomes exactly -1 and full positive
// travel falls just short of 1.
constexpr float kAxisScale = 1.0f / 32768.0f;
constexpr float kAxisPressed = 0.5f;
constexpr int kReturnScancode = 40;
// SDL's left and right Alt bits together, so either key counts.
constexpr uint32_t kAltModifiers = 0x300;

struct SdlSource final : DeviceSource {
    const uint8_t* keyboard_state(int& count) override { return SDL_GetKeyboardState(&count); }
    uint32_t modifier_state() override { return SDL_GetModState(); }
    uint32_t mouse_buttons() override { return SDL_GetMouseState(nullptr, nullptr); }
};

SdlSource sdl_source;
std::atomic<DeviceSource*> device_source{&sdl_source};

// An input held by what its press went to, not the game.
struct Claim {
    InputField field;
    int32_t controller;
    // The controller is part of the comparison, so the same button on two controllers makes two
    // separate claims.
    friend bool operator==(const Claim&, const Claim&) = default;
};

// Claimed by the event pump's thread, released there or by a poll; a leaf
// lock, taken after the controller lock.
std::mutex claims_mutex;
std::vector<Claim> claims;

bool is_mouse_bit_set(uint32_t buttons, int button) {
    // Button 1 is bit 0, so button 3 tests 0x4. The range check also keeps the shift below the
    // width of the mask.
    return button >= 1 && button <= 32 && ((buttons >> (button - 1)) & 1u) != 0;
}

bool sdl_button(SDL_GameController* controller, int button) {
    return SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(button)) != 0;
}

// Whether a claimed input is still down in the new snapshot, or on its
// controller; a controller gone holds nothing. Under the controller lock.
bool still_held(const Claim& claim, const PollSnapshot& taken, const DeviceState& d) {
    const int id = claim.field.input_id;
    switch (claim.field.input_type) {
    case InputType::Keyboard: return taken.keys != nullptr && id >= 0 && id < taken.key_count && taken.keys[id] != 0;
    case InputType::Mouse: return is_mouse_bit_set(taken.mouse_buttons, id);
    case InputType::ControllerDigital: {
        const auto entry = d.entries.find(claim.controller);
        // The cast turns a negative id into a huge unsigned value, so one comparison rejects both
        // ends of the range.
        return entry != d.entries.end() && entry->second.controller != nullptr &&
               static_cast<unsigned>(id) <= kLastControllerButton && sdl_button(entry->second.controller, id);
    }
    // An analog claim counts as not held, so the next poll drops it.
    default: return false;
    }
}

// Claims whose inputs the poll finds up end: the release may still wait in
// the event queue, or never come where the window lost the keyboard.
void release_claims_of_inputs_up(const PollSnapshot& taken, const DeviceState& d) {
    std::lock_guard lock(claims_mutex);
    std::erase_if(claims, [&](const Claim& claim) { return !still_held(claim, taken, d); });
}

// The copy keeps the modifiers and mouse buttons of one poll together. The keys pointer still
// leads to the source's live array, so key states can be newer than the rest.
PollSnapshot snapshot() {
    DeviceState& d = devices();
    std::lock_guard lock(d.snapshot_mutex);
    return d.snapshot;
}

// One controller's reading of one axis in one direction, in [0, 1].
float axis_reading(SDL_GameController* controller, int axis, bool negative, bool apply_suppression) {
    // A raw -16384 reads 0.5 when the negative direction is asked for, and clamps to 0 when the
    // positive one is.
    float v = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(axis)) * kAxisScale;
    if (negative) v = -v;
    // SDL axes 2 and 3 are the right stick's x and y.
    if (apply_suppression && (axis == 2 || axis == 3) && devices().right_stick_suppressed) v = 0.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

// Takes the controller lock itself, so a caller must not already hold it. An axis id out of range,
// or a player without a committed controller, reads 0.
float axis_value(int player, int axis_id, bool apply_suppression) {
    // In 64 bits: a profile file may hold any 32-bit id, INT32_MIN too.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(axis_id));
    if (magnitude < 1 || magnitude > kAxisCount) return 0.0f;
    const int axis = static_cast<int>(magnitude - 1);
    bool negative = axis_id < 0;
    DeviceState& d = devices();
    float result = 0.0f;
    {
        std::lock_guard lock(d.controller_mutex);
        if (is_single_player_mode()) {
            for (SDL_GameController* controller : d.open_controllers) {
                float v = axis_reading(controller, axis, negative, apply_suppression);
                // The strongest push among the open controllers wins, so an idle one cannot mask
                // the one in use.
                if (std::fabs(v) > std::fabs(result)) result = v;
            }
        } else if (SDL_GameController* controller = get_committed_controller(player)) {
            result = axis_reading(controller, axis, negative, apply_suppression);
        }
    }
    return std::clamp(result, 0.0f, 1.0f);
}

bool is_key_pressed(int scancode) {
    PollSnapshot s = snapshot();
    // Before the first poll the array is null and every key reads as up. The bounds check has to
    // precede the indexing below, as profiles can hold any id.
    if (!s.keys || scancode < 0 || scancode >= s.key_count) return false;
    if (is_key_suppressed(scancode, s.modifiers) || is_input_claimed({InputType::Keyboard, scancode})) return false;
    return s.keys[scancode] != 0;
}

// Call with the controller lock held. An unknown id gains an empty entry, so this is no pure
// lookup, and code walking the entries must expect a null controller. References stay valid while
// other entries are inserted, until this one is erased.
ControllerEntry& entry_locked(DeviceState& d, int32_t id) { return d.entries[id]; }

} // namespace

DeviceState& devices() {
    static DeviceState state;
    return state;
}

int32_t instance_id(SDL_GameController* controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

// Null brings back the SDL source. Only the pointer is kept, so a replacement must stay alive
// until it is itself replaced.
void set_device_source(DeviceSource* source) { device_source = source ? source : &sdl_source; }

// Starts a new round of readings. Motion gathered since the last poll becomes the current delta
// and the pending sum returns to zero, so readers see the same motion until the next poll and no
// movement counts twice. Mouse moves of 3 and 4 between polls read as 7, then as 0 after a poll
// with none.
void poll_inputs() {
    DeviceState& d = devices();
    DeviceSource& source = *device_source.load();
    PollSnapshot taken;
    taken.keys = source.keyboard_state(taken.key_count);
    taken.modifiers = source.modifier_state();
    taken.mouse_buttons = source.mouse_buttons();
    {
        std::lock_guard lock(d.snapshot_mutex);
        d.snapshot = taken;
    }

    std::lock_guard controllers(d.controller_mutex);
    // Needs the controller lock, because it looks up entries and asks SDL about their buttons.
    release_claims_of_inputs_up(taken, d);
    d.open_controllers.clear();
    for (const auto& [id, entry] : d.entries) {
        if (entry.controller) d.open_controllers.push_back(entry.controller);
    }
    // Taken second, as the lock order demands. Both locks are needed here: one keeps the entries
    // in place, the other guards the motion inside them.
    std::lock_guard motion(d.motion_mutex);
    for (auto& [id, entry] : d.entries) {
        std::copy_n(entry.pending_gyro, 2, entry.gyro_delta);
        std::fill_n(entry.pending_gyro, 2, 0.0f);
    }
    std::copy_n(d.pending_mouse, 2, d.mouse_delta);
    std::fill_n(d.pending_mouse, 2, 0.0f);
}

bool is_input_pressed(int player, InputField field) {
    switch (field.input_type) {
    case InputType::Keyboard: return is_key_pressed(field.input_id);
    case InputType::Mouse: return is_mouse_button_pressed(field.input_id);
    case InputType::ControllerDigital: return get_controller_button(player, field.input_id);
    // An analog binding counts as pressed from half travel on, that value included.
    case InputType::ControllerAnalog: return get_controller_axis(player, field.input_id) >= kAxisPressed;
    default: return false;
    }
}

float get_input_analog(int player, InputField field) {
    switch (field.input_type) {
    case InputType::Keyboard:
    case InputType::Mouse:
    case InputType::ControllerDigital: return is_input_pressed(player, field) ? 1.0f : 0.0f;
    case InputType::ControllerAnalog: return get_controller_axis(player, field.input_id);
    default: return 0.0f;
    }
}

bool is_any_input_pressed(int player, const InputField* bindings, size_t count) {
    return std::any_of(bindings, bindings + count, [player](InputField f) { return is_input_pressed(player, f); });
}

// Bindings of one input add up: readings of 0.3 and 0.4 give 0.7, while a held key and a stick at
// 0.4 stop at 1. With no bindings the sum is 0.
float get_input_analog_sum(int player, const InputField* bindings, size_t count) {
    float sum = 0.0f;
    for (size_t i = 0; i < count; ++i) sum += get_input_analog(player, bindings[i]);
    return std::clamp(sum, 0.0f, 1.0f);
}

bool get_controller_button(int player, int button) {
    if (static_cast<unsigned>(button) > kLastControllerButton) return false;
    // This check takes the claims lock, and it runs below with the controller lock held. That is
    // the permitted order, so nothing may take the controller lock while holding the claims lock.
    auto held = [button](SDL_GameController* controller) { return is_controller_button_held(controller, button); };
    DeviceState& d = devices();
    std::lock_guard lock(d.controller_mutex);
    if (is_single_player_mode()) return std::any_of(d.open_controllers.begin(), d.open_controllers.end(), held);
    SDL_GameController* controller = get_committed_controller(player);
    return controller && held(controller);
}

float get_controller_axis(int player, int axis_id) { return axis_value(player, axis_id, true); }

bool is_mouse_button_pressed(int button) {
    return is_mouse_bit_set(snapshot().mouse_buttons, button) && !is_input_claimed({InputType::Mouse, button});
}

// Return with Alt switches the window mode in the event pump, so neither the game nor the UI may
// also see it as a plain Return.
bool is_key_suppressed(int scancode, uint32_t modifiers) {
    return scancode == kReturnScancode && (modifiers & kAltModifiers) != 0;
}

void claim_input(InputField field, int32_t controller) {
    std::lock_guard lock(claims_mutex);
    const Claim claim{field, controller};
    // Key repeats can claim the same input again while it is held, so a claim already present is
    // not added twice.
    if (std::find(claims.begin(), claims.end(), claim) == claims.end()) claims.push_back(claim);
}

// Both the field and the controller must match the claim; releasing something never claimed does
// nothing.
void release_input(InputField field, int32_t controller) {
    std::lock_guard lock(claims_mutex);
    std::erase(claims, Claim{field, controller});
}

bool is_input_claimed(InputField field, int32_t controller) {
    std::lock_guard lock(claims_mutex);
    return std::find(claims.begin(), claims.end(), Claim{field, controller}) != claims.end();
}

bool is_controller_button_held(SDL_GameController* controller, int button) {
    if (controller == nullptr || static_cast<unsigned>(button) > kLastControllerButton) return false;
    // The button is read first, so the claims lock is taken only for one that is down.
    return sdl_button(controller, button) &&
           !is_input_claimed({InputType::ControllerDigital, button}, instance_id(controller));
}

void apply_joystick_deadzone(float x, float y, float* out_x, float* out_y) {
    float d = static_cast<float>(input_settings().get_joystick_deadzone()) / 100.0f;
    auto apply = [d](float v) {
        // A deadzone of the whole travel leaves nothing to scale: 0, not 0/0.
        if (d >= 1.0f || d > std::fabs(v)) return 0.0f;
        return v > 0.0f ? (v - d) / (1.0f - d) : (v + d) / (1.0f - d);
    };
    *out_x = apply(x);
    *out_y = apply(y);
}

// Reads the stick even while it is suppressed for bindings, hence the false arguments. Each
// difference joins two one-sided readings into a signed value. In single-player mode the sides may
// come from different controllers: 0.8 right on one and 0.3 left on another give 0.5.
void get_right_stick(int player, float* out_x, float* out_y) {
    float x = axis_value(player, 3, false) - axis_value(player, -3, false);
    float y = axis_value(player, 4, false) - axis_value(player, -4, false);
    apply_joystick_deadzone(x, y, out_x, out_y);
}

void get_mouse_deltas(float* out_x, float* out_y) {
    // The setting is a percentage, so 50 halves the motion and 0 stops it.
    float s = static_cast<float>(input_settings().get_mouse_sensitivity()) / 100.0f;
    DeviceState& d = devices();
    std::lock_guard lock(d.motion_mutex);
    *out_x = d.mouse_delta[0] * s;
    *out_y = d.mouse_delta[1] * s;
}

void get_gyro_deltas(int player, float* out_x, float* out_y) {
    float s = static_cast<float>(input_settings().get_gyro_sensitivity()) / 100.0f;
    float sum[2]{};
    DeviceState& d = devices();
    // In single-player mode the gyros of all entries are summed, so motion on any controller
    // counts; otherwise only the player's committed controller does, and without one the result is
    // 0.
    if (is_single_player_mode()) {
        std::lock_guard controllers(d.controller_mutex);
        std::lock_guard motion(d.motion_mutex);
        for (const auto& [id, entry] : d.entries) {
            sum[0] += entry.gyro_delta[0];
            sum[1] += entry.gyro_delta[1];
        }
    } else {
        SDL_GameController* controller = get_committed_controller(player);
        if (!controller) {
            *out_x = *out_y = 0.0f;
            return;
        }
        int32_t id = instance_id(controller);
        std::lock_guard controllers(d.controller_mutex);
        ControllerEntry& entry = entry_locked(d, id);
        std::lock_guard motion(d.motion_mutex);
        std::copy_n(entry.gyro_delta, 2, sum);
    }
    *out_x = sum[0] * s;
    *out_y = sum[1] * s;
}

// Null means either that the id is unknown or that its entry has no controller attached.
SDL_GameController* find_controller_by_instance_id(int32_t id) {
    DeviceState& d = devices();
    std::lock_guard lock(d.controller_mutex);
    auto it = d.entries.find(id);
    return it == d.entries.end() ? nullptr : it->second.controller;
}

bool is_any_controller_open() {
    DeviceState& d = devices();
    std::lock_guard lock(d.controller_mutex);
    // Entries can exist without a controller, so a non-empty map alone proves nothing.
    return std::any_of(d.entries.begin(), d.entries.end(), [](const auto& entry) { return entry.second.controller; });
}

ControllerEntry& get_controller_entry(int32_t id) {
    DeviceState& d = devices();
    std::lock_guard lock(d.controller_mutex);
    return entry_locked(d, id);
}

void register_controller(SDL_GameController* controller) {
    int32_t id = instance_id(controller);
    DeviceState& d = devices();
    std::lock_guard lock(d.controller_mutex);
    // Sets only the handle, so an entry that already exists for this id keeps its other contents.
    entry_locked(d, id).controller = controller;
}

// Drops the handle and the gyro motion together and ends references to the entry. The controller
// itself is not closed here, and an unknown id does nothing.
void remove_controller(int32_t id) {
    DeviceState& d = devices();
    std::lock_guard lock(d.controller_mutex);
    d.entries.erase(id);
}

// Adds to the pending sum only; get_mouse_deltas sees the motion after the next poll.
void add_mouse_motion(float x, float y) {
    DeviceState& d = devices();
    std::lock_guard lock(d.motion_mutex);
    d.pending_mouse[0] += x;
    d.pending_mouse[1] += y;
}

void add_gyro_motion(int32_t id, float x, float y) {
    DeviceState& d = devices();
    std::lock_guard controllers(d.controller_mutex);
    ControllerEntry& entry = entry_locked(d, id);
    std::lock_guard motion(d.motion_mutex);
    entry.pending_gyro[0] += x;
    entry.pending_gyro[1] += y;
}

// The flag is atomic and needs no lock. It silences right-stick bindings read through
// get_controller_axis.
void set_right_stick_suppressed(bool on) { devices().right_stick_suppressed = on; }

} // namespace hostinput
