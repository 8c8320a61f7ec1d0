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

// frames: left; extra: bytes behind the object. -> the filter or 0.
GAME_ROUTINE(effect_class90_create, 0x151A4FD0, PtrOrNull(uint8_t kind, uint32_t frames, uint32_t red, uint32_t green, uint32_t blue, uint32_t view, uint8_t listener, uint32_t extra));
// Frame count, sound listener and pulse.
GAME_ROUTINE(screen_filter_update, 0x151A5070, void(Out object));
// The pass of the filter's kind.
GAME_ROUTINE(screen_filter_draw, 0x151A5130, Ptr(Out dl, Ptr object, int16_t view));
// Kind 0's pass.
GAME_ROUTINE(screen_filter_pass, 0x151A5170, Ptr(Out dl, Ptr object, int16_t view));
// The message routine the listener byte selects.
GAME_ROUTINE(screen_filter_message, 0x151A55D4, void(Ptr object, Ptr data, uint8_t code));
// The message to the objects of the class game data names.
GAME_ROUTINE(broadcast_event33_group4, 0x151A561C, void(Ptr data, uint8_t code));

} // namespace game
