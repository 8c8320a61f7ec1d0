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

GAME_ROUTINE(type_spawn_joint_sprites_b, 0x150E06D8, void(Ptr character, uint8_t variant, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_joint_effect_event, 0x150E0348, void(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(smoke_puff_trail, 0x150E03F8,
             void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr owner));
// -> 1 to remove the attachment.
GAME_ROUTINE(attachment_charge_scroll, 0x150DFDD0, uint32_t(Out attachment, Out character));

} // namespace game
