#pragma once
// The player's movement outside the control routine's own stages: swimming
// and the air counter, the dive into water, the motion reset and the sink
// offset, and the slope slide with the body tilt every character shares.
#include "game/kit.h"

namespace game {

namespace swim_data {
inline constexpr vaddr no_water = 0x800991B4;            // float: water height meaning none
inline constexpr vaddr level_follow = 0x800991B8;        // how strongly a swimmer follows the water level
inline constexpr vaddr buoyancy_gain = 0x800991BC;
inline constexpr vaddr surface_pull = 0x800991C0;
inline constexpr vaddr floor_pitch_ease = 0x800991C4;
inline constexpr vaddr pitch_rate_max = 0x800991C8;      // per frame factor
inline constexpr vaddr pitch_rate_min = 0x800991CC;
inline constexpr vaddr ladder_no_water = 0x800991D0;
inline constexpr uint16_t gasp_long = 0x1A7, gasp_medium = 0x168, air_warning = 0x499;
} // namespace swim_data

namespace dive_data {
inline constexpr vaddr glide_factor = 0x8009933C;
inline constexpr vaddr dive_gravity = 0x80099340;
} // namespace dive_data

namespace slope_data {
inline constexpr vaddr frame_time_inverse = 0x800BE9A8;
inline constexpr vaddr tick_counter = 0x800CC250;
inline constexpr vaddr air_decay = 0x80099300;
inline constexpr vaddr tilt_scale = 0x800992D8;         // three floats: scale, blend, slope factor
inline constexpr vaddr tilt_scale_sliders = 0x800992E4; // the same three for types 40 and 119
inline constexpr vaddr flatness = 0x800992F0;
inline constexpr vaddr flat_decay = 0x800992F4;
inline constexpr vaddr steep_speed_factor = 0x800992F8;
inline constexpr vaddr base_slide_speed = 0x800992FC;
inline constexpr vaddr player_blend = 0x80099304;
inline constexpr vaddr ride_min_gradient = 0x80099308;
inline constexpr vaddr skid_end_speed = 0x8009930C;
inline constexpr vaddr drift_decay = 0x80099310;
inline constexpr vaddr side_scale = 0x80099314;         // input x first + second
inline constexpr vaddr forward_scale = 0x8009931C;
inline constexpr vaddr fixed_scale = 0x80099324;
inline constexpr vaddr ride_blend = 0x80099328;
inline constexpr vaddr water_lean_depth = 0x8009932C;
inline constexpr vaddr radians_per_degree = 0x80099330;
inline constexpr vaddr side_degrees = 0x80099334;
inline constexpr vaddr forward_degrees = 0x80099338;
inline constexpr vaddr slide_start_speeds = 0x800990C0;  // float per floor kind
inline constexpr vaddr slide_keep_speeds = 0x800990E0;
} // namespace slope_data

// -> the speed under water
GAME_ROUTINE(player_swim_update, 0x1504B0FC, float(Out character, float water_change));
GAME_ROUTINE(player_dive_step, 0x15052260, void(Out character));
GAME_ROUTINE(player_reset_motion, 0x15052408, void(Out character));
GAME_ROUTINE(char_sink_offset_ease, 0x1505250C, void(Out character, uint32_t not_read_a));

// The position before the frame's movement step.
GAME_ROUTINE(player_slope_slide_update, 0x15051558, void(Out character, float x0, float z0, uint16_t steer));
GAME_ROUTINE(char_ground_slope_update, 0x150511E8, void(Out character));
// -> the side angle
GAME_ROUTINE(char_slope_tilt_angles, 0x1505210C, float(Ptr character, float gx, float gz, OutTo<float> forward, float limit));

} // namespace game

namespace game {

namespace control_data {
inline constexpr vaddr pad_pressed = 0x800CC288;         // word: the current character's new presses
inline constexpr vaddr floor_sink_table = 0x80099140;    // 3 signed bytes per floor type: target, factor, limit
inline constexpr vaddr sink_factor = 0x800991D4;
inline constexpr vaddr logf_halving = 0x800990B0;        // added per halving of logf's argument
inline constexpr vaddr logf_doubling = 0x800990B4;       // subtracted per doubling
inline constexpr vaddr current_room = 0x800BE9F0;
} // namespace control_data

// Small routines of the player's control.
GAME_ROUTINE(player_timer_store, 0x1504C854, void(Ptr character));
GAME_ROUTINE(char_pending_flags_apply, 0x1504BB88, void(Out character));
GAME_ROUTINE(char_sink_target_update, 0x1504BA38, void(Out character));
GAME_ROUTINE(char_release_link, 0x1504BAF0, void(Ptr character));
GAME_ROUTINE(player_timers_tick, 0x1504BC38, void(Out character));
GAME_ROUTINE(char_lean_towards, 0x1504C9E4, void(Out character, int8_t target, uint8_t mode));
GAME_ROUTINE(char_ride_bob, 0x1504CA60, void(Out character));
// -> 999
GAME_ROUTINE(player_still_pose, 0x1504C078, uint32_t());
// -> the sneaking animation of the room
GAME_ROUTINE(player_sneak_anim_id, 0x1504C0B8, uint32_t());
// The natural logarithm, 0 for x <= 0
GAME_ROUTINE(logf, 0x1504A620, float(FloatReg x));

} // namespace game

namespace game {

GAME_ROUTINE(player_action_dispatch, 0x1506045C,
             void(Out character, uint32_t buttons, uint32_t presses, float launch_height, uint32_t forced));

} // namespace game

namespace game {

namespace jump_data {
inline constexpr vaddr surface_gravity = 0x80099634;
inline constexpr vaddr stroke_rates = 0x80099638;        // near the surface, deeper
inline constexpr vaddr idle_swim_rates = 0x80099640;     // deep, near the surface
inline constexpr vaddr swim_impulse_decay = 0x80099648;
inline constexpr vaddr ledge_climb_rate = 0x8009964C;
inline constexpr vaddr run_jump_rates = 0x80099650;      // plain, holding kind 33
inline constexpr vaddr material_factors = 0x80099658;    // materials 12 and 19
inline constexpr vaddr crouch_jump_rate = 0x80099660;
inline constexpr vaddr crouch_special_speed = 0x80099664;
inline constexpr vaddr crouch_special_gravity = 0x80099668;
inline constexpr vaddr climb_off_rate = 0x8009966C;
inline constexpr vaddr climb_off_gravity = 0x80099670;
inline constexpr vaddr climb_off_speed = 0x80099674;
inline constexpr vaddr no_water = 0x80099678;
inline constexpr vaddr hover_speed = 0x8009967C;
inline constexpr vaddr hover_rate_target = 0x80099680;
inline constexpr vaddr hover_rate_easing = 0x80099684;
inline constexpr vaddr release_gravity = 0x80099688;
inline constexpr vaddr hover_sound_block = 0x80099428;
} // namespace jump_data

GAME_ROUTINE(player_jump_control, 0x1505F298, void(Out character, Ptr pad));

} // namespace game
