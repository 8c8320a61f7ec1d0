#pragma once
// What the behaviour blocks' camera hooks share: script questions and
// commands in the form the game issues them, the camera's save slots, a
// guarded follow, flag bits and the three follow values, and the colour
// channels some hooks spring towards a target and hand to the scripts.
#include "game/behaviours/common/camera_externals.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/camera/camera.h"
#include "game/scripting/script_commands.h"

namespace game::camera_hooks {

namespace cam = camera_record;
namespace chr = character_record;

template <typename T>
inline T get(uint8_t* rdram, vaddr record, RecordField<T> f) { return load(rdram, record, f); }
template <typename T, typename V>
inline void put(uint8_t* rdram, vaddr record, RecordField<T> f, V v) { store(rdram, record, f, v); }

inline vaddr followed(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::followed); }
inline uint32_t mode_flags(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::mode_flags); }
inline uint32_t room(uint8_t* rdram) { return read_u32(rdram, camera_hook_at::current_room); }

// A camera in the aim view (mode word 0x100) or running a shot keeps its
// mode: the hooks' special views leave it alone.
inline bool views_blocked(uint8_t* rdram, vaddr c) {
    return mode_flags(rdram, c) == 0x100 || get(rdram, c, cam::shot_active) != 0;
}

// A script command through table A (ask) or B (tell): the command word, its
// first argument and the further words; the count the call takes is the
// number of further words. The command's result, as a signed word.
template <typename... Further>
inline int32_t ask(uint8_t* rdram, recomp_context* ctx, uint32_t word, uint32_t first, Further... further) {
    return S32(fn::script_command_call_a(rdram, ctx, static_cast<uint32_t>(sizeof...(Further)), word, first,
                                         static_cast<uint32_t>(further)...));
}
template <typename... Further>
inline int32_t tell(uint8_t* rdram, recomp_context* ctx, uint32_t word, uint32_t first, Further... further) {
    return S32(fn::script_command_call_b(rdram, ctx, static_cast<uint32_t>(sizeof...(Further)), word, first,
                                         static_cast<uint32_t>(further)...));
}
// The script condition form most hooks ask: (word; 6, owner) answers non-zero.
inline bool holds(uint8_t* rdram, recomp_context* ctx, uint32_t word, uint32_t owner = 0x2000) {
    return ask(rdram, ctx, word, 6, owner) != 0;
}

// The save slots: true when the mode was pushed (the slot was free) or
// restored (the slot held one).
bool push_mode(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t flags, uint32_t kind, uint32_t profile,
               uint32_t slot);
bool pop_mode(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t slot);
void apply_distance_preset(uint8_t* rdram, recomp_context* ctx, vaddr c);
void yaw_behind_target(uint8_t* rdram, recomp_context* ctx, vaddr c);
void reset_modes(uint8_t* rdram, recomp_context* ctx, vaddr c);

// Makes the camera follow the character of a slot. Slot -1 (a player no one
// owns or carries) skips the follow; any other slot outside 0..25 (bad game
// or mod data) skips it too, with one log line.
void follow(uint8_t* rdram, recomp_context* ctx, vaddr c, int32_t slot);
// The slot of the character owning or carrying the player: -1 for none.
int32_t player_owner_slot(uint8_t* rdram);
// The same for the character a camera follows (0 followed: -1).
int32_t followed_owner_slot(uint8_t* rdram, vaddr c);

inline void set_bits(uint8_t* rdram, vaddr c, RecordField<uint32_t> f, uint32_t bits, bool on) {
    const uint32_t v = load(rdram, c, f);
    store(rdram, c, f, on ? v | bits : v & ~bits);
}
inline void behaviour_bits(uint8_t* rdram, vaddr c, uint32_t bits, bool on) {
    set_bits(rdram, c, cam::behaviour_flags, bits, on);
}
inline void condition_bits(uint8_t* rdram, vaddr c, uint32_t bits, bool on) {
    set_bits(rdram, c, cam::condition_flags, bits, on);
}
// +0x348 and +0x34C take `setting`, +0x374 `distance`.
inline void set_follow_values(uint8_t* rdram, vaddr c, float setting, float distance) {
    store(rdram, c, cam::height_setting, setting);
    store(rdram, c, cam::default_height_setting, setting);
    store(rdram, c, cam::follow_distance, distance);
}
// More than one and a half times its follow distance from where it should be.
inline bool far_behind(uint8_t* rdram, vaddr c) {
    const float distance = get(rdram, c, cam::follow_distance);
    return get(rdram, c, cam::distance) - distance > 0.5f * distance;
}
inline void snap_to_followed(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    fn::camera_snap_to_object(rdram, ctx, into(c), ptr(followed(rdram, c)));
}
// The held buttons of the camera's pad; none before a pad is set.
uint16_t pad_buttons(uint8_t* rdram, vaddr c);

// Three colour channels in game data: current values, then targets, then
// velocities, three floats each.
struct ColourSprings {
    vaddr current;
    vaddr target() const { return current + 12; }
    vaddr velocity() const { return current + 24; }
};
void set_colour_target(uint8_t* rdram, ColourSprings s, float r, float g, float b);
// Springs every channel towards its target (stiffness 4, damping 6, the
// camera's time step), channel 0 first.
void spring_colours(uint8_t* rdram, recomp_context* ctx, ColourSprings s, vaddr c);
// A channel as the scripts take it: the low 8 bits of its conversion to an
// unsigned integer (so a spring's overshoot past 255 wraps), by the form the
// caller's routine converts with (float_to_unsigned, truncation_to_unsigned).
uint32_t channel_byte(uint8_t* rdram, ColourSprings s, uint32_t channel, uint32_t (*to_unsigned)(float));

} // namespace game::camera_hooks
