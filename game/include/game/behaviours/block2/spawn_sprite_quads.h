#pragma once
// Upright textured quads the spawn-by-type dispatcher starts with a placed
// character or record: one drifting and pulsing across a line of a joint
// (command 49), one showing live values of its spawn record (command 50).
#include "game/kit.h"

namespace game {

namespace spawn_quad_data {
// Joint quad parameters, arrays indexed by the variant (only 0 exists).
inline constexpr vaddr offset_a = 0x80088910, offset_b = 0x8008891C;  // 12-byte strides
inline constexpr vaddr joint = 0x80088928, velocity_scale = 0x8008892C;
inline constexpr vaddr lifetime = 0x80088930;  // 16-bit stride
inline constexpr vaddr size = 0x80088934, growth = 0x80088938, damping = 0x8008893C;
inline constexpr vaddr alpha_step = 0x80088940;  // byte stride
inline constexpr vaddr width_rate = 0x80088944, height_rate = 0x80088948;
// Floats: the smallest squared horizontal A->B length, the scales' upper
// limit, the lower limits after / without a width bounce at the top, and
// the record quad's turn-to-byte-angle factor.
inline constexpr vaddr min_line = 0x800A0BE0, scale_top = 0x800A0BE4;
inline constexpr vaddr floor_after_top = 0x800A0BE8, scale_floor = 0x800A0BEC, turn_to_angle = 0x800A0BF0;
// Callback indexes the spawners select.
inline constexpr uint32_t joint_first = 9, joint_vertices = 7, record_update = 10, record_vertices = 8;
inline constexpr uint32_t joint_tail = 44, record_tail = 20;
} // namespace spawn_quad_data

// A quad at the joint's point A.
GAME_ROUTINE(type_spawn_joint_sprites, 0x150DAE70, void(PtrOrNull character, uint32_t variant, uint8_t tag, uint32_t group));
// -> 1, or 0 once the alpha is spent: drift, damping, pulse, growth.
GAME_ROUTINE(joint_sprite_update, 0x150DB114, uint32_t(Out sprite));
// -> this frame's four vertices, 0 without scratch.
GAME_ROUTINE(joint_sprite_vertices, 0x150DB2D8, PtrOrNull(Out sprite, int16_t view));
// A quad reading its values through the pointers every frame.
GAME_ROUTINE(type_spawn_record_sprite, 0x150DB518,
             void(PtrOrNull position, PtrOrNull turn, PtrOrNull half_width, PtrOrNull opacity, PtrOrNull half_height,
                  int16_t lifetime, uint8_t tag, uint32_t group));
// -> 1: the alpha follows the opacity, clamped to 0..255.
GAME_ROUTINE(record_sprite_alpha_follow, 0x150DB630, uint32_t(Out sprite));
GAME_ROUTINE(record_sprite_vertices, 0x150DB714, PtrOrNull(Out sprite, int16_t view));

} // namespace game
