#pragma once
// Full-screen passes of the frame: the white screen flash over the first
// view, and the render dispatch's empty entry.
#include "game/kit.h"

namespace game {

// (list end): the flash at `screen_flash_level` over the first viewport's
// box; nothing while the level is 0. v0 = the new end.
GAME_ROUTINE(screen_fill_pass, 0x15172F70, uint32_t(Ptr at));
// (list end, ignored): v0 = the list end, nothing appended.
GAME_ROUTINE(draw_nothing, 0x151733D8, uint32_t(uint32_t a0));

} // namespace game
