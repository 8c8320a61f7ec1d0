#pragma once
// Globals of the screen and the frame that the kernel and the graphics code
// both name.
#include "game/kit.h"

namespace game {

inline constexpr vaddr screen_width = 0x800BE620;
inline constexpr vaddr screen_height = 0x800BE624;
inline constexpr vaddr frame_parity = 0x800BE9C0;
inline constexpr vaddr framebuffer_table = 0x8002AAE8;  // two words, one per frame parity

} // namespace game
