#pragma once
// The on-screen presentation of block 1: a request byte the scene script
// writes, ten slots of class-94 screen sprites, and the per-frame callbacks
// those sprites name.
#include "game/kit.h"

namespace game {

namespace screen_seq {
inline constexpr vaddr state = 0x800D9890;   // byte: pending request 1..10, 3 idle, 0 after room start
inline constexpr vaddr effect = 0x800D9894;  // the class-90 effect of request 1, or 0
inline constexpr vaddr slots = 0x800D9898;   // ten words: a screen sprite or 0
inline constexpr uint32_t slot_count = 10;
inline constexpr uint8_t idle = 3;
inline constexpr vaddr slot(uint32_t i) { return slots + 4 * i; }

// The screen sprites' callback words (object offsets).
inline constexpr uint32_t word1 = 0x18, word2 = 0x1C, word3 = 0x20;

// Sprite headers of game data the presentation draws.
inline constexpr vaddr badge_sprite = 0x800918DC;
inline constexpr vaddr panel_sprite = 0x800918E8;
inline constexpr vaddr marquee_sprite = 0x800918F4;
inline constexpr vaddr marquee_back_sprite = 0x80091900;
inline constexpr vaddr reel_sprite = 0x8009190C;
inline constexpr vaddr result_sprite = 0x80091918;
inline constexpr vaddr bracket_sprite = 0x80091924;

// Callback indices into the screen sprites' hook table.
enum Callback : int8_t { scroll = 4, reel_item = 5, grow = 6, converge = 7, reel_result = 8 };
} // namespace screen_seq

GAME_ROUTINE(func_150B6BC0, 0x150B6BC0, void());
GAME_ROUTINE(screen_seq_start, 0x150B6C90, void());
GAME_ROUTINE(screen_seq_reel_stop, 0x150B6D34, void());
GAME_ROUTINE(screen_seq_clear, 0x150B6D78, void());
GAME_ROUTINE(screen_seq_badge_popin, 0x150B7484, void());
GAME_ROUTINE(screen_seq_badge_animate, 0x150B7560, void());
GAME_ROUTINE(screen_seq_panel_left, 0x150B765C, void());
GAME_ROUTINE(screen_seq_panel_place, 0x150B76BC, void(int32_t x, uint32_t slot));
GAME_ROUTINE(setpiece_state8, 0x150B77A8, void());
GAME_ROUTINE(setpiece_state9, 0x150B768C, void());
GAME_ROUTINE(setpiece_state10, 0x150B791C, void());
GAME_ROUTINE(screen_sprite_scroll_cb, 0x150B6DFC, void(Out sprite));
GAME_ROUTINE(screen_reel_item_cb, 0x150B6E3C, void(Out sprite));
GAME_ROUTINE(screen_reel_result_cb, 0x150B709C, void(Out sprite));
GAME_ROUTINE(screen_sprite_grow_cb, 0x150B71A8, void(Out sprite));
GAME_ROUTINE(screen_sprite_converge_cb, 0x150B73F0, void(Out sprite));
GAME_ROUTINE(class94_quad_spawn, 0x150B7220, void(int32_t x, int32_t y, uint32_t duration, uint8_t tag));

} // namespace game
