#pragma once
// Where a weapon's muzzle sits on a character, the player's shot ray from
// it, which characters a ray passes through, and two small wrappers weapon
// behaviours use: a joint point with a fallback and an area attack between
// two points.
#include "game/kit.h"

namespace game {

namespace shot_ray_data {
inline constexpr vaddr hand_offsets = 0x8008FC8C;       // per hand: address of the muzzle's local offset
inline constexpr vaddr hand_joints = 0x8008FC94;        // per hand: address of the muzzle joint's index byte
inline constexpr vaddr shot_length = 0x800AB238;        // floats, game data
inline constexpr vaddr ray_range_factor = 0x800AB23C;
inline constexpr vaddr third_aim_pitch = 0x800AB240;
inline constexpr vaddr fallback_threshold = 0x800AB244;
inline constexpr vaddr ray_filters = 0x80086C90;        // routine address per filter
inline constexpr vaddr current_room = 0x800BE9F0;       // word
inline constexpr uint32_t untyped_room = 35;            // records without a type are shot at here
inline constexpr uint8_t ray_excluded_kind = 3;         // character byte +5
inline constexpr uint32_t ray_hittable = 0x40;          // character flag word +0xF8
inline constexpr uint32_t shot_ray_cast = 0x109;        // PlayerState byte: a shot ray was cast
inline constexpr uint32_t shot_ray = 0xB0;              // PlayerState: RayHit of the last shot
inline constexpr float fallback_height = 49.0f, fallback_reach = 34.0f;
} // namespace shot_ray_data

// aim_long: the 1000-unit aim.
GAME_ROUTINE(char_muzzle_point, 0x151D5A18, void(Ptr character, OutTo<float[3]> muzzle, OutTo<float[3]> aim, OutToOrNull<float[3]> aim_long, OutToOrNull<float[3]> third, Ptr offset, uint8_t joint));
// hand 0 or 1: the shot ray into its PlayerState.
GAME_ROUTINE(player_weapon_ray, 0x151D57F8, void(Ptr character, uint8_t hand));
// direction: unit length; filter -1: none. -> a mask
// with bit i clear for each record i the ray passes through.
GAME_ROUTINE(ray_char_hit_test, 0x151D5B6C, uint32_t(Ptr origin, Ptr direction, Ptr shooter, int8_t filter, uint32_t filter_word));
// height: of the fallback point.
GAME_ROUTINE(joint_world_pos_wrap, 0x151D3E04, void(Ptr character, Out out, PtrOrNull offset, uint8_t joint, float height));
GAME_ROUTINE(area_attack_wrap, 0x151D3E6C, void(Ptr attacker, Ptr a, Ptr b, uint32_t kind));

} // namespace game
