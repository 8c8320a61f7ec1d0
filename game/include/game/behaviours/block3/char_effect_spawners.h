#pragma once
// Effects put on characters: a glowing joint sprite, a joint effect, a smoke
// puff behind a moving point, and the attachment callback that slides its
// texture while its character charges.
#include "game/kit.h"

namespace game {

namespace char_effect_data {
inline constexpr vaddr sprite_joint = 0x80088988;
inline constexpr vaddr sprite_offsets = 0x800A0F70, sprite_directions = 0x800A0F88;  // 12 bytes per variant
inline constexpr vaddr joint_effect_sizes = 0x800A0FB4;                             // 2 floats
inline constexpr vaddr smoke_floats = 0x800A0FBC;  // speed, drift spread, drift base, gravity spread, base
inline constexpr vaddr joint_effect_offset = 0x800A5480;
} // namespace char_effect_data

// (character, variant, tag, group).
GAME_ROUTINE(type_spawn_joint_sprites_b, 0x150E06D8, void(Ptr c, uint32_t v, uint32_t tag, uint32_t group));
// (character, tag, group).
GAME_ROUTINE(char_joint_effect_event, 0x150E0348, void(Ptr c, uint32_t tag, uint32_t group));
// (f12 x, f14 y, z, dx, sp: dy, dz, owner object).
GAME_ROUTINE(smoke_puff_trail, 0x150E03F8, uint32_t(FloatReg a0, FloatReg a1, float a2, float a3, uint32_t w4, uint32_t w5, Ptr owner));
// (attachment, character) -> 1 to remove the attachment.
GAME_ROUTINE(attachment_charge_scroll, 0x150DFDD0, uint32_t(Out att, Out c));

} // namespace game
