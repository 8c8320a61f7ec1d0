#pragma once
// Footprints: a print laid flat on the floor under one foot that grows for
// a few ticks and fades at the end, with a ring of dust puffs round it; the
// foot's floor point, the print's hook, a fade hook and a handler that
// answers 12.
#include "game/hud/floor_contact.h"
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

// side 1 or 2. -> 1 / 0.
GAME_ROUTINE(func_151AF5C0, 0x151AF5C0, uint32_t(OutTo<float[3]> out, Ptr character, OutToOrNull<floor_contact::record> contact, uint8_t side));
GAME_ROUTINE(footprint_spawn, 0x151AF6D4, void(Ptr character, uint8_t side, uint32_t not_read_a));
// Per-frame sprite hook 22 -> 1.
GAME_ROUTINE(footprint_sprite_hook, 0x151AFC08, uint32_t(Out sprite));
// -> 1.
GAME_ROUTINE(effect_fade_hook_a, 0x151AFBD4, uint32_t(Out object));
// -> 12.
GAME_ROUTINE(handler_const_12, 0x151AF6C0, uint32_t(uint32_t not_read_a, uint32_t not_read_b));

} // namespace game
