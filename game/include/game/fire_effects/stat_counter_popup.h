#pragma once
// The stat counter pop-up: player 0's counted stat as one or two digits
// beside a lit backdrop, sliding in from the side, holding and sliding out
// over 110 units of frame time. A new pop-up ends the one on screen.
#include "game/kit.h"

namespace game {

namespace stat_popup {
inline constexpr uint32_t handler_kind = 73, update_index = 96, payload_size = 24, life = 300;
inline constexpr uint32_t stats_field = 3, end_event = 87;
inline constexpr vaddr backdrop = 0x00, digit_a = 0x04, digit_b = 0x08;  // payload words
inline constexpr vaddr timer = 0x0C, hold = 0x10, started = 0x14;      // float, float, byte
inline constexpr float show_time = 110.0f;
inline constexpr int32_t shown_max = 99;
// Game data.
inline constexpr vaddr hold_angle = 0x800AA910, tail_scale = 0x800AA914;
inline constexpr vaddr slide_in_below = 0x800AA918, slide_in_a = 0x800AA91C, slide_in_b = 0x800AA920;
inline constexpr vaddr slide_out_above = 0x800AA924, slide_out_a = 0x800AA928, slide_out_b = 0x800AA92C;
inline constexpr vaddr digit_looks = 0x800AA8B4;  // ten words
inline constexpr vaddr tail_vector = 0x800A5480;  // three floats
// Game state read.
inline constexpr vaddr hud_state = 0x800D2458, cutscene_flag = 0x800C35EA, transition_byte = 0x800BE9B4;
inline constexpr vaddr paused = 0x800BEAC0, paused_b = 0x800BEAC1, frame_time = 0x800BE9A4;
} // namespace stat_popup

GAME_ROUTINE(stat_counter_popup_create, 0x151BF340, void(uint8_t tag, uint32_t group));
// Waits for a clear screen, then slides.
GAME_ROUTINE(stat_counter_popup_update, 0x151BF81C, void(Out handler));
// The backdrop and digits go.
GAME_ROUTINE(stat_counter_popup_destroy_children, 0x151BFB2C, void(Ptr handler));
GAME_ROUTINE(stat_counter_popup_destroy_retire, 0x151BFBA4, void(Out handler));
GAME_ROUTINE(stat_counter_popup_destroy_free, 0x151BFBD0, void(Out handler));
// Code 87 ends it.
GAME_ROUTINE(stat_counter_popup_message, 0x151BFBFC, void(Out handler, Ptr not_read_a, uint8_t code));

} // namespace game
