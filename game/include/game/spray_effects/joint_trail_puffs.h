#pragma once
// Joint trail emitters on a character's joints and what they emit: on
// joint 1 a mix of nothing, debris chips and puffs, or puffs only; on
// joint 2 puffs whose look follows the debris class, or plain puffs for an
// owned character.
#include "game/record_view.h"

namespace game {

namespace joint_trail_puff_data {
inline constexpr vaddr spread_a = 0x800A9D80, idle_below = 0x800A9D84, flag_above = 0x800A9D88;
inline constexpr vaddr puff_a = 0x800A9D8C;  // Kv, lift scale, lift base
inline constexpr vaddr chip = 0x800A9D98;    // speed scale, motion range, motion base, size base
inline constexpr vaddr spread_b = 0x800A9DCC, rate_b = 0x800A9DD0;
inline constexpr vaddr puff_b = 0x800A9DD4;  // Kv, value float, lift scale, lift base
inline constexpr vaddr variant_rate = 0x800AA3D0, variant_kv = 0x800AA3D4, variant_value = 0x800AA3D8;
inline constexpr vaddr variant_lift = 0x800AA3DC;
inline constexpr vaddr plain_spread = 0x800AA3E0, plain_rate = 0x800AA3E4, plain_kv = 0x800AA3E8;
inline constexpr vaddr plain_value = 0x800AA3EC, plain_lift = 0x800AA3F0;  // scale, base
inline constexpr vaddr class_bytes = 0x800A3FE6;  // 16 bytes a debris class
inline constexpr uint32_t variant = 0x58;         // the variant emitter's tail byte
inline constexpr uint8_t message_a = 17, message_b = 22, callback_a = 6, callback_b = 10, kind_a = 5, kind_b = 9;
inline constexpr uint8_t callback_variant = 8, callback_plain = 9, kind_variant = 7, kind_plain = 8;
} // namespace joint_trail_puff_data

// lifetime 0: untimed.
GAME_ROUTINE(joint_trail_start_a, 0x151AE7B0, PtrOrNull(Ptr character, float rate, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(joint_trail_start_b, 0x151AF270, PtrOrNull(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(joint_effect_by_class, 0x151B4CD0, PtrOrNull(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(joint_trail_plain_start, 0x151B4FE0, PtrOrNull(PtrOrNull character, uint8_t tag, uint32_t group));
// The plain trail on an owned type 22 of a type 83.
GAME_ROUTINE(owned_trail_83_22, 0x151B5BA0, void(Ptr owner, Ptr owned));
// Class-40 emission callbacks.
GAME_ROUTINE(trail_emit_puff_or_chip, 0x151AE890, void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr emitter));
GAME_ROUTINE(trail_emit_puff_b, 0x151AF338, void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr emitter));
GAME_ROUTINE(trail_puff_by_variant, 0x151B4E4C, void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr emitter));
GAME_ROUTINE(trail_puff_plain, 0x151B50A4, void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr emitter));
GAME_ROUTINE(trail_puff_variant_emit, 0x151B4EA4, void(Ptr point, float dx, float dy, float dz, uint8_t variant, uint8_t tag));
GAME_ROUTINE(trail_puff_plain_emit, 0x151B50F4, void(Ptr point, float dx, float dy, float dz, uint8_t tag));
GAME_ROUTINE(trail_puff_emit_a, 0x151AE984, void(Ptr point, float dx, float dy, float dz, uint8_t flag, uint8_t tag));
GAME_ROUTINE(trail_chip_emit, 0x151AEAB4, void(Ptr point, uint8_t flag, uint8_t tag));
GAME_ROUTINE(trail_puff_emit_b, 0x151AF388, void(Ptr point, float dx, float dy, float dz, uint8_t tag));

} // namespace game
