#pragma once
// The script action dispatcher: a level script's actions on the character
// of a room placement, selected by code (1..142) with the operands of the
// command's argument block.
#include "game/kit.h"

namespace game {

namespace script_actions {
inline constexpr uint32_t code_count = 142;  // codes 1..142
inline constexpr int32_t keep = 0x7FFFFFFF;       // leaves a position or list element as it is
inline constexpr int32_t keep_float = 0x78000000; // the same in the float list
} // namespace script_actions

// (target id, code, argument block) -> 1 for a handled code, 0 without a
// character or for a code outside 1..142.
RECOMP_FUNC void func_15097A8C(uint8_t* rdram, recomp_context* ctx);

} // namespace game
