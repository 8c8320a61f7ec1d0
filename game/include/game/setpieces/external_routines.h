#pragma once
// Console addresses of routines and data other subsystems own that the
// level-object handlers reach through the function registry.
#include "game/kit.h"

namespace game::setpiece_at {

// Level objects, their sounds and their links.
inline constexpr vaddr object_sound_update = 0x15114D24;  // (object, id, volume, near, sp: far, flags)
inline constexpr vaddr dbobj_find = 0x151149AC;           // (id) -> object or 0
inline constexpr vaddr setpiece_link_update = 0x1511F990;  // (object, request 0..3)
inline constexpr vaddr scene_holds_scenery = 0x15022B08;  // (object index, 0) -> non-zero when the scene lists it
inline constexpr vaddr col_height_dynamic = 0x1510F648;   // (f12 x, f14 y, a2 z bits) -> f0 floor height

// Sounds.
inline constexpr vaddr sound_play_3d = 0x10010F88;       // (id, volume, 0, 0, sp: flags, x, y, z, near, far)
inline constexpr vaddr sound_play_3d_impl = 0x10010E78;  // (handle, id, volume, 0, sp: 0, 0, x, y, z, near, far) -> handle
inline constexpr vaddr sound_stop = 0x100111C8;          // (handle)
inline constexpr vaddr music_set_handler_param = 0x1000E75C;  // (level word)

// Maths.
inline constexpr vaddr angle_delta_deg = 0x15048A70;  // (f12 a, f14 b) -> f0: b - a in [-180, 180]
inline constexpr vaddr cosf = 0x15047C00;             // (f12 radians) -> f0
inline constexpr vaddr sinf = 0x15047D60;

// Outputs of openness.
inline constexpr vaddr effect_table_float_set = 0x1518804C;  // (entry, level bits)
inline constexpr vaddr level_group_draw = 0x15173C60;        // (level 0..255, blend entry)
inline constexpr vaddr dbobj_draw_group = 0x15173C90;        // (level, 0, group)

// Texture frames of animated objects.
inline constexpr vaddr asset_load_inflate = 0x1510D0EC;    // (asset, size out, keep level, 0) -> data or 0x80000000
inline constexpr vaddr segment_override_add = 0x1510D874;  // (object, segment 4, segment 5, 4, sp: 5)
inline constexpr vaddr bob_update = 0x151162D4;            // (object)

// Game state read by the handlers.
inline constexpr vaddr current_room = 0x800BE9F0;      // s32
inline constexpr vaddr cutscene_flag = 0x800C35EA;     // u8
inline constexpr vaddr room_entry_frame = 0x800BE9B4;  // u8: 1 in a room's first frame
inline constexpr vaddr frame_ticks = 0x800BE9E4;       // s32: whole ticks of this frame
inline constexpr vaddr character_records = 0x800CC2D0;  // 812 bytes each
inline constexpr uint32_t character_record_size = 812;
inline constexpr vaddr player_count = 0x8008FD8C;  // s8

// Game data.
inline constexpr vaddr door_sound_table = 0x80089260;  // 12-byte rows of six s16 sound ids

} // namespace game::setpiece_at

namespace game::setpiece_at {

inline constexpr vaddr effect_table_float = 0x15188010;     // (entry, float* out): nothing written outside the table
inline constexpr vaddr effect_class13_create = 0x151669A0;  // (x, y, z, scale bits, sp: tag, group): a puff
inline constexpr vaddr rand_u32 = 0x150ADA20;

} // namespace game::setpiece_at

namespace game::setpiece_at {

inline constexpr vaddr wrap_angle_360 = 0x15144B68;  // (f12 degrees) -> f0 in [0, 360)
inline constexpr vaddr frame_time = 0x800BE9A4;      // float: the frame's time step

} // namespace game::setpiece_at

namespace game::setpiece_at {

inline constexpr vaddr char_effect_sound = 0x15060A30;  // (sound word, character)
inline constexpr vaddr dbobj_build_matrix = 0x1511490C;  // (FloatMatrix* out, object)
inline constexpr vaddr mtx_xform_point = 0x150A7960;     // (matrix, x, y, z bits, sp: x*, y*, z*)

} // namespace game::setpiece_at

namespace game::setpiece_at {

inline constexpr vaddr switch_end_events = 0x15104A80;  // (object): the switch of room 52 reached the end of its travel
inline constexpr vaddr dist3d_approx = 0x150AD9A0;      // (dx, dy, dz) -> approximate length

} // namespace game::setpiece_at

namespace game::setpiece_at {

inline constexpr vaddr fast_sinf = 0x150AD78C;          // (f12) -> f0
inline constexpr vaddr fast_cosf = 0x150AD780;          // (f12) -> f0
inline constexpr vaddr byte_angle_of_xz = 0x150490A8;   // (float vector*) -> byte angle of its x, z
inline constexpr vaddr byte_angle_sinf = 0x15048A40;    // (byte angle) -> f0
inline constexpr vaddr byte_angle_cosf = 0x150489B0;    // (byte angle) -> f0
inline constexpr vaddr atan2f_positive = 0x150484A0;  // (f12 y, f14 x) -> f0 radians
inline constexpr vaddr char_lookup = 0x15083E90;      // (id) -> character or 0
inline constexpr vaddr camera_records = 0x800DBFF0;   // word: the first camera record
inline constexpr vaddr vtx2d_rotate = 0x15094AB8;  // (out vertices, (s, t) pairs, count, angle f32 bits, sp: width, height)
inline constexpr vaddr sound_update_position = 0x1000F91C;  // (handle, volume, word, 0, sp: flags, x, y, z, near, far)

} // namespace game::setpiece_at

namespace game::setpiece_at {

inline constexpr vaddr util_random = 0x151EF610;     // () -> random word
inline constexpr vaddr char_of_player = 0x1505EFD0;  // (player) -> character or 0
inline constexpr vaddr frame_parity = 0x800BE9C0;    // u8: which world-vertex buffer is written this frame
inline constexpr vaddr char_height = 0x1507C3E0;     // (character, height*, radius*, radius2*)
inline constexpr vaddr char_heal = 0x15060BA4;       // (character, amount) -> non-zero when it healed
inline constexpr vaddr dbobj_group_clear = 0x1508EE0C;       // (2, object index)
inline constexpr vaddr sound_play_character_effect = 0x10010344;  // (id, character, volume, near, sp: far)
inline constexpr vaddr floor_debris_effect_burst = 0x151D69B4;    // (object, character)
inline constexpr vaddr camera_push_mode = 0x15123934;  // (camera, mode, 0, word, sp: save slot)
inline constexpr vaddr camera_pop_mode = 0x151239CC;   // (camera, save slot)
inline constexpr vaddr room_marker_index_of_id = 0x15086D48;  // (id) -> index or negative
inline constexpr vaddr room_marker_position = 0x15086CBC;     // (index, x*, y*, z*)
inline constexpr vaddr last_view_index = 0x80082FA0;          // s32
inline constexpr uint32_t camera_record_size = 2464;

} // namespace game::setpiece_at
