#pragma once
// Console addresses of routines other subsystems own that the sprite
// particles reach through the function registry.
#include "game/kit.h"

namespace game::sprite_particles_at {

inline constexpr vaddr object_create = 0x15167A68;   // (class, group, size, align mode, sp: tag, owner) -> object
inline constexpr vaddr object_destroy = 0x1516972C;  // (object)
// (lifetime, delay, action kind, a, sp: b, c, byte, word, word) -> entry or 0
inline constexpr vaddr timed_block_create = 0x150448D0;
// (dl, header, frame, mode, sp: s, t, selector, kind, record, sync flag*, filter) -> dl
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;      // (dl, high, low, sync flag*) -> dl
inline constexpr vaddr sprite_draw_at_world = 0x15095760;  // (dl, draw record) -> dl

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr emitter_particle_create = 0x1516D4E8;  // 31 arguments
inline constexpr vaddr byte_angle_sinf = 0x15048A40;          // (byte angle) -> f0
inline constexpr vaddr byte_angle_cosf = 0x150489B0;
inline constexpr vaddr mtx_xform_point = 0x150A7960;          // (matrix, x, y, z, sp: x*, y*, z*)

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr particle_emitter_create = 0x1516D99C;  // 49 arguments -> emitter or 0
// (sound, x, y, z, sp: further settings...)
inline constexpr vaddr sound_play_at_position = 0x1000FA64;

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr util_random = 0x151EF610;  // () -> signed 32-bit

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

// (dl, header, frame accumulator, descriptor slot, sp: texture address, tile,
// s addend, clamp mode, asset kind) -> dl
inline constexpr vaddr sprite_draw = 0x15094F70;
inline constexpr vaddr sinf = 0x15047D60;  // (f12 radians) -> f0
inline constexpr vaddr cosf = 0x15047C00;
// (tri*, 0, floor*, 0, word*, 0, x, y, z, y ref, flags, 0)
inline constexpr vaddr col_probe_floor_b = 0x1510E82C;
inline constexpr vaddr tri_plane_gradients = 0x1510E388;  // (triangle, packed, gx*, gz*) -> 0 no plane

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr object_create_class16 = 0x15168BE4;  // (ModelPieceParams, tag, group) -> piece or 0
inline constexpr vaddr effect_asset_load = 0x1518C900;      // (asset id) -> display list or 0
inline constexpr vaddr effect_asset_release = 0x1518CA04;   // (asset id)
inline constexpr vaddr particle_ring_burst = 0x151718F0;    // (x f12, y f14, z, radius, sp: base, spread, colour, count, tag, group)
inline constexpr vaddr rect_edge_burst = 0x151717FC;
inline constexpr vaddr particle_spark_burst = 0x151709B4;
inline constexpr vaddr model_piece_burst = 0x15171200;

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr chunk_burst_sin = 0x150AEEB0;       // (character, tag)
inline constexpr vaddr char_joint_line_spawns = 0x150BD740;  // (character, tag, unused)
inline constexpr vaddr char_floor_ring_burst = 0x150CDBB0;      // (character, tag, unused)
inline constexpr vaddr spawn_burst_set_piece = 0x150C3D5C;  // (character)
inline constexpr vaddr char_remove = 0x15060F28;           // (character, mode)
// (sound, character, volume, near, sp: far)
inline constexpr vaddr sound_play_character_voice = 0x10010154;

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr spawn_hook_debris = 0x15170B90;  // (object, base, landing, mode, sp: tag, group)

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr col_select_set = 0x1510F800;      // (set)
inline constexpr vaddr col_height_nearest = 0x1510F8D8;  // (x, y, z, 0) -> height, -10000 none
inline constexpr vaddr atan2f_positive = 0x150484A0;     // (y f12, x f14) -> f0
inline constexpr vaddr object_create_from_template24 = 0x15167AD8;  // (template, tag, group): no result

} // namespace game::sprite_particles_at

namespace game::sprite_particles_at {

inline constexpr vaddr floor_decal_create = 0x15171D4C;  // (x f12, y f14, z, timer, sp: ...)

} // namespace game::sprite_particles_at
