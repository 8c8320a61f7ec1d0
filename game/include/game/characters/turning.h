#pragma once
// The small angle, direction, turning and speed services that moves,
// behaviours, attacks, the player's control and aiming share, and four
// character services beside them: linking to another character, blending a
// zone push, a tether around the first path point, following a water level.
#include "game/kit.h"

namespace game {

namespace turning_data {
inline constexpr vaddr frame_factor = 0x800D1550;    // float
inline constexpr vaddr frame_step = 0x800CC264;      // s16: frame_factor x 100
inline constexpr vaddr surface_kind = 0x800CC27C;    // byte: floor kind of the updating player
inline constexpr vaddr radians_per_degree = 0x800994B8;
inline constexpr vaddr radians_per_unit = 0x800994BC;  // per 16-bit yaw unit
inline constexpr vaddr water_brake = 0x800994C0;
inline constexpr vaddr override_brake = 0x800994C4;
inline constexpr vaddr airborne_brake = 0x800994C8;
inline constexpr vaddr landing_brake = 0x800994CC;
inline constexpr vaddr near_target_accel = 0x800994D0;
inline constexpr vaddr stick_scale = 0x800994D4;
inline constexpr vaddr units_per_radian = 0x800994D8;
inline constexpr vaddr tether_epsilon = 0x80099440;
inline constexpr vaddr water_follow_rate = 0x80099444;
inline constexpr vaddr link_anims = 0x800860C0;     // 6 x u16, game data
inline constexpr vaddr link_rates = 0x800860CC;     // 6 x float
inline constexpr vaddr link_actions = 0x800860E4;   // 6 x u16
inline constexpr vaddr zone_records = 0x800D2104;   // word: table of ZoneRecord addresses by placement
inline constexpr vaddr zone_point_counts = 0x800D2108;  // word: byte table of entry counts
} // namespace turning_data

// Half-length vector.
GAME_ROUTINE(vec_from_yaw16_pitch, 0x1505A184, void(uint16_t yaw, float length, float pitch, OutTo<float> x, OutTo<float> z, OutTo<float> y));
// -> the 16-bit yaw; called as (dx, -dz).
GAME_ROUTINE(yaw16_from_delta, 0x1505A630, uint16_t(FloatReg a, FloatReg b));
// -> f0: the distance between two characters.
GAME_ROUTINE(char_distance, 0x1505A72C, float(Ptr a, Ptr b));
// -> f0: the stick's magnitude, at most 35.
GAME_ROUTINE(pad_stick_magnitude, 0x1505A5CC, float(Ptr pad));
// -> remaining difference in byte angle
GAME_ROUTINE(char_turn_towards, 0x150599C8, uint32_t(Out character, uint8_t rate, uint16_t target));
GAME_ROUTINE(char_move_speed_update, 0x1505A3A8, void(FloatReg target, Out character, float acceleration, float brake, uint8_t turn));
GAME_ROUTINE(char_link_to, 0x1505959C, void(Out character, uint32_t slot));
GAME_ROUTINE(char_blend_zone_push, 0x150593C4, void(Out character, uint16_t yaw, float speed, float factor));
GAME_ROUTINE(char_tether_clamp, 0x15056150, void(Out character));
GAME_ROUTINE(char_follow_water_level, 0x15056258, void(Out character));

} // namespace game
