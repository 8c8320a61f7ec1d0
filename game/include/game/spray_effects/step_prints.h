#pragma once
// Footprints: a print laid flat on the floor under one foot that grows for
// a few ticks and fades at the end, with a ring of dust puffs round it; the
// foot's floor point, the print's hook, a fade hook and a handler that
// answers 12.
#include "game/record_view.h"

namespace game {

namespace step_print_data {
inline constexpr vaddr foot_offsets[2] = {0x800AA0FC, 0x800AA0F0};  // sides 1 and 2
inline constexpr uint32_t foot_joints[2] = {32, 25};
inline constexpr vaddr size_scale = 0x800AA108, growth_scale = 0x800AA10C;
inline constexpr int32_t tinted_room = 20;
inline constexpr uint8_t hook = 22, dust_ring_kind = 16;
inline constexpr uint32_t tail = 0x128;  // growth end (s16), growth rate (float at +4)
} // namespace step_print_data

// (out point, character, FloorContact or 0, side 1 or 2) -> 1 / 0.
RECOMP_FUNC void func_151AF5C0(uint8_t* rdram, recomp_context* ctx);
// (character, side).
RECOMP_FUNC void footprint_spawn(uint8_t* rdram, recomp_context* ctx);
// Per-frame sprite hook 22: (sprite) -> 1.
RECOMP_FUNC void footprint_sprite_hook(uint8_t* rdram, recomp_context* ctx);
// (object) -> 1.
RECOMP_FUNC void effect_fade_hook_a(uint8_t* rdram, recomp_context* ctx);
// (-, -) -> 12.
RECOMP_FUNC void handler_const_12(uint8_t* rdram, recomp_context* ctx);

} // namespace game
