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

namespace gun_routines {
inline constexpr vaddr char_gun_fire_g = 0x150FED30;
inline constexpr vaddr char_gun_fire_f = 0x150FF084;
inline constexpr vaddr gun_weapon_attachment = 0x150FF288;
inline constexpr vaddr gun_aim_vectors = 0x150FF2AC;
inline constexpr vaddr gun_muzzle_geometry = 0x150FF2D4;
inline constexpr vaddr gun_muzzle_flash_sprites = 0x150FF474;
inline constexpr vaddr gun_attachment_points = 0x150FF6E0;
} // namespace gun_routines

// (shooter, tag, group)
RECOMP_FUNC void char_gun_fire_g(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_gun_fire_f(uint8_t* rdram, recomp_context* ctx);
// (character) -> its first attachment of kind 130, or 0
RECOMP_FUNC void gun_weapon_attachment(uint8_t* rdram, recomp_context* ctx);
// (character, forward*, up*, tilted up*)
RECOMP_FUNC void gun_aim_vectors(uint8_t* rdram, recomp_context* ctx);
// (visible*, flash block, M, S, E, F, U, T, A, B, pA cell, pB cell, K, shooter, gun)
RECOMP_FUNC void gun_muzzle_geometry(uint8_t* rdram, recomp_context* ctx);
// (M, flash block, tag, group)
RECOMP_FUNC void gun_muzzle_flash_sprites(uint8_t* rdram, recomp_context* ctx);
// (flash block, M, S, E, K, shooter, gun) -> 1 written, 0 not ready
RECOMP_FUNC void gun_attachment_points(uint8_t* rdram, recomp_context* ctx);
// (character, kind, out*)
RECOMP_FUNC void gun_attachment_muzzle_query(uint8_t* rdram, recomp_context* ctx);
// Effects on a character without a shot: (ignored, character, ignored) a
// flash and lit pieces above it; (character, tag, group) a joint streak, and
// the attached gun's muzzle light, spray and flash sprites.
RECOMP_FUNC void char_spark_burst(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void type_spawn_joint_sprites_c(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void type_spawn_muzzle_burst(uint8_t* rdram, recomp_context* ctx);
// (candidate, shooter, word) -> 0 for type 152
RECOMP_FUNC void char_type_not_152(uint8_t* rdram, recomp_context* ctx);

} // namespace game
