#pragma once
// Console addresses of routines and globals other subsystems own that the
// shared behaviour helpers use through the function registry. The random
// draws go by address too, so every draw is one call of the game's
// generator, in the order the routine makes it.
#include "game/kit.h"

namespace game::behaviours_at {

// Graphics frame: the shared generator.
inline constexpr vaddr rand_u32 = 0x150ADA20;
inline constexpr vaddr rand_unit = 0x150ADA68;
// Character core, player and camera.
inline constexpr vaddr char_set_corpse = 0x15053694;
inline constexpr vaddr vec_from_yaw16_pitch = 0x1505A184;
inline constexpr vaddr camera_shake_start = 0x1512D748;
// Character drawing: attachments.
inline constexpr vaddr attachment_world_matrix = 0x15031070;
inline constexpr vaddr char_find_attachment = 0x1503195C;
// Scripting: whether a player stands in level entities.
inline constexpr vaddr entity_test_for_player = 0x150A29C8;
inline constexpr vaddr entity_list_test_for_player = 0x150A2AEC;
// Text and sprites: the texture load of a sprite frame.
inline constexpr vaddr sprite_load_texture = 0x15094FE8;
// Attachment effects and rumble.
inline constexpr vaddr char_bounds_b = 0x1515C1A0;
inline constexpr vaddr rumble_start = 0x151D8868;

// The frame's elapsed time (float), kept by the frame timing.
inline constexpr vaddr frame_time = 0x800BE9A4;

} // namespace game::behaviours_at
