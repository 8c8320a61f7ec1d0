#pragma once
// The multiplayer score displays drawn over the game: the teams' tally rows
// and the two sides' counters (shared with the statistics table), and the
// round HUD with its score numbers and the carrier and zone indicators.
#include "game/kit.h"

namespace game {

namespace score_display {
// Game data: the marks in a tally row (the points to win), the zone's
// radius squared (float) and the two side counters' formats.
inline constexpr vaddr points_to_win = 0x80087268;  // s8
inline constexpr vaddr zone_radius_sq = 0x800ABAD8;
inline constexpr vaddr side_format_left = 0x800ABAA0;
inline constexpr vaddr side_format_right = 0x800ABAA4;
inline constexpr uint8_t zone_marker_id = 73;
inline constexpr uint8_t zone_action = 37;
inline constexpr uint16_t zone_occupied = 0x0010;  // rule_options bit
// rule_flags bits the displays read.
inline constexpr uint16_t team_numbers = 0x0008, tally_rows = 0x0001, carrier_sides = 0x8000,
                          second_icons = 0x4000, side_scores = 0x6040, side_lives = 0x0100,
                          side_counters = 0x6340;
inline constexpr uint32_t max_teams = 4;  // one saved score per team
} // namespace score_display

// base y in 10.2; highlight team or -1.
GAME_ROUTINE(mp_tally_marks_draw, 0x151E966C, Ptr(Out list, uint32_t base, int32_t highlight, int8_t load, uint8_t live));
// base y in 10.2.
GAME_ROUTINE(mp_side_counts_draw, 0x151E9D18, Ptr(Out list, uint32_t base, uint32_t live));
GAME_ROUTINE(mp_round_hud_draw, 0x151E89A0, Ptr(Out list, uint32_t not_read_a, uint8_t alpha));

} // namespace game
