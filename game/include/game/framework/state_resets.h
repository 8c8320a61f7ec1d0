#pragma once
// Small routines next to the main loop that put game state back to its
// starting values: at start-up, at each transition and at room start.
#include "game/kit.h"

namespace game {

namespace state_data {
inline constexpr vaddr object_lists = 0x800DCE50;       // 2 groups x 104 list heads
inline constexpr uint32_t object_classes = 104;
inline constexpr vaddr room_entry_records = 0x800C3CA0; // 3 x 56 bytes
inline constexpr vaddr pending_entry = 0x800C35C4;      // byte: entry + 1, 0 for none
inline constexpr vaddr pending_entry_keeps_cutscene = 0x800C35C5;
inline constexpr vaddr pending_entry_arg4 = 0x800C3C90; // byte
inline constexpr vaddr pending_entry_arg5 = 0x800C3C94; // word
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr transition_hooks = 0x80082BD0;   // two routine addresses, game data
inline constexpr vaddr sprite_texture_last = 0x800DD1B0;
// The room's wobble strips: a count byte, kind bytes and eight point-buffer
// words. The words after the eighth are the effect asset slots, so no more
// than eight strips fit.
inline constexpr vaddr wobble_strip_count = 0x800DDE50;
inline constexpr vaddr wobble_strip_kinds = 0x800DDE54; // bytes
inline constexpr vaddr wobble_strip_points = 0x800DDE60; // 8 words
inline constexpr uint32_t wobble_strip_capacity = 8;
inline constexpr uint32_t wobble_strip_points_size = 480;  // 40 points of 12 bytes
inline constexpr vaddr wobble_strip_params = 0x8008D050; // 24-byte records by kind, game data
inline constexpr vaddr flare_list = 0x800DDD64;
inline constexpr vaddr screen_flash_level = 0x800DD2D0;
inline constexpr vaddr room_sun_flag = 0x800DCDD0;       // byte: 0 when the room has no sun
inline constexpr vaddr level_info_header = 0x800B0DF0;
inline constexpr vaddr sun_direction_table = 0x8008CFFC; // words by level info +0x10, game data
inline constexpr vaddr class29_singleton = 0x800D98E0;
} // namespace state_data

GAME_ROUTINE(game_bss_clear, 0x15007A20, void());
GAME_ROUTINE(viewport_fx_clear_all, 0x15008A60, void());
GAME_ROUTINE(room_entry_state_reset, 0x15008248, void(uint32_t not_read_a));
GAME_ROUTINE(room_entry_pending_place, 0x150082CC, void());
GAME_ROUTINE(behaviour_words_clear, 0x15008840, void());
// Mode 1: classes 0..100, 2: classes 101..103, else all.
GAME_ROUTINE(object_lists_clear, 0x15008870, void(uint32_t mode));
// Mode 1 or 2 runs the game's hook for it.
GAME_ROUTINE(transition_hook_run, 0x15008930, void(uint32_t mode));
GAME_ROUTINE(emitter_preset_state_reset, 0x150089D0, void());
GAME_ROUTINE(class29_singleton_start, 0x15008B90, void());
GAME_ROUTINE(class29_singleton_create, 0x15008BB0, void());
GAME_ROUTINE(room_start_nop, 0x15008BE0, void());
GAME_ROUTINE(morph_cache_slots_clear, 0x15008DD0, void());
GAME_ROUTINE(float_block_registry_clear, 0x15008E00, void());
// A zeroed 480-byte float block for the entry; refused when the registry is
// full.
GAME_ROUTINE(float_block_register, 0x15008E10, void(uint32_t index));
GAME_ROUTINE(room_flare_setup, 0x15009150, void(uint32_t not_read_a));

} // namespace game
