#pragma once
// What a standing player does and how it takes a hit: idle actions chosen
// from candidate sets by state, room and idle phase while avoiding the
// recent ones, their steps and effects, the per-frame idle timers, and the
// hit reaction (absorbed hits, the kill at no health, hurt animations by
// held kind and state, and hit sequences through the same step lists).
#include "game/kit.h"

namespace game {

namespace idle_data {
inline constexpr vaddr step_lists = 0x80086BA0;      // word per action: byte list of steps, 0 ended
inline constexpr vaddr steps = 0x8009B8B0;           // IdleStep, 8 bytes each
inline constexpr vaddr candidate_sets = 0x80086C24;  // word per set: bytes of actions
inline constexpr vaddr set_lengths = 0x8009BBF0;     // byte per set
inline constexpr vaddr look_classes = 0x80086C50;    // three class numbers
inline constexpr vaddr rate_unit = 0x8009BCFC;       // float (game data)
inline constexpr vaddr blend_unit = 0x8009BD00;      // float (game data)
inline constexpr vaddr look_distance_sq = 0x8009BD04;  // float (game data)
inline constexpr vaddr idle_requests = 0x800D18C0;   // byte: bit 0 set 4, bit 1 action 3, bit 2 room-49 variant
inline constexpr vaddr idle_tune = 0x800D18C4;       // word: 0, 21, 22 or 23
inline constexpr vaddr audio_levels = 0x800418B0;    // 64 bytes a track, the level word first
inline constexpr vaddr audio_track = 0x800419A0;     // byte
inline constexpr uint32_t list_capacity = 40;        // lists hold at most 39 bytes
} // namespace idle_data

// IdleStep (8 bytes): +0 u16 animation, +2 rate, +3 blend, +4 hold count, +6 effect flags.
namespace idle_step {
inline constexpr uint32_t size = 8, animation = 0, rate = 2, blend = 3, hold = 4, effects = 6;
} // namespace idle_step

// Idle choice and steps of the current player.
GAME_ROUTINE(player_idle_choose, 0x1507EFD0, void());
// -> 1 when there is no action or it just ended
GAME_ROUTINE(player_idle_step_next, 0x1507F454, uint32_t());
GAME_ROUTINE(player_stand_anim, 0x1507F54C, void(Out character));
GAME_ROUTINE(player_state_tick, 0x1507FEA0, void(Out character));
GAME_ROUTINE(player_idle_step_effects, 0x1507FC2C, void(Out character));
GAME_ROUTINE(char_event13_announce, 0x1507FF94, void(Ptr character));
GAME_ROUTINE(idle_list_add, 0x1507EB80, void(OutTo<uint8_t[idle_data::list_capacity]> list, OutTo<uint32_t> count, uint8_t value));
GAME_ROUTINE(idle_list_add_set, 0x1507EBB8, void(OutTo<uint8_t[idle_data::list_capacity]> list, OutTo<uint32_t> count, uint8_t set));
// -> 1 when it fell back to history entries
GAME_ROUTINE(idle_candidates_filter, 0x1507EC38, uint32_t(Ptr candidates, uint32_t count, OutTo<uint8_t[]> out, OutTo<uint32_t> out_count, Ptr history));
GAME_ROUTINE(player_idle_phase_update, 0x1507EEF4, void());
GAME_ROUTINE(idle_history_forget, 0x1507EFA0, void(uint8_t action, Out history));
// -> ticks
GAME_ROUTINE(player_idle_wait_time, 0x1507F4C0, uint32_t(uint8_t phase));
// -> 1 when it looked at an object of the look classes
GAME_ROUTINE(player_idle_look_target, 0x1507FFD8, uint32_t(Ptr character));

// The hit reaction of the current character.
GAME_ROUTINE(func_1507F640, 0x1507F640, void());
// 17 and 18 are pushed as a pair
GAME_ROUTINE(player_hit_kind_push, 0x1507EE58, void(uint8_t kind, Out history));
GAME_ROUTINE(byte_history_push, 0x1507EEB8, void(uint8_t value, Out history));

} // namespace game
