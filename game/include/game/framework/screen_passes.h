#pragma once
// Full-screen passes of the frame: the white screen flash over the first
// view, and the render dispatch's empty entry.
#include "game/kit.h"

namespace game {

// The flash at `screen_flash_level` over the first viewport's box; nothing
// while the level is 0.
GAME_ROUTINE(screen_fill_pass, 0x15172F70, Ptr(Out list));
// Nothing appended.
GAME_ROUTINE(draw_nothing, 0x151733D8, Ptr(Ptr list, uint32_t not_read_a));

} // namespace game
