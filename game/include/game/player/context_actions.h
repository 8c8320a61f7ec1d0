#pragma once
// The player's context actions: the state machine that starts, runs and ends
// the numbered context kinds (jumps, short actions, held weapons, carried
// things, conversations), the two services every kind shares, and the
// routine after it that runs one-frame action requests and the plain B move.
#include "game/kit.h"

namespace game {

namespace context_data {
inline constexpr vaddr room_start_frames = 0x800C3A58;    // byte: nonzero for two frames after a room start
inline constexpr vaddr weapon_pass_pending = 0x800CC2B0;  // byte: the frame runs the fire pass while set
inline constexpr vaddr story_flags = 0x800D2E68;          // byte: bit 2 blocks kind 66
inline constexpr vaddr frontend_option_word = 0x800E9D00;  // word: multiplayer B-move variants 0x400 / 0x800

// Constants of the game's read-only data, by role.
inline constexpr vaddr kind3_end_speed = 0x80099988;
inline constexpr vaddr kind3_leave_speed = 0x8009998C;
inline constexpr vaddr kind3_enter_speed = 0x80099990;
inline constexpr vaddr jump_fall_start = 0x80099994;
inline constexpr vaddr jump_anim_speed = 0x80099998;
inline constexpr vaddr spot_anim_speed = 0x8009999C;
inline constexpr vaddr turn_anim_speed = 0x800999D4;
inline constexpr vaddr steered_anim_speed = 0x800999D8;
inline constexpr vaddr entity_angle_units = 0x800999FC;   // degrees to 16-bit yaw units
inline constexpr vaddr request_anim_speed = 0x800997D0;   // request 2
inline constexpr vaddr pull_centre_x = 0x800997D4;        // request 11
inline constexpr vaddr pull_strength = 0x800997D8;
inline constexpr vaddr ride_b_speed = 0x800997DC;
inline constexpr vaddr wobble_b_speed = 0x800997E0;
inline constexpr vaddr plain_b_speed = 0x800997E4;

// Held weapons and carried things.
inline constexpr vaddr tool_rows = 0x800996A0;            // 4 rows of 4 u16: draw, hold, use, put away
inline constexpr vaddr kind9_sound_block = 0x800996C0;
inline constexpr vaddr kind56_sound_block = 0x800996C8;
inline constexpr vaddr drive_sound_block = 0x800996D0;
inline constexpr vaddr kind9_away_speed = 0x800999A0;
inline constexpr vaddr kind9_special_limit = 0x800999A4;  // time scale below which the special mode counts
inline constexpr vaddr kind9_run_base = 0x800999A8;
inline constexpr vaddr kind9_turn_speed = 0x800999AC;
inline constexpr vaddr kind9_idle_speed = 0x800999B0;
inline constexpr vaddr kind9_draw_speed = 0x800999B4;
inline constexpr vaddr kind56_run_base = 0x800999B8;
inline constexpr vaddr kind56_away_speed = 0x800999BC;
inline constexpr vaddr kind56_draw_speed = 0x800999C0;
inline constexpr vaddr kind57_away_speed = 0x800999C4;
inline constexpr vaddr kind57_draw_speed = 0x800999C8;
inline constexpr vaddr kind55_away_speed = 0x800999CC;
inline constexpr vaddr kind55_draw_speed = 0x800999D0;
inline constexpr vaddr kind21_walk_base = 0x800999DC;
inline constexpr vaddr kind21_run_base = 0x800999E0;
inline constexpr vaddr kind33_swing_speed = 0x800999E4;
inline constexpr vaddr kind33_away_speed = 0x800999E8;
inline constexpr vaddr kind33_draw_speed = 0x800999EC;
inline constexpr vaddr kind34_speed = 0x800999F0;
inline constexpr vaddr kind34_swing_speed = 0x800999F4;
inline constexpr vaddr kind59_run_base = 0x800999F8;
inline constexpr vaddr throw_pitch_units = 0x80099A00;    // degrees to 16-bit angle units
inline constexpr vaddr idle_expressions = 0x80086100;     // two 4-byte entries; byte 3 the expression
inline constexpr vaddr spawn_routines = 0x80086110;       // 15 routine addresses
inline constexpr uint32_t spawn_kinds = 15;
inline constexpr vaddr spawn_origin = 0x800D1560;         // 3 floats
inline constexpr vaddr spawn_ref_pos = 0x800D1570;        // 3 floats
inline constexpr vaddr projectile_last_pos = 0x800CC254;  // 3 floats
inline constexpr vaddr projectile_hit_result = 0x800CC260; // word: bit n hit slot n
// Values of the spawned effects.
inline constexpr vaddr spray_burst_values = 0x80099A10;   // 6 floats for +0x14, +0x20, +0x24, +0x3C, +0x40, +0x44
inline constexpr vaddr light_flash_fade = 0x80099A28;
// The projectile launch: degrees to radians, atan units to degrees (pitch,
// yaw), degrees to 16-bit angle units.
inline constexpr vaddr launch_deg_to_rad = 0x80099790;
inline constexpr vaddr launch_pitch_units = 0x80099794;
inline constexpr vaddr launch_yaw_units = 0x80099798;
inline constexpr vaddr launch_angle_units = 0x8009979C;
} // namespace context_data

// -> the animation started, 999, 0 or 1000
GAME_ROUTINE(func_15065A5C, 0x15065A5C,
             uint32_t(Out character, uint16_t held, uint32_t pressed, float height, uint32_t forced_end, uint32_t kind,
                      uint32_t hit, uint32_t cooldown_expired, uint32_t no_animation));
// -> the animation or 999
GAME_ROUTINE(context_try_start, 0x15063E84,
             uint32_t(Out character, uint16_t animation, uint32_t flags, uint8_t kind, uint32_t buttons));
// -> the animation or 999
GAME_ROUTINE(context_combo_pick, 0x150641D8, uint32_t(Out character, uint16_t first, uint16_t second, uint16_t third));
GAME_ROUTINE(func_150642AC, 0x150642AC,
             void(Out character, uint32_t pressed, float height, uint32_t no_animation, uint32_t machine_result));

// Equipping and putting away the held guns at once (room starts, scripts).
GAME_ROUTINE(player_equip_kind9, 0x15063404, void(Out character));
GAME_ROUTINE(player_unequip, 0x150634E4, void(Out character));
GAME_ROUTINE(player_equip_kind59, 0x15063570, void(Out character));

// Carried things -> the first record in slots 0..24 of that type carried by
// the character, or 0
GAME_ROUTINE(char_find_carried_of_type, 0x15063C60, PtrOrNull(Ptr carrier, uint8_t type));
// Drops the held item where its hand is
GAME_ROUTINE(player_drop_held_item, 0x15063B64, void(Ptr character));
// Runs the spawn routine of kind 0..14
GAME_ROUTINE(spawn_kind_at, 0x1506AC8C, void(Ptr object, uint32_t kind, PtrOrNull block));
// The kinds' spawn routines; spawn_kind_at has set
// the spawn origin and reference point.
GAME_ROUTINE(spawn_spray_burst, 0x1506A5F0, void(Ptr object));
GAME_ROUTINE(spawn_joint_effect, 0x1506A6FC, void(Ptr object));
GAME_ROUTINE(spawn_burst_effect_b, 0x1506A724, void(Ptr object));
GAME_ROUTINE(spawn_burst_effect, 0x1506A760, void(Ptr object));
GAME_ROUTINE(spawn_shot_impact, 0x1506A79C, void(Ptr object));
GAME_ROUTINE(spawn_lit_light_pair, 0x1506A83C, void(Ptr object));
GAME_ROUTINE(spawn_light_flash, 0x1506A864, void(Ptr object));
GAME_ROUTINE(spawn_shot_impact_b, 0x1506A968, void(Ptr object));
GAME_ROUTINE(spawn_spray_and_lit, 0x1506AA08, void(Ptr object));
GAME_ROUTINE(spawn_handler_object, 0x1506AA48, void(Ptr object, PtrOrNull block));
GAME_ROUTINE(spawn_hit_effects_on_mask, 0x1506AAE0, void());
GAME_ROUTINE(spawn_ground_flash_a, 0x1506AB7C, void(Ptr object, PtrOrNull block));
GAME_ROUTINE(spawn_ground_flash_b, 0x1506ABC4, void(Ptr object, PtrOrNull block));
GAME_ROUTINE(spawn_lit_object_effect, 0x1506AC0C, void(Ptr object));
GAME_ROUTINE(spawn_debris_effect, 0x1506AC58, void(Ptr object));

// The weapon fire pass: every character's pending weapon flags become rays,
// shots and recoil.
GAME_ROUTINE(func_150636F0, 0x150636F0, void());
// -> the character the aim ray hit, or 0
GAME_ROUTINE(player_aim_ray, 0x15063628, PtrOrNull(Ptr character, float radius));
// -> the character its aim ray hit, or 0; marks a hit player
GAME_ROUTINE(player_target_state, 0x150636A4, PtrOrNull(Ptr character));
// Launches along the aim
GAME_ROUTINE(player_launch_projectile, 0x15063FA0, void(Ptr character, uint32_t kind));

// Aim steering -> 1 when it steered
GAME_ROUTINE(player_aim_steer, 0x15063A38, uint32_t(Out character, uint32_t held, uint32_t mask));
// -> the turn towards the lock-on target, within ±16000
GAME_ROUTINE(player_aim_turn_to_target, 0x150639BC, int16_t(Ptr character));
// -> the yaw towards the character in its target slot
GAME_ROUTINE(char_yaw_to_target, 0x15063390, int16_t(Ptr character));

// The movement animation of a rider, a held kind or a special mode -> the
// animation, 999 or 0
GAME_ROUTINE(player_move_anim_select, 0x15064B94,
             uint32_t(Out character, float speed, float test, uint32_t override_anim, float idle_rate));
// The carried player's animation in step with the carrier
GAME_ROUTINE(player_rider_anim, 0x15064A14, void(Out character));
// The destination slot takes the source slot's frame
GAME_ROUTINE(char_anim_frame_copy, 0x150649A0, void(uint32_t from, uint32_t to));

} // namespace game
