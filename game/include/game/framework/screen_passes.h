#pragma once
// Full-screen passes of the frame: the white screen flash over the first
// view, and the render dispatch's empty entry.
#include "game/kit.h"

namespace game {

// (list end): the flash at `screen_flash_level` over the first viewport's
// box; nothing while the level is 0. v0 = the new end.
RECOMP_FUNC void screen_fill_pass(uint8_t* rdram, recomp_context* ctx);
// (list end, ignored): v0 = the list end, nothing appended.
RECOMP_FUNC void draw_nothing(uint8_t* rdram, recomp_context* ctx);

} // namespace game
