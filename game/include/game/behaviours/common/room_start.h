#pragma once
// The effect side of a room's entry: the particle table, the light
// environment, room 43's reset, the per-room state of the behaviours and the
// start-up sequence that runs the room's own set-up routine; the effect
// thinning by view count and the effect asset slots.
#include "game/kit.h"

namespace game {

namespace room_start_data {
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr last_view_index = 0x80082FA0;  // s32
inline constexpr vaddr level_info_header = 0x800B0DF0;
inline constexpr uint32_t setup_index_offset = 0x0A;  // byte of the level-info header
inline constexpr vaddr room_setup_routines = 0x80082D90;  // game data: word per set-up index
inline constexpr vaddr progress_bits = 0x800D2E4C;        // word: the progress bit set
// The light environment room_ambient_setup resets.
inline constexpr vaddr light_list = 0x800DCD78;
inline constexpr vaddr ambient_changed = 0x800DCD7C;
inline constexpr vaddr ambient_zone_list = 0x800DCD80, light_zone_list = 0x800DCD84;
inline constexpr vaddr default_colour_a = 0x800DCD24, default_colour_b = 0x800DCD28;
inline constexpr vaddr light_vectors = 0x800DCD30;  // four signed-byte triples
inline constexpr vaddr default_params = 0x800DCD3C; // two bytes
inline constexpr vaddr light_env_rest = 0x800DCD40;
inline constexpr uint32_t light_env_rest_size = 56;
// Start-up state.
inline constexpr vaddr object_cursor_count = 0x800DD190, object_cursors = 0x800DD198;
inline constexpr vaddr shared_anim_period = 0x800DD404;
inline constexpr vaddr room_effect_hooks[] = {0x800E0930, 0x800E0934, 0x800E0940};
inline constexpr vaddr hud_event_flag = 0x8008CD00, script_handler_flag = 0x80088B60;
inline constexpr vaddr flicker_list = 0x800BE4E0;
inline constexpr vaddr room_effect_byte = 0x800E0A10;
inline constexpr uint32_t dither_feature = 0x40;
inline constexpr uint32_t room_43 = 43;
inline constexpr vaddr room43_entity_slots = 0x800D9AA0;  // three words
inline constexpr vaddr screen_pass_buffer = 0x800BE570, screen_pass_on = 0x800BE574, screen_pass_mode = 0x800BE575;
// Effect thinning and the effect asset slots.
inline constexpr vaddr thinning_shift = 0x800DCA20;  // byte
inline constexpr vaddr thinning_scale = 0x800DCA24;  // float: 1 / 2^shift
inline constexpr vaddr effect_asset_slots = 0x800DDE80;  // 11 records of 20 bytes
inline constexpr vaddr effect_asset_states = 0x800DDF68;  // byte per slot, -2 idle
inline constexpr vaddr effect_asset_words = 0x800DDF78;
inline constexpr vaddr view_bytes_a = 0x800DDF5C, view_bytes_b = 0x800DDF60;
inline constexpr uint32_t effect_asset_slot_count = 11, effect_asset_slot_size = 20;
} // namespace room_start_data

GAME_ROUTINE(particle_table_reset, 0x1500C2A0, void());
GAME_ROUTINE(room_ambient_setup, 0x150091D0, void());
// Room 43 only.
GAME_ROUTINE(room43_setup, 0x1500E70C, void(uint32_t room));
GAME_ROUTINE(room43_effect_reset, 0x15011C70, void());
GAME_ROUTINE(room_start_setup, 0x1500E470, void(uint32_t room));
GAME_ROUTINE(room_effect_state_clear, 0x1500E5C0, void());
GAME_ROUTINE(func_15012770, 0x15012770, void());
GAME_ROUTINE(frame_pass_marks_clear, 0x15012FE0, void());
GAME_ROUTINE(func_1500E738, 0x1500E738, void());
GAME_ROUTINE(effect_asset_slots_reset, 0x1500C1E0, void());

} // namespace game
