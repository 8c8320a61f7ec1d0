#pragma once
// The character guns whose muzzle is a joint of the shooter's own model, and
// the player weapon's muzzle attack and burst of pieces that one of them
// shares: game data addresses and the routines.
#include "game/kit.h"

namespace game {

namespace muzzle_gun_data {
// The player weapon's muzzle: a word holding the local point's address and a
// word holding the address of the joint index byte.
inline constexpr vaddr weapon_point_word = 0x8008FC8C, weapon_joint_word = 0x8008FC94;
inline constexpr vaddr b_joint = 0x80088BB0;
inline constexpr vaddr b_point_a = 0x800A2130, b_point_b = 0x800A213C;
inline constexpr vaddr piece_sprites = 0x800A2160;  // 4 words, low byte used
inline constexpr vaddr b_streak = 0x800A2170;       // length spread, length scale, width scale
inline constexpr vaddr b_attack_distances = 0x800A217C;  // 3 floats along the aim
inline constexpr vaddr b_trace_factor = 0x800A2188;
inline constexpr vaddr yaw_to_angle16 = 0x800A218C;
inline constexpr vaddr piece_gravity = 0x800A2194;   // base, random span
inline constexpr vaddr piece_draw_offset = 0x800A5480;

inline constexpr vaddr e_joint = 0x80088B80, h_joint = 0x80088B94, i_joint = 0x80088BA0;
inline constexpr vaddr e_points = 0x800A1F70;  // M, B, R: 3 floats each
inline constexpr vaddr e_floats = 0x800A1F94;  // time factor, tracer length, width spread, width base, companion
inline constexpr vaddr h_points = 0x800A1FC8;  // M, R, B
inline constexpr vaddr h_floats = 0x800A1FEC;  // time factor, length base, companion spread
inline constexpr vaddr i_points = 0x800A2000;  // M, B, S, E
inline constexpr vaddr i_floats = 0x800A2030;  // aim extra angle, fallback threshold, time factor
} // namespace muzzle_gun_data

GAME_ROUTINE(player_weapon_area_attack, 0x150FFCC8,
             void(Ptr character, OutTo<float[3]> muzzle, OutTo<float[3]> forward, OutTo<float[3]> up, OutTo<float[3]> tilted));
// Only the aim's yaw is used.
GAME_ROUTINE(player_weapon_muzzle_effects, 0x150FFD84, void(Ptr muzzle, Ptr aim, uint8_t tag, int32_t group));
GAME_ROUTINE(char_gun_fire_b, 0x150FF840,
             void(Ptr character, uint8_t area, uint8_t trace, uint8_t tag, int32_t group));
GAME_ROUTINE(gun_b_area_attack_at, 0x150FFB6C, void(Ptr point, Ptr origin, Ptr character, int32_t attack));
// The second word is the attachment kind the muzzle queries are handed.
GAME_ROUTINE(gun_b_muzzle_query, 0x150FFBDC, void(Ptr character, uint32_t not_read_a, Out out));
GAME_ROUTINE(gun_e_muzzle_query, 0x150FE248, void(Ptr character, uint32_t not_read_a, Out out));
GAME_ROUTINE(gun_h_muzzle_query, 0x150FE794, void(Ptr character, uint32_t not_read_a, Out out));
GAME_ROUTINE(gun_i_muzzle_query, 0x150FEBC8, void(Ptr character, uint32_t not_read_a, Out out));
GAME_ROUTINE(gun_b_rumble, 0x150FFC3C, void(Ptr character));
GAME_ROUTINE(gun_e_rumble, 0x150FE288, void(Ptr character));
GAME_ROUTINE(gun_h_rumble, 0x150FE7D4, void(Ptr character));
GAME_ROUTINE(char_arm_item4, 0x150FFD2C, void(uint32_t not_read_a, Out character, uint32_t not_read_b));
// -> the tracer or 0. func_150FE320 is variant h's shot.
GAME_ROUTINE(char_gun_fire_e, 0x150FDDA0, PtrOrNull(PtrOrNull shooter, uint8_t tag, int32_t group));
GAME_ROUTINE(func_150FE320, 0x150FE320, PtrOrNull(PtrOrNull shooter, uint8_t tag, int32_t group));
GAME_ROUTINE(gun_e_muzzle_burst, 0x150FDF38,
             void(Ptr shooter, uint8_t tag, int32_t group, OutOrNull muzzle, OutOrNull trace));
GAME_ROUTINE(gun_h_muzzle_burst, 0x150FE49C,
             void(Ptr shooter, uint8_t tag, int32_t group, OutOrNull muzzle, OutOrNull trace));
GAME_ROUTINE(gun_e_follow_sprite, 0x150FE0B8, void(Ptr shooter, Ptr muzzle, uint8_t tag, int32_t group));
GAME_ROUTINE(gun_h_follow_sprite, 0x150FE604, void(Ptr shooter, Ptr muzzle, uint8_t tag, int32_t group));
GAME_ROUTINE(char_gun_fire_i, 0x150FE860, void(Ptr shooter, uint8_t tag, int32_t group));

} // namespace game
