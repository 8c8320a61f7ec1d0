#pragma once
// The screen filter (class 90): one view's finished picture drawn back over
// itself through a colour multiply, strip by strip through texture memory,
// its red pulsing between 144 and 255.
#include "game/kit.h"

namespace game {

namespace screen_filter {
inline constexpr uint32_t object_class = 90, base_size = 32;
inline constexpr vaddr frames_left = 0x10;  // s32, 0 = no limit
inline constexpr vaddr kind = 0x14, red = 0x15, green = 0x16, blue = 0x17;
inline constexpr vaddr rising = 0x18, listener = 0x19, view = 0x1A;  // bytes
inline constexpr vaddr extra = 0x20;
inline constexpr uint32_t red_low = 144, red_high = 255;
// Game data: per kind the pass routine (+0) and per listener byte the
// message routine (+4), eight bytes a row; the class word of the broadcast.
inline constexpr vaddr routine_table = 0x8008F900;
inline constexpr vaddr broadcast_class_word = 0x800A8D70;
inline constexpr vaddr frame_ticks = 0x800BE9E4;
} // namespace screen_filter

// (kind, frames left, red, green, sp+0x10 blue, +0x14 view, +0x18 listener
// byte, +0x1C extra bytes) -> the filter or 0.
GAME_ROUTINE(effect_class90_create, 0x151A4FD0, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t extra));
// (filter): frame count, sound listener and pulse.
GAME_ROUTINE(screen_filter_update, 0x151A5070, void(Out o));
// (list, filter, view) -> list: the pass of the filter's kind.
GAME_ROUTINE(screen_filter_draw, 0x151A5130, uint32_t(uint32_t list, Ptr o, uint32_t view));
// (list, filter, view) -> list: kind 0's pass.
GAME_ROUTINE(screen_filter_pass, 0x151A5170, uint32_t(uint32_t start, Ptr o, uint32_t a2));
// (filter, data, code): the message routine the listener byte selects.
GAME_ROUTINE(screen_filter_message, 0x151A55D4, void(Ptr o, uint32_t data, uint32_t code));
// (data, code): the message to the objects of the class game data names.
GAME_ROUTINE(broadcast_event33_group4, 0x151A561C, void(uint32_t data, uint32_t code));

} // namespace game
