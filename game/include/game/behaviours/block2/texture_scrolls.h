#pragma once
// The room texture scroll words the level's frame routine hands to the
// texture scroller: four 32-bit offsets that room routines advance.
#include "game/kit.h"

namespace game {

inline constexpr vaddr texture_scroll_offsets = 0x80088890;

} // namespace game
