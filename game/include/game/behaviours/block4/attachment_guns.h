#pragma once
// Character guns that are an attached model (the first attachment of kind
// 130): its ten gun points, the camera-line aim, variants g (traced shot)
// and f (tracer shot), and the muzzle flash sprites they share.
#include "game/kit.h"

namespace game {

namespace attachment_gun_data {
inline constexpr vaddr muzzle = 0x800A2050;        // local points of the gun model
inline constexpr vaddr trace_start = 0x800A205C;
inline constexpr vaddr spray_start = 0x800A2068;
inline constexpr vaddr spray_end = 0x800A2074;
inline constexpr vaddr flash_points = 0x800A2080;  // two sets of six, 72 bytes apart
inline constexpr vaddr g_time_factor = 0x800A2110;
inline constexpr vaddr f_speed = 0x800A2114, f_time_factor = 0x800A2118;
inline constexpr vaddr aim_extra_angle = 0x800A211C;
inline constexpr vaddr fallback_threshold = 0x800A2120;
inline constexpr vaddr flash_sizes = 0x800A2124;   // height base, height spread, width spread
} // namespace attachment_gun_data

// (shooter, tag, group)
GAME_ROUTINE(char_gun_fire_g, 0x150FED30, void(Ptr shooter, uint32_t tag, uint32_t group));
GAME_ROUTINE(char_gun_fire_f, 0x150FF084, void(uint32_t shooter, uint32_t tag, uint32_t group));
// (character) -> its first attachment of kind 130, or 0
GAME_ROUTINE(gun_weapon_attachment, 0x150FF288, uint32_t(Ptr a0));
// (character, forward*, up*, tilted up*)
GAME_ROUTINE(gun_aim_vectors, 0x150FF2AC, void(Ptr c, Out forward, uint32_t up, uint32_t tilted));
// (visible*, flash block, M, S, E, F, U, T, A, B, pA cell, pB cell, K, shooter, gun)
GAME_ROUTINE(gun_muzzle_geometry, 0x150FF2D4, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13, uint32_t w14));
// (M, flash block, tag, group)
GAME_ROUTINE(gun_muzzle_flash_sprites, 0x150FF474, uint32_t(Ptr m, Ptr flash, uint32_t tag, uint32_t group));
// (flash block, M, S, E, K, shooter, gun) -> 1 written, 0 not ready
GAME_ROUTINE(gun_attachment_points, 0x150FF6E0, uint32_t(uint32_t flash, uint32_t m, Ptr a2, Out e, uint32_t w4, uint32_t shooter, uint32_t gun));
// (character, kind, out*)
GAME_ROUTINE(gun_attachment_muzzle_query, 0x150FEFD0, void(Ptr c, uint32_t a1, Out out));
// Effects on a character without a shot: (ignored, character, ignored) a
// flash and lit pieces above it; (character, tag, group) a joint streak, and
// the attached gun's muzzle light, spray and flash sprites.
GAME_ROUTINE(char_spark_burst, 0x150F85A0, void(uint32_t a0, Ptr c));
GAME_ROUTINE(type_spawn_joint_sprites_c, 0x150F97EC, void(Ptr c, uint32_t tag, uint32_t group));
GAME_ROUTINE(type_spawn_muzzle_burst, 0x150F9950, uint32_t(Ptr c, uint32_t tag, uint32_t group));
// (candidate, shooter, word) -> 0 for type 152
GAME_ROUTINE(char_type_not_152, 0x150FF6B4, uint32_t(Ptr a0));

} // namespace game
