#pragma once
// The flyer's target marker: the chosen character tinted red, and up to
// three rings sent out of a joint of the flyer for each new target.
#include "game/kit.h"

namespace game {

namespace flyer_marker_data {
inline constexpr vaddr joint_offsets = 0x800A1950;  // two vec3s, game data
inline constexpr vaddr ring_rate = 0x800A1968;      // float, game data
inline constexpr vaddr ring_scale = 0x800A196C;     // float, game data
inline constexpr vaddr ring_quad = 0x800A4AA0;      // four-vertex template, game data
inline constexpr vaddr ring_motion = 0x800A5480;    // 12 bytes, game data
inline constexpr vaddr cutscene_flag = 0x800C35EA;  // byte
inline constexpr uint32_t joint_block = 0x3C0;      // the joint's matrix in the joint block
} // namespace flyer_marker_data

// Marker payload at object +0x28.
namespace flyer_marker {
inline constexpr uint32_t owner = 0x28, owner_id = 0x2C, last_target = 0x2D, credit = 0x30, rings_left = 0x34;
} // namespace flyer_marker

// Ring payload at sprite +0x110.
namespace joint_ring {
inline constexpr uint32_t owner = 0x110, owner_id = 0x114, age = 0x118, duration = 0x11C, scale = 0x120,
                          alpha = 0x124, fade = 0x128, u = 0x12C, v = 0x138, payload_size = 52;
} // namespace joint_ring

GAME_ROUTINE(flyer_target_marker_create, 0x150F2C8C, void(Ptr character));
GAME_ROUTINE(flyer_target_marker_update, 0x150F2D14, void(Out object));
GAME_ROUTINE(flyer_target_marker_message, 0x150F3194, void(Out object, Ptr block, uint8_t code));
// -> 1 to keep the sprite.
GAME_ROUTINE(joint_ring_sprite_update, 0x150F3214, uint32_t(Out sprite));
GAME_ROUTINE(joint_ring_sprite_message, 0x150F31D4, void(Out sprite, Ptr block, uint8_t code));
// -> this view's vertices, 0 without scratch.
GAME_ROUTINE(joint_ring_sprite_quad, 0x150F337C, PtrOrNull(Out sprite, int16_t view));

} // namespace game
