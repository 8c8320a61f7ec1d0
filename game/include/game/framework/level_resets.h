#pragma once
// Small level-change steps: the collision probe's reach, the view distances
// and light defaults of the level, per-level buffers sized from the level
// information and resets of per-level state.
#include "game/kit.h"

namespace game {

namespace level_reset_data {
inline constexpr vaddr col_probe_reach = 0x800DBE64;       // float
inline constexpr vaddr light_set_count = 0x800D9E20;       // byte
inline constexpr vaddr view_light_sets = 0x800D9E10;       // word per view
inline constexpr vaddr view_ambient_records = 0x800D9BD0;  // 16 bytes per view
inline constexpr vaddr texcoord_anim_count = 0x800D9E64;   // byte
inline constexpr vaddr attachments = 0x800C3EE0;
inline constexpr vaddr joint_matrix_count = 0x800C3E7C;    // u16
inline constexpr vaddr joint_matrix_buffers = 0x800C3E80;  // word per frame parity
inline constexpr vaddr player_flag_bits = 0x800C4000;      // byte
inline constexpr vaddr model_parts = 0x800C6660;           // 25 x 16 bytes
inline constexpr vaddr player_records = 0x800C3FC0;        // word per view
inline constexpr vaddr player_record_template = 0x80084300;
inline constexpr uint32_t player_record_size = 80;
inline constexpr uint32_t light_sets_per_view = 11;
} // namespace level_reset_data

GAME_ROUTINE(col_probe_reach_set, 0x15002F40, void(int32_t room));
GAME_ROUTINE(level_view_setup, 0x150006E0, void(uint32_t not_read_a));
GAME_ROUTINE(level_texcoord_anims_reset, 0x15000AC0, void());
GAME_ROUTINE(char_attachments_reset, 0x15004F00, void());
GAME_ROUTINE(char_matrix_buffers_alloc, 0x15004E80, void());
GAME_ROUTINE(player_flag_bits_reset, 0x15004F10, void());
GAME_ROUTINE(model_parts_reset, 0x15004E00, void());
GAME_ROUTINE(player_records_setup, 0x15004D50, void());
GAME_ROUTINE(level_music_release, 0x15000090, void());
GAME_ROUTINE(room_step_noop, 0x150039B0, void(uint32_t room));
GAME_ROUTINE(level_noop, 0x1500310C, void());

} // namespace game
