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

// (list, base y in 10.2, highlight team or -1, load flag, sp: live flag) -> list
RECOMP_FUNC void mp_tally_marks_draw(uint8_t* rdram, recomp_context* ctx);
// (list, base y in 10.2, live flag) -> list
RECOMP_FUNC void mp_side_counts_draw(uint8_t* rdram, recomp_context* ctx);
// (list, unused, HUD alpha) -> list
RECOMP_FUNC void mp_round_hud_draw(uint8_t* rdram, recomp_context* ctx);

} // namespace game
