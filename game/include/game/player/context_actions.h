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
} // namespace context_data

namespace context_at {
inline constexpr vaddr func_15065A5C = 0x15065A5C;
inline constexpr vaddr context_try_start = 0x15063E84;
inline constexpr vaddr context_combo_pick = 0x150641D8;
inline constexpr vaddr func_150642AC = 0x150642AC;
// Routines of other subsystems the kinds call.
inline constexpr vaddr char_yaw_to_target = 0x15063390;
inline constexpr vaddr player_aim_turn_to_target = 0x150639BC;
inline constexpr vaddr player_aim_steer = 0x15063A38;
inline constexpr vaddr char_find_target = 0x1505DADC;
inline constexpr vaddr char_set_base_expression = 0x1507EB4C;
inline constexpr vaddr char_lookup = 0x15083E90;
inline constexpr vaddr char_find_attachment = 0x1503195C;
inline constexpr vaddr char_find_by_type = 0x1505F0AC;
inline constexpr vaddr char_attach = 0x15083568;
inline constexpr vaddr angle_delta_deg = 0x15048A70;
inline constexpr vaddr func_150DBD70 = 0x150DBD70;  // creates the lit model object of an action kind
inline constexpr vaddr kind3_start_effects = 0x150D8B88;
inline constexpr vaddr current_char_listener_override = 0x15074664;
inline constexpr vaddr yaw16_from_delta = 0x1505A630;
inline constexpr vaddr vec_from_yaw16_pitch = 0x1505A184;
inline constexpr vaddr move_towards_xz = 0x1505A250;
} // namespace context_at

// (character, held buttons, pressed buttons, height bits, sp: forced end,
// kind, hit, cooldown expired, no animation) -> animation, 999, 0 or 1000
RECOMP_FUNC void func_15065A5C(uint8_t* rdram, recomp_context* ctx);
// (character, animation, flags, kind, sp+0x10 buttons) -> animation or 999
RECOMP_FUNC void context_try_start(uint8_t* rdram, recomp_context* ctx);
// (character, first, second, third) -> animation or 999
RECOMP_FUNC void context_combo_pick(uint8_t* rdram, recomp_context* ctx);
// (character, pressed buttons, height bits, no animation, sp+0x10 machine result)
RECOMP_FUNC void func_150642AC(uint8_t* rdram, recomp_context* ctx);

// Aim steering: (character, held buttons, mask) -> 1 when it steered
RECOMP_FUNC void player_aim_steer(uint8_t* rdram, recomp_context* ctx);
// (character) -> the turn towards the lock-on target, within ±16000
RECOMP_FUNC void player_aim_turn_to_target(uint8_t* rdram, recomp_context* ctx);
// (character) -> the yaw towards the character in its target slot
RECOMP_FUNC void char_yaw_to_target(uint8_t* rdram, recomp_context* ctx);

// The movement animation of a rider, a held kind or a special mode:
// (character, ground speed bits, speed test bits, override animation,
// sp+0x10 idle rate) -> the animation, 999 or 0
RECOMP_FUNC void player_move_anim_select(uint8_t* rdram, recomp_context* ctx);
// (carried player's character): its animation in step with the carrier
RECOMP_FUNC void player_rider_anim(uint8_t* rdram, recomp_context* ctx);
// (source slot, destination slot): the destination takes the source's frame
RECOMP_FUNC void char_anim_frame_copy(uint8_t* rdram, recomp_context* ctx);

} // namespace game
