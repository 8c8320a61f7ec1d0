#pragma once
// Movable scenery (DbObject) per frame: which objects update, which each view
// can see and how far they have faded, their fixed-point matrices and the
// two drawing passes of a view, the companion shadow objects, and the
// turret-like update routine that turns an object toward the player.
#include "game/kit.h"

namespace game {

namespace scenery_state {
inline constexpr vaddr dbobj_visible_counts = 0x800DBEE8;    // u16 per view
inline constexpr vaddr dbobj_visible_lists = 0x80089240;     // game data: word per view -> word -> list
inline constexpr vaddr dbobj_matrix_buffers = 0x80089250;    // game data: word per parity -> word -> buffer
inline constexpr vaddr dbobj_shared_matrices = 0x800DBF08;   // FloatMatrix per parity
inline constexpr vaddr identity_fixed_matrix = 0x80089470;   // game data, FixedMatrix
inline constexpr vaddr fading_render_block = 0x80083D40;     // game data, display list
inline constexpr vaddr opaque_render_block = 0x80083EC0;     // game data, display list
inline constexpr vaddr dbobj_group_records = 0x800D23C0;     // pointer to 24-byte group records
inline constexpr vaddr dbobj_group_record_count = 0x80087380;
inline constexpr vaddr listing_waived = 0x800C3658;          // byte per player slot
inline constexpr vaddr face_player_sound_timer = 0x80089234; // game data, s16
inline constexpr vaddr face_player_distance_sq = 0x800DBEC0; // float
inline constexpr vaddr face_player_degrees = 0x800A2F50;     // game data, float: radians to degrees
inline constexpr vaddr face_player_sound_falloff = 0x800A2F54;  // game data, float
inline constexpr uint32_t far_draw_distance = 40000;         // draw distance word 1
inline constexpr uint32_t fade_band = 200;                   // depths before the draw distance that fade
} // namespace scenery_state

// Byte offsets of a DbObject that only these passes use.
namespace dbobj {
inline constexpr uint32_t view_fades = 0x8B;      // one byte per view
inline constexpr uint32_t attached_light = 0x7C;  // word: the second attached-light routine's value
// Bits of tree_test (+0x6C).
inline constexpr uint16_t light_by_yaw = 0x0001, light_by_word = 0x0010, light_plain = 0x0020;
inline constexpr uint16_t region_test = 0x0100, scroll_texture = 0x0200;
// Bits of collision_flags (+0x4F).
inline constexpr uint8_t drawable = 0x01, geometry_bit = 0x02, second_pass = 0x10;
// Bits of state (+0x6F) and flags (+0x70).
inline constexpr uint8_t update_now = 0x40;
inline constexpr uint8_t update_unseen = 0x04;
inline constexpr uint8_t identity_matrix = 0x01, cull_triangles = 0x02;
} // namespace dbobj

GAME_ROUTINE(dbobj_update_flags, 0x15113180, void());
GAME_ROUTINE(dbobj_update_all, 0x15113E54, void(uint32_t not_read_a));
// View bits, fades and each view's visible list.
GAME_ROUTINE(dbobj_visibility_update, 0x15112A80, void(uint32_t slot));
GAME_ROUTINE(dbobj_companions_update, 0x15113C88, void());
// An update routine.
GAME_ROUTINE(dbobj_face_player_update, 0x15112520, void(Out object));
GAME_ROUTINE(dbobj_matrices_build, 0x15113218, void());
// pass: nonzero for the first pass.
GAME_ROUTINE(dbobj_draw_pass, 0x151135C4, Ptr(Out list, uint32_t pass, int16_t view));
// pass: 16 or 0.
GAME_ROUTINE(dbobj_draw, 0x151137D4, Ptr(Out list, Ptr object, Ptr matrix, uint32_t view, uint32_t not_read_a, uint32_t pass));

} // namespace game
