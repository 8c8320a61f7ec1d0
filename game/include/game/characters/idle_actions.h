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
RECOMP_FUNC void player_idle_choose(uint8_t* rdram, recomp_context* ctx);
// () -> 1 when there is no action or it just ended
RECOMP_FUNC void player_idle_step_next(uint8_t* rdram, recomp_context* ctx);
// (character)
RECOMP_FUNC void player_stand_anim(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_state_tick(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_idle_step_effects(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_event13_announce(uint8_t* rdram, recomp_context* ctx);
// (list, count*, byte)
RECOMP_FUNC void idle_list_add(uint8_t* rdram, recomp_context* ctx);
// (list, count*, set)
RECOMP_FUNC void idle_list_add_set(uint8_t* rdram, recomp_context* ctx);
// (candidates, count, out, out count*, history) -> 1 when it fell back to history entries
RECOMP_FUNC void idle_candidates_filter(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void player_idle_phase_update(uint8_t* rdram, recomp_context* ctx);
// (action, history)
RECOMP_FUNC void idle_history_forget(uint8_t* rdram, recomp_context* ctx);
// (phase) -> ticks
RECOMP_FUNC void player_idle_wait_time(uint8_t* rdram, recomp_context* ctx);
// (character) -> 1 when it looked at an object of the look classes
RECOMP_FUNC void player_idle_look_target(uint8_t* rdram, recomp_context* ctx);

// The hit reaction of the current character.
RECOMP_FUNC void func_1507F640(uint8_t* rdram, recomp_context* ctx);
// (kind, history): 17 and 18 are pushed as a pair
RECOMP_FUNC void player_hit_kind_push(uint8_t* rdram, recomp_context* ctx);
// (byte, history)
RECOMP_FUNC void byte_history_push(uint8_t* rdram, recomp_context* ctx);

} // namespace game
