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

GAME_ROUTINE(char_gun_fire_g, 0x150FED30, void(Ptr shooter, uint8_t tag, int32_t group));
GAME_ROUTINE(char_gun_fire_f, 0x150FF084, void(Ptr shooter, uint8_t tag, int32_t group));
// -> its first attachment of kind 130, or 0.
GAME_ROUTINE(gun_weapon_attachment, 0x150FF288, PtrOrNull(Ptr character));
GAME_ROUTINE(gun_aim_vectors, 0x150FF2AC, void(Ptr character, Out forward, Out up, Out tilted));
// The visible flag is read and written; pa and pb are pointer cells.
GAME_ROUTINE(gun_muzzle_geometry, 0x150FF2D4,
             void(Out visible, Out flash, Out m, Out s, Out e, Ptr f, Ptr u, Ptr t, Out a, Out b, Out pa, Out pb, Out k,
                  Ptr shooter, Ptr gun));
GAME_ROUTINE(gun_muzzle_flash_sprites, 0x150FF474, void(Ptr m, Ptr flash, uint8_t tag, int32_t group));
// -> 1 written, 0 when the gun's matrices are not ready.
GAME_ROUTINE(gun_attachment_points, 0x150FF6E0,
             uint32_t(OutTo<float[18]> flash, OutTo<float[3]> m, OutTo<float[3]> s, OutTo<float[3]> e, OutTo<float[3]> k, Ptr shooter, Ptr gun));
GAME_ROUTINE(gun_attachment_muzzle_query, 0x150FEFD0, void(Ptr character, int16_t kind, Out out));
// Effects on a character without a shot: a flash and lit pieces above it; a
// joint streak; the attached gun's muzzle light, spray and flash sprites.
GAME_ROUTINE(char_spark_burst, 0x150F85A0, void(uint32_t not_read_a, Ptr character, uint32_t not_read_b));
GAME_ROUTINE(type_spawn_joint_sprites_c, 0x150F97EC, void(Ptr character, uint8_t tag, int32_t group));
GAME_ROUTINE(type_spawn_muzzle_burst, 0x150F9950, void(Ptr character, uint8_t tag, int32_t group));
// -> 0 for type 152.
GAME_ROUTINE(char_type_not_152, 0x150FF6B4, uint32_t(Ptr candidate, uint32_t not_read_a, uint32_t not_read_b));

} // namespace game
