#pragma once
// Console addresses of routines other subsystems own (console-library
// replacements of the runtime, the game's text printer) that kernel routines
// call through the function registry.
#include "game/kit.h"

namespace game::at {

inline constexpr vaddr disable_interrupts_recomp = 0x10022DC0;
inline constexpr vaddr restore_interrupts_recomp = 0x10022DE0;
inline constexpr vaddr set_interrupt_mask_recomp = 0x10024880;
inline constexpr vaddr int64_div_recomp = 0x1002690C;
inline constexpr vaddr int64_mul_recomp = 0x10026968;
inline constexpr vaddr text_init = 0x15042D50;
inline constexpr vaddr clock_get_count_recomp = 0x10024770;
inline constexpr vaddr ull_rem_recomp = 0x1002682C;  // __ull_rem_recomp
inline constexpr vaddr ull_div_recomp = 0x10026868;  // __ull_div_recomp

} // namespace game::at
