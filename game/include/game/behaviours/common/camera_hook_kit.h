#pragma once
// What the per-camera hooks of the behaviour blocks share: the camera and
// character records by name, the flag-word edits, the script questions they
// ask (table A) and the commands they send (table B), and the camera
// services they steer a camera with.
#include <cstdio>

#include "game/behaviours/common/camera_externals.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"

namespace game::camera_hook_kit {

namespace cam = camera_record;
namespace chr = character_record;
namespace at = camera_hooks_at;

template <typename T>
inline T get(uint8_t* rdram, vaddr record, RecordField<T> f) { return load(rdram, record, f); }
template <typename T, typename V>
inline void put(uint8_t* rdram, vaddr record, RecordField<T> f, V v) { store(rdram, record, f, v); }

inline vaddr followed(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::followed); }
inline uint32_t mode_flags(uint8_t* rdram, vaddr c) { return get(rdram, c, cam::mode_flags); }
inline uint32_t room(uint8_t* rdram) { return read_u32(rdram, at::current_room); }

// A camera in the aim view (mode word 0x100) or running a shot keeps its
// mode: the hooks' special views leave it alone.
inline bool views_blocked(uint8_t* rdram, vaddr c) {
    return mode_flags(rdram, c) == 0x100 || get(rdram, c, cam::shot_active) != 0;
}

// Flag-word edits, each one read-modify-write as the hooks make them.
inline void set_bits(uint8_t* rdram, vaddr c, RecordField<uint32_t> f, uint32_t bits) {
    put(rdram, c, f, get(rdram, c, f) | bits);
}
inline void clear_bits(uint8_t* rdram, vaddr c, RecordField<uint32_t> f, uint32_t bits) {
    put(rdram, c, f, get(rdram, c, f) & ~bits);
}
inline void mirror_bits(uint8_t* rdram, vaddr c, RecordField<uint32_t> f, uint32_t bits, bool on) {
    on ? set_bits(rdram, c, f, bits) : clear_bits(rdram, c, f, bits);
}

// A question of table A with the fixed 6 and one further argument.
inline bool ask(uint8_t* rdram, recomp_context* ctx, uint32_t word, uint32_t argument) {
    return call_address(rdram, ctx, at::script_command_call_a, 1u, word, 6u, argument) != 0;
}
// A command of table B with one operand and nothing further.
inline void tell(uint8_t* rdram, recomp_context* ctx, uint32_t word, uint32_t operand) {
    call_address(rdram, ctx, at::script_command_call_b, 0u, word, operand);
}

inline bool push_mode(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t flags, uint32_t kind, uint32_t profile,
                      uint32_t slot) {
    return call_address(rdram, ctx, at::camera_push_mode, c, flags, kind, profile, slot) != 0;
}
inline bool pop_mode(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t slot) {
    return call_address(rdram, ctx, at::camera_pop_mode, c, slot) != 0;
}
inline void apply_preset(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    call_address(rdram, ctx, at::camera_apply_distance_preset, c);
}

// The follow values most views hold: the height pair, then the distance.
inline void hold_distances(uint8_t* rdram, vaddr c, float height, float distance) {
    put(rdram, c, cam::height_setting, height);
    put(rdram, c, cam::default_height_setting, height);
    put(rdram, c, cam::follow_distance, distance);
}

// Follows character record n. -1 (an owner byte of 0) names no record and
// the follow is left out; any other number outside the 26 records comes
// from bad data, is left out too and says so.
inline void follow(uint8_t* rdram, recomp_context* ctx, vaddr c, int32_t n) {
    if (n < 0 || n >= static_cast<int32_t>(character_data::slot_count)) {
        if (n != -1) std::fprintf(stderr, "[game] camera hook: no character record %d to follow; the follow is skipped\n", n);
        return;
    }
    call_address(rdram, ctx, at::camera_follow_character, c, static_cast<uint32_t>(n));
}

// More than one and a half times its follow distance from where it should be.
inline bool far_behind(uint8_t* rdram, vaddr c) {
    const float distance = get(rdram, c, cam::follow_distance);
    return get(rdram, c, cam::distance) - distance > 0.5f * distance;
}
inline void snap_to_followed(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    call_address(rdram, ctx, at::camera_snap_to_object, c, followed(rdram, c));
}

} // namespace game::camera_hook_kit
