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

// (character, muzzle out, forward out, up out, sp: tilted out).
RECOMP_FUNC void player_weapon_area_attack(uint8_t* rdram, recomp_context* ctx);
// (muzzle, aim, tag, group).
RECOMP_FUNC void player_weapon_muzzle_effects(uint8_t* rdram, recomp_context* ctx);
// (character, area, trace, tag, sp: group).
RECOMP_FUNC void char_gun_fire_b(uint8_t* rdram, recomp_context* ctx);
// (point, origin, character, attack).
RECOMP_FUNC void gun_b_area_attack_at(uint8_t* rdram, recomp_context* ctx);
// (character, kind, out): each gives the character's position when it has no joint matrices.
RECOMP_FUNC void gun_b_muzzle_query(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_e_muzzle_query(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_h_muzzle_query(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_i_muzzle_query(uint8_t* rdram, recomp_context* ctx);
// (character).
RECOMP_FUNC void gun_b_rumble(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_e_rumble(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_h_rumble(uint8_t* rdram, recomp_context* ctx);
// (ignored, character, ignored).
RECOMP_FUNC void char_arm_item4(uint8_t* rdram, recomp_context* ctx);
// (shooter, tag, group) -> tracer or 0. func_150FE320 is variant h's shot.
RECOMP_FUNC void char_gun_fire_e(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_150FE320(uint8_t* rdram, recomp_context* ctx);
// (shooter, tag, group, muzzle out or 0, sp: trace point out or 0).
RECOMP_FUNC void gun_e_muzzle_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_h_muzzle_burst(uint8_t* rdram, recomp_context* ctx);
// (shooter, muzzle, tag, group).
RECOMP_FUNC void gun_e_follow_sprite(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void gun_h_follow_sprite(uint8_t* rdram, recomp_context* ctx);
// (shooter, tag, group).
RECOMP_FUNC void char_gun_fire_i(uint8_t* rdram, recomp_context* ctx);

} // namespace game
