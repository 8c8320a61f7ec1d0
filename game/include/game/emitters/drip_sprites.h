#pragma once
// The routines of a drip drop, a sprite effect: held on its character it
// wobbles and is drawn as a quad hanging from its point and leaning with the
// sideways motion; released it falls, fades at the end and leaves marks on
// the floor it crosses.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The drop's tail at +0x110 of the sprite, by sprite offset.
namespace drip_sprite {
inline constexpr uint32_t velocity = 0x110;
inline constexpr RecordField<float> vel_x{0x110}, vel_y{0x114}, vel_z{0x118};
inline constexpr RecordField<float> gravity{0x11C}, drag{0x120};
inline constexpr RecordField<int16_t> fade_window{0x124}, fade_step{0x126};
inline constexpr RecordField<float> trail_follow{0x128}, tilt_gain{0x12C};
inline constexpr RecordField<uint8_t> phase_a{0x131}, phase_b{0x132};
inline constexpr RecordField<int8_t> speed_a{0x133}, speed_b{0x134};
inline constexpr RecordField<float> base_width{0x138}, base_height{0x13C}, width_amp{0x140}, height_amp{0x144};
inline constexpr uint32_t contact = 0x148;  // FloorContact, 36 bytes
inline constexpr RecordField<uint8_t> variant{0x16C};
// Sprite fields the routines use.
inline constexpr RecordField<int16_t> lifetime{0x1C};
inline constexpr RecordField<float> width{0x2C}, height{0x30};
inline constexpr uint32_t position = 0x34, previous = 0x40, vertices = 0xC0, scratch_slots = 0x100;
inline constexpr RecordField<uint8_t> alpha{0x5C}, tag{0x0C}, group{0x01};
} // namespace drip_sprite

namespace drip_sprite_data {
inline constexpr vaddr tilt_limit = 0x800A8018, mark_size = 0x800A801C, burst_size = 0x800A8020;
inline constexpr vaddr view_yaw_sin = 0x800DD1D8, view_yaw_cos = 0x800DD1E8;
inline constexpr uint32_t views = 4;
} // namespace drip_sprite_data

GAME_ROUTINE(drip_sprite_wobble, 0x15190F9C, uint32_t(Out sprite));  // -> 1
GAME_ROUTINE(drip_sprite_quad, 0x1519108C, PtrOrNull(Out sprite, int16_t viewport));  // -> vertices or 0
GAME_ROUTINE(drip_sprite_fade, 0x1519187C, uint32_t(Out sprite));  // -> 1
GAME_ROUTINE(drip_sprite_fall, 0x15191520, uint32_t(Out sprite));  // -> 1 on, 0 ends
// The same four for the drops of the simple-object kind 15 emitter, whose
// 40-byte tail keeps phases at +0x120, sizes from +0x124, the mark flag and
// look at +0x134/+0x135 and its FloorContact at +0x78.
GAME_ROUTINE(drip_wobble_hook, 0x151B1828, uint32_t(Out sprite));
GAME_ROUTINE(drip_vertex_hook, 0x151B14AC, PtrOrNull(Out sprite, int16_t viewport));
GAME_ROUTINE(drip_fade_hook, 0x151B1478, uint32_t(Out sprite));
GAME_ROUTINE(drip_fall_hook, 0x151B118C, uint32_t(Out sprite));

} // namespace game
