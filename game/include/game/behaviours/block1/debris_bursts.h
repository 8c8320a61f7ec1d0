#pragma once
// Three routines of one kind each: the camera-bound handler object, the
// level object sliding along a straight segment, and the death effect of
// the characters that burst into debris.
#include "game/kit.h"

namespace game {

namespace debris_burst_data {
inline constexpr vaddr slide_decay = 0x800A0068;    // float: share of the rate lost per call
inline constexpr vaddr grouped_sprites = 0x800A0010, grouped_scales = 0x800A0038;
inline constexpr vaddr ranged_sprites = 0x800A0060, ranged_scales = 0x800A0064;
inline constexpr vaddr burst_floats = 0x800A006C;   // the bursts' ranges, to 0x800A00A0
inline constexpr uint32_t camera_emitter_kind = 60, camera_emitter_update = 79;
inline constexpr vaddr rise_speeds = 0x800A0000;   // two floats: range and base of a sprite's rising speed
inline constexpr uint32_t sprite_routine = 10, sprite_tail_size = 88;
inline constexpr float top = 120.0f;
} // namespace debris_burst_data

GAME_ROUTINE(camera_emitter_spawn, 0x150BDE90, void(Ptr camera, uint8_t tag, uint32_t group));
// The camera emitter's update, its messages and its sprites' rise -> 1 while
// rising.
GAME_ROUTINE(camera_sprite_spawner_tick, 0x150BDF0C, void(Out object));
GAME_ROUTINE(camera_sprite_spawner_message, 0x150BE150, void(Out object, PtrOrNull data, uint8_t code));
GAME_ROUTINE(camera_sprite_rise, 0x150BE1C4, uint32_t(Out effect));
GAME_ROUTINE(dbobj_segment_slide, 0x150BE2E8, void(Out object));
GAME_ROUTINE(type_death_debris_bursts, 0x150BE494, void(PtrOrNull character, uint8_t tag, uint32_t group));

} // namespace game
