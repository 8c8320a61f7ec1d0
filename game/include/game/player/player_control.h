#pragma once
// The player character's kind routine: one frame of controller input turned
// into heading, speed, posture and position, in five stages (input and
// gates, steering, movement and turning, climbing and the floor, ledges and
// water entry), then the locomotion animation.
#include "game/kit.h"
#include "game/scripting/level_entity.h"

namespace game {

namespace player_control_data {
inline constexpr vaddr pad_pressed_port = 0x800CC28C;    // word
inline constexpr vaddr pad_held_entry = 0x800CC290;      // word
inline constexpr vaddr pad_pressed_by_port = 0x800BE710; // u16 per port
inline constexpr vaddr aim_turn_hold = 0x800CC2B1;       // byte: the chooser leaves Z alone while set
inline constexpr vaddr aim_turn_input = 0x800CC2B2;      // s16
inline constexpr vaddr aim_turn_rate = 0x800CC2B4;       // float
inline constexpr vaddr steer_yaw = 0x800CC27E;           // u16
inline constexpr vaddr hit_origin = 0x800CC270;          // floats x, z, y
inline constexpr vaddr last_view_index = 0x80082FA0;     // s32
inline constexpr vaddr iris_active = 0x800DDE3C;         // byte per view
inline constexpr vaddr iris_closure = 0x800DDDC8;        // float per view
inline constexpr vaddr front_end_screen = 0x800E0B94;
inline constexpr vaddr game_paused = 0x800BEAC0;
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr level_entities = 0x800D3098;      // word: 52-byte records
inline constexpr vaddr water_entry_below = 0x800BE9B4;   // byte: a water entry does not start at the surface
inline constexpr vaddr strafe_table = 0x8009917C;        // 16 s16 heading offsets, -1 no move

// Constants of the game's read-only data, by role.
inline constexpr vaddr ride_stick_factor = 0x80099204;
inline constexpr vaddr arc_centre_x = 0x80099208;
inline constexpr vaddr aiming_speed = 0x8009920C;
inline constexpr vaddr aim_yaw_units = 0x80099210;
inline constexpr vaddr aim_pitch_lean = 0x80099214;
inline constexpr vaddr stagger_hop_speed = 0x80099218;
inline constexpr vaddr sway_radians = 0x8009921C;
inline constexpr vaddr action_pitch_lean = 0x80099220;
inline constexpr vaddr action_yaw_units = 0x80099224;
inline constexpr vaddr speed_limit_factor = 0x80099228;
inline constexpr vaddr held_speed_factor = 0x8009922C;
inline constexpr vaddr slow_bank = 0x80099230;
inline constexpr vaddr airborne_bank = 0x80099234;
inline constexpr vaddr glide_gravity = 0x80099238;
inline constexpr vaddr glide_rise_damping = 0x8009923C;
inline constexpr vaddr glide_bank_smoothing = 0x80099240;
inline constexpr vaddr slide_bank = 0x80099244;
inline constexpr vaddr mode1_accel_deep = 0x80099248;
inline constexpr vaddr mode1_accel = 0x8009924C;
inline constexpr vaddr mode1_accel_arc = 0x80099250;
inline constexpr vaddr mode1_brake = 0x80099254;
inline constexpr vaddr squat_brake = 0x80099258;
inline constexpr vaddr whirl_rise = 0x8009925C;
inline constexpr vaddr push_smoothing = 0x80099260;
inline constexpr vaddr pole_damping = 0x80099264;
inline constexpr vaddr pole_climb_rate = 0x80099268;
inline constexpr vaddr pole_anim_rate = 0x8009926C;
inline constexpr vaddr ladder_angle_units = 0x80099270;
inline constexpr vaddr ladder_climb_speed = 0x80099274;
inline constexpr vaddr drift_smoothing = 0x80099278;     // x, z
inline constexpr vaddr push_pull = 0x80099280;
inline constexpr vaddr turn_object_bank = 0x80099284;
inline constexpr vaddr push_speed = 0x80099288;
inline constexpr vaddr push_bank = 0x8009928C;
inline constexpr vaddr pull_slow = 0x80099290;
inline constexpr vaddr pull_fast = 0x80099294;
inline constexpr vaddr pushed_floor_scale = 0x80099298;
inline constexpr vaddr push_speed_37 = 0x8009929C;
inline constexpr vaddr raised_probe_top = 0x800992A0;
inline constexpr vaddr shortcut_water = 0x800992A4;
inline constexpr vaddr floor_query_arg = 0x800992A8;
inline constexpr vaddr shortcut_floor = 0x800992AC;
inline constexpr vaddr floor_query_arg_retry = 0x800992B0;
inline constexpr vaddr ride_bump_damping = 0x800992B4;
inline constexpr vaddr no_floor = 0x800992B8;
inline constexpr vaddr ladder_anim_rate = 0x800992BC;
inline constexpr vaddr bottomless_floor = 0x800992C0;
inline constexpr vaddr ledge_no_floor = 0x800992C4;
inline constexpr vaddr entry_no_water = 0x800992C8;
inline constexpr vaddr dive_entry_gravity = 0x800992CC;
inline constexpr vaddr entry_fall_factor = 0x800992D0;
inline constexpr vaddr big_fall_no_water = 0x800992D4;
inline constexpr vaddr motion_speed_weight = 0x800991DC;
inline constexpr vaddr motion_desired_weight = 0x800991E0;
inline constexpr vaddr arc_rate_offsets = 0x800991E4;    // slow, fast
inline constexpr vaddr walk_no_water = 0x800991EC;
inline constexpr vaddr gait_rate_offsets = 0x800991F0;   // wading, running, walking, slow walking
inline constexpr vaddr sneak_speed = 0x80099200;
} // namespace player_control_data

// The kind routine of kind word 1.
GAME_ROUTINE(player_control_update, 0x1504CB98, void(Out character));
// The desired heading is a u16, the lean target an s8.
GAME_ROUTINE(player_wobble_step, 0x1504BE2C, void(Out character, Ptr heading, Ptr speed, OutTo<uint8_t> lean));
GAME_ROUTINE(player_locomotion_update, 0x1504C0E8, void(Out character, uint32_t request, float speed));

} // namespace game
