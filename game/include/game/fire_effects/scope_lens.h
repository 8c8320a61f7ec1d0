#pragma once
// The scope lens: a frame-pass object that saves a 24 x 24 square around
// its view's centre from the finished frame buffer and writes it back over
// a disc of radius 12 with a magnifying distortion.
#include "game/kit.h"

namespace game {

namespace scope_lens {
inline constexpr uint32_t side = 24;
inline constexpr vaddr camera = 0x18, viewport = 0x1C, square = 0x20;  // words
inline constexpr uint32_t set_up_size = 20;  // the words from +0x18 the spawner copies in
inline constexpr vaddr left_column = 0x24, top_offset = 0x28;          // s32
inline constexpr vaddr saved = 0x30;                                   // 24 x 24 halfwords
inline constexpr vaddr centre_x = 0x34, centre_y = 0x38;               // viewport record floats
inline constexpr vaddr pause_bytes = 0x800BEAC0;                       // three bytes
// Game data: the lens strength and the two loop steps.
inline constexpr vaddr strength = 0x800AAE9C, column_step = 0x800AAEA0, row_step = 0x800AAEA4;
inline constexpr vaddr char_camera = 0x318;
} // namespace scope_lens

// Magnifies the centre of the finished frame.
GAME_ROUTINE(scope_lens_pass, 0x151CB110, void(Out lens, Out frame_buffer));
// Goes with its camera's other overlays.
GAME_ROUTINE(scope_lens_message, 0x151CB49C, void(Out lens, Ptr data, uint8_t code));

} // namespace game
