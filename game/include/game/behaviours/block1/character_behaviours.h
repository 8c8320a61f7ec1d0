#pragma once
// Per-type character behaviours the character types' kind tables reach with
// the character's record: hovering, the whirlpool pull, the linked
// follower, the carried timer and the falling charge with their gauge, the
// roller, the floater and the carrier, and the grabber.
#include "game/characters/placements.h"
#include "game/kit.h"

namespace game {

namespace block1_chars_data {
// Room placements and paths.
inline constexpr vaddr room_placements = 0x800D20FC;  // word: 48-byte records, s16 height at +0x08
inline constexpr vaddr room_paths = 0x800D2104;       // word: a path address per placement index
inline constexpr uint32_t placement_height = 0x08;
inline constexpr uint32_t waypoint_height = 0x0A;     // + 8 x waypoint
// Whirlpool tuning, game data.
inline constexpr vaddr vortex_outer_reach = 0x8009F8A0;
inline constexpr vaddr vortex_depth_reach = 0x8009F8A4;
inline constexpr vaddr vortex_depth_slope = 0x8009F8A8;
inline constexpr vaddr vortex_strength_base = 0x8009F8AC;
inline constexpr vaddr vortex_sink_threshold = 0x8009F8B0;
inline constexpr vaddr vortex_sink_rate = 0x8009F8B4;
inline constexpr vaddr vortex_push_rate = 0x8009F8B8;
inline constexpr vaddr vortex_time_factor = 0x800D1550;
// Floater and carrier constants, game data.
inline constexpr vaddr float_gravity_below = 0x8009F8BC;
inline constexpr vaddr float_bank_blend = 0x8009F8C0;
inline constexpr vaddr carrier_ride_gravity = 0x8009F8C4;
inline constexpr vaddr carrier_swing_rate = 0x8009F8C8;
// The follower's pitch easing and puff sprite.
inline constexpr vaddr follower_pitch_blend = 0x8009F8CC;
inline constexpr vaddr follower_puff_sprite = 0x8008CAE0;
// The charge's spin decay and the roller's constants, game data.
inline constexpr vaddr charge_spin_decay = 0x800A0334;
inline constexpr vaddr roller_speed_limit_37 = 0x800A0320;
inline constexpr vaddr roller_air_decay = 0x800A0324;
inline constexpr vaddr roller_sound_start = 0x800A0328;
inline constexpr vaddr roller_sound_scale = 0x800A032C;
inline constexpr vaddr roller_sound_floor = 0x800A0330;
// The grabber's aim-yaw factor, game data.
inline constexpr vaddr grabber_yaw_scale = 0x8009FFF0;
// Globals.
inline constexpr vaddr tick_counter = 0x800CC250;
inline constexpr vaddr frame_steps = 0x800BE9A0;      // byte
inline constexpr vaddr frame_ticks = 0x800BE9E4;
inline constexpr vaddr frame_time_inverse = 0x800BE9A8;
inline constexpr vaddr multiplayer_room = 0x800BE616; // byte
inline constexpr vaddr cutscene_flag = 0x800C35EA;    // byte
inline constexpr vaddr current_command_word = 0x800D1580;
inline constexpr vaddr touch_mask = 0x800CC268;       // word: bit per slot
inline constexpr vaddr death_hide_views = 0x800D18A0; // u16: the seized players' bits, cleared by game_frame_sync
} // namespace block1_chars_data

GAME_ROUTINE(hover_char_behaviour, 0x150B1484, void(Out character));
GAME_ROUTINE(vortex_pull_behaviour, 0x150B10F0, void(Out character));
GAME_ROUTINE(linked_follower_behaviour, 0x150B19E0, void(Out character));
GAME_ROUTINE(linked_timer_char_behaviour, 0x150C3230, void(Out character));
GAME_ROUTINE(falling_charge_behaviour, 0x150C3994, void(Out character));
GAME_ROUTINE(launch_ring_points, 0x150C1660, void(FloatReg x, FloatReg y, float z, uint8_t tag));
// -> list + 8
GAME_ROUTINE(char_timer_gauge_scroll, 0x150C3160, Ptr(Out list, Out character));
GAME_ROUTINE(rolling_char_behaviour, 0x150C3574, void(Out character));
GAME_ROUTINE(char_float_behaviour, 0x150B12FC, void(Out character));
GAME_ROUTINE(char_carrier_behaviour, 0x150B17DC, void(Out carrier));
GAME_ROUTINE(grabber_behaviour_update, 0x150BDB70, void(Out character));

} // namespace game
