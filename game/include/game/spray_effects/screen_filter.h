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
RECOMP_FUNC void effect_class90_create(uint8_t* rdram, recomp_context* ctx);
// (filter): frame count, sound listener and pulse.
RECOMP_FUNC void screen_filter_update(uint8_t* rdram, recomp_context* ctx);
// (list, filter, view) -> list: the pass of the filter's kind.
RECOMP_FUNC void screen_filter_draw(uint8_t* rdram, recomp_context* ctx);
// (list, filter, view) -> list: kind 0's pass.
RECOMP_FUNC void screen_filter_pass(uint8_t* rdram, recomp_context* ctx);
// (filter, data, code): the message routine the listener byte selects.
RECOMP_FUNC void screen_filter_message(uint8_t* rdram, recomp_context* ctx);
// (data, code): the message to the objects of the class game data names.
RECOMP_FUNC void broadcast_event33_group4(uint8_t* rdram, recomp_context* ctx);

} // namespace game
