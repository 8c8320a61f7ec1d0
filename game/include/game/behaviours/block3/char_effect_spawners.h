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
RECOMP_FUNC void type_spawn_joint_sprites_b(uint8_t* rdram, recomp_context* ctx);
// (character, tag, group).
RECOMP_FUNC void char_joint_effect_event(uint8_t* rdram, recomp_context* ctx);
// (f12 x, f14 y, z, dx, sp: dy, dz, owner object).
RECOMP_FUNC void smoke_puff_trail(uint8_t* rdram, recomp_context* ctx);
// (attachment, character) -> 1 to remove the attachment.
RECOMP_FUNC void attachment_charge_scroll(uint8_t* rdram, recomp_context* ctx);

} // namespace game
