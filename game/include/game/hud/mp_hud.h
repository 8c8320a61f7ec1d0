#pragma once
// The multiplayer HUD: per view, the panels the game kind asks for (lives
// digit, score and place texts, status and state icons, health bars, timer
// bars, held items), then the race texts, the overview map and the radar.
#include "game/kit.h"

namespace game {

namespace mp_hud {
inline constexpr vaddr flags = 0x8008FDC0;        // u16: the elements drawn
inline constexpr vaddr slot_setup = 0x80087270;   // s8 per view; 10 = no player
inline constexpr int8_t no_player = 10;
inline constexpr vaddr match_record = 0x8008FDD4; // word
inline constexpr uint32_t view_scores = 0x46;     // s16 per view in the match record
inline constexpr vaddr view_places = 0x800E0AC0;  // s8 per view
inline constexpr vaddr place_points = 0x800E0BD8; // word: record, s32 at +0x20 + 4 × place
inline constexpr vaddr map_hidden = 0x800BEAC1;   // u8: no map and no radar while set
inline constexpr vaddr path_movers = 0x800872A0;  // word: 132-byte records, one per view
inline constexpr uint32_t mover_size = 132, mover_clock = 0x1C, mover_last_lap = 0x20, mover_lap = 0x27;
inline constexpr vaddr race_lap_count = 0x800E0BE7;  // s8
inline constexpr vaddr option_bits = 0x8008FDBC;     // u16: 0x40 picks the second map
// Game data.
inline constexpr vaddr setup_dl = 0x80087390;
inline constexpr vaddr score_format = 0x8009DCE8, place_format = 0x8009DCEC;
inline constexpr vaddr race_place_format = 0x8009DCF4, lap_format = 0x8009DCF8;
inline constexpr vaddr row_t = 0x800873B4, row_height = 0x800873BC;  // icon sheet rows
inline constexpr vaddr lives_s = 0x800873C4, lives_t = 0x800873C8;
inline constexpr vaddr timer_bar_start = 0x800873B0;  // 4 bytes
inline constexpr vaddr map_scale = 0x8009DE6C, map_scale_wide = 0x8009DE70;
inline constexpr vaddr map_offset_y = 0x8009DE74, map_offset_x = 0x8009DE78;
// Assets.
inline constexpr uint32_t digits_asset = 3348, sheet_asset = 3350, held_items_asset = 3347;
inline constexpr uint32_t map_asset = 3313, second_map_asset = 3314;
inline constexpr int32_t max_health = 12;  // the most the size table has room for
} // namespace mp_hud

GAME_ROUTINE(func_150918EC, 0x150918EC, Ptr(Out dl));
GAME_ROUTINE(hud_icon_sheet_load, 0x15091534, Ptr(Out dl, int32_t sheet, Out flag));

} // namespace game
