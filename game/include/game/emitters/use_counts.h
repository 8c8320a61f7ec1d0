#pragma once
// User counts of shared assets. The game keeps each count in one console
// byte that stops at 255; the users beyond 255 are counted here, outside
// console memory, so that the asset is handed back only when the last of
// them lets go. The game's readers of the byte still see 255.
#include "game/kit.h"

namespace game::use_count {

// One user more; the users there were before.
uint32_t take(uint8_t* rdram, vaddr count);

// One user fewer: the users left, or -1 when there was none to drop.
int64_t drop(uint8_t* rdram, vaddr count);

} // namespace game::use_count
