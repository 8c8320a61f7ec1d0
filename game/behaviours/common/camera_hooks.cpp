/*
 * Passes camera requests on to the game's own camera routines and reads or writes camera-related
 * fields directly in console RAM. Most functions take the camera's address in that RAM and convert
 * it for the call. The colour functions share a ColourSprings block whose target, current and
 * velocity parts each hold three consecutive floats: set_colour_target stores the goal,
 * spring_colours moves the current values towards it, and channel_byte turns one current value
 * into a byte.
 */
#include "game/behaviours/common/camera_hooks.h"

#include <cstdio>

#include "game/characters/character_record.h"
#include "game/camera/camera.h"
#include "game/hud/angles.h"

namespace game::camera_hooks {

namespace chr = character_record;

bool push_mode(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t flags, uint32_t kind, uint32_t profile,
               uint32_t slot) {
    return fn::camera_push_mode(rdram, ctx, into(c), flags, kind, profile, slot) != 0;
}

bool pop_mode(uint8_t* rdram, recomp_context* ctx, vaddr c, uint32_t slot) {
    return fn::camera_pop_mode(rdram, ctx, into(c), slot) != 0;
}

void apply_distance_preset(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    fn::camera_apply_distance_preset(rdram, ctx, into(c));
}

void yaw_behind_target(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    fn::camera_yaw_behind_target(rdram, ctx, into(c));
}

void reset_modes(uint8_t* rdram, recomp_context* ctx, vaddr c) { fn::camera_reset_modes(rdram, ctx, into(c)); }

void follow(uint8_t* rdram, recomp_context* ctx, vaddr c, int32_t slot) {
    // -1 means no slot and is dropped silently; any other slot out of range is dropped too, but
    // reported.
    if (slot == -1) return;
    if (slot < 0 || slot >= static_cast<int32_t>(character_data::slot_count)) {
        std::fprintf(stderr, "[game] camera hook: character slot %d is outside 0..%u; the camera keeps its character\n",
                     slot, character_data::slot_count - 1);
        return;
    }
    fn::camera_follow_character(rdram, ctx, into(c), static_cast<uint32_t>(slot));
}

int32_t player_owner_slot(uint8_t* rdram) {
    // The owner field counts from one: 3 gives slot 2, and 0 gives -1, which follow() ignores.
    return static_cast<int32_t>(load(rdram, character_of_slot(0), chr::owner)) - 1;
}

int32_t followed_owner_slot(uint8_t* rdram, vaddr c) {
    const vaddr f = load(rdram, c, cam::followed);
    // The followed pointer is used only if a whole character record fits in RAM there.
    if (!in_ram(f, chr::size)) return -1;
    return static_cast<int32_t>(load(rdram, f, chr::owner)) - 1;
}

uint16_t pad_buttons(uint8_t* rdram, vaddr c) {
    const vaddr pad = load(rdram, c, cam::pad);
    return in_ram(pad, 2) ? read_u16(rdram, pad) : 0;
}

void set_colour_target(uint8_t* rdram, ColourSprings s, float r, float g, float b) {
    write_f32(rdram, s.target(), r);
    write_f32(rdram, s.target() + 4, g);
    write_f32(rdram, s.target() + 8, b);
}

void spring_colours(uint8_t* rdram, recomp_context* ctx, ColourSprings s, vaddr c) {
    const float dt = load(rdram, c, cam::time_step);
    for (uint32_t i = 0; i < 3; i++) {
        fn::spring_approach(rdram, ctx, into(s.current + 4 * i), read_f32(rdram, s.target() + 4 * i),
                            into(s.velocity() + 4 * i), 4.0f, 6.0f, dt);
    }
}

uint32_t channel_byte(uint8_t* rdram, ColourSprings s, uint32_t channel, uint32_t (*to_unsigned)(float)) {
    // The mask wraps instead of clamping, so a converted 256 becomes 0.
    return to_unsigned(read_f32(rdram, s.current + 4 * channel)) & 0xFF;
}

} // namespace game::camera_hooks
