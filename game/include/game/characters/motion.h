#pragma once
// How characters move: the physics step (horizontal motion, gravity,
// buoyancy), contact between characters, zone circles and water currents,
// the move step of scripted characters and its services (heading turns,
// turning moves, move animations, following an owner, latching onto a
// player), ground contact and landing, the player's landing, the action
// hold step, and the identity swap and contact reactions of player slots.
#include "game/kit.h"

namespace game {

namespace motion_data {
inline constexpr vaddr frame_ticks8 = 0x800BE9A0;      // byte: ticks of this frame
inline constexpr vaddr update_count = 0x800D1548;      // word: frame passes so far
inline constexpr vaddr touch_mask = 0x800CC268;        // word: slots touched this step
inline constexpr vaddr touch_pusher_slot = 0x800CC26C; // byte
inline constexpr vaddr touch_stand_slot = 0x800CC26D;  // byte: slot + 100
inline constexpr vaddr floor_normal = 0x800CC210;      // 3 floats written by plane_from_points
inline constexpr vaddr multiplayer_active = 0x800BE616;
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr scene_cast_lock = 0x800C3638;
inline constexpr vaddr sound_word = 0x800D1580;
inline constexpr vaddr level_info = 0x800B0DF0;         // word: level info header; +0x13 puff divisor
inline constexpr vaddr special_probe = 0x800CBDD3;     // byte: 1 while types 0x1B and 0x7E probe walls
inline constexpr vaddr room_change_snap = 0x800BE9B4;  // byte
inline constexpr vaddr music_positions = 0x800418B0;   // 64 bytes per track
inline constexpr vaddr music_track = 0x800419A0;       // byte
inline constexpr vaddr zone_sets = 0x800D18B0;         // word: the room's zone set table
inline constexpr vaddr turn_move_table = 0x80099A3C;   // 10-byte records

// Constants of the game's read-only data.
inline constexpr vaddr zone_best_start = 0x80099438;
inline constexpr vaddr zone_epsilon = 0x8009943C;
inline constexpr vaddr link_settled_fraction = 0x80099448;
inline constexpr vaddr link_lean_fraction = 0x8009944C;
inline constexpr vaddr wait_end_height = 0x80099450;
inline constexpr vaddr sight_reach_default = 0x80099454;
inline constexpr vaddr chase_give_up = 0x80099458;
inline constexpr vaddr attack_reach_default = 0x8009945C;
inline constexpr vaddr long_sight_reach = 0x80099460;
inline constexpr vaddr spot_limit = 0x80099464;
inline constexpr vaddr move_rate_scale = 0x80099468;
inline constexpr vaddr move_rate_offset = 0x8009946C;
inline constexpr vaddr move_rate_extra = 0x80099470;
inline constexpr vaddr turning_rate_scale = 0x80099474;
inline constexpr vaddr hold_brake_scale = 0x80099478;
inline constexpr vaddr fall_start_unset = 0x8009947C;
inline constexpr vaddr hold_water_damping = 0x80099480;
inline constexpr vaddr action_end_height = 0x80099484;
inline constexpr vaddr no_water = 0x80099488;
inline constexpr vaddr bounce_class21 = 0x80099490;
inline constexpr vaddr bounce_class26 = 0x80099494;
inline constexpr vaddr bounce_other = 0x80099498;
inline constexpr vaddr bounce_class4 = 0x8009949C;
inline constexpr vaddr buoyancy_scale = 0x800994A8;
inline constexpr vaddr float_close = 0x800994A4;
inline constexpr vaddr type10_floor = 0x800994AC;
inline constexpr vaddr move_run_height = 0x800994B0;
inline constexpr vaddr push_decay_alt = 0x800994B4;
inline constexpr vaddr gravity_substep = 0x800994DC;
inline constexpr vaddr gravity_height_first = 0x800994E0;
inline constexpr vaddr gravity_height_rest = 0x800994E4;
inline constexpr vaddr swim_deep_speed = 0x800994E8;
inline constexpr vaddr swim_deep_damping = 0x800994EC;
inline constexpr vaddr swim_deep_gravity = 0x800994F0;
inline constexpr vaddr swim_surface_gravity = 0x800994F4;
inline constexpr vaddr hard_landing_rate = 0x800994F8;
inline constexpr vaddr lethal_fall_start = 0x800994FC;
inline constexpr vaddr slide_landing_speed = 0x80099500;
inline constexpr vaddr hover_height = 0x80099504;
inline constexpr vaddr bounce_damping = 0x80099508;
inline constexpr vaddr landing_bounce = 0x8009950C;
inline constexpr vaddr hold_bounce = 0x80099510;
inline constexpr vaddr hold_landing_brake = 0x80099514;
inline constexpr vaddr armed_notice_reach = 0x80099530;
inline constexpr vaddr current_blend_rate = 0x8009968C;
} // namespace motion_data

// Physics step.
GAME_ROUTINE(char_step, 0x15059140, void(Out character));
GAME_ROUTINE(char_ground_align, 0x15059C84, void(Out character));
GAME_ROUTINE(char_apply_gravity, 0x1505A770, void(Out character));
GAME_ROUTINE(char_float_step, 0x15058F24, void(Out character, float buoyancy));
GAME_ROUTINE(move_towards_xz, 0x1505A250, void(FloatReg x, FloatReg z, float speed, Out px, Out pz));
GAME_ROUTINE(char_clamp_motion, 0x15058EA4, void(Out character, float high, float gravity_above, float low, float gravity_below, float highest, float lowest));
// -> f0
GAME_ROUTINE(char_distance_xz, 0x1505A6F8, float(Ptr a, Ptr b));

// Contact, zones and currents.
GAME_ROUTINE(char_collide_chars, 0x1505D6F0, void(Out character, uint32_t slot));
GAME_ROUTINE(char_zone_bounds, 0x15055E50, void(Out character, uint8_t zone));
GAME_ROUTINE(char_zone_checks, 0x15059444, void(Out character));
GAME_ROUTINE(char_follow_current, 0x150611E8, void(Out character, uint32_t placement));
GAME_ROUTINE(char_push_apart, 0x1505D408, void(Out a, Ptr b, float dx, float dy, float dz, float distance_squared, float radius_sum, uint32_t slot));
GAME_ROUTINE(char_ellipsoid_contact, 0x1505D5D0, void(Out a, Ptr b, float x, float y, float z, float ratio, float radius, uint32_t slot, float b_radius, float b_height, float b_height_offset, float b_across, float b_along));
// -> f0 first
GAME_ROUTINE(offset_rotate_deg, 0x1505D34C, float(FloatReg degrees, FloatReg a, float b, float scale, OutTo<float> second));
GAME_ROUTINE(char_swap_identity, 0x15062800, void(Out a, Out b));
GAME_ROUTINE(players_contact_react, 0x15063168, void(Ptr character));

// Moves and their services.
GAME_ROUTINE(char_run_move, 0x15056B08, void(Out character));
// -> 1 when the slot's character is inside its home circle
GAME_ROUTINE(char_zone_contains, 0x1505693C, uint32_t(Ptr character, int32_t slot));
// -> the difference before the turn, byte angle
GAME_ROUTINE(char_turn_to_move_target, 0x15059B54, uint32_t(Out character, uint16_t step));
GAME_ROUTINE(char_start_move, 0x15056A00, void(Out character, uint8_t turn, uint8_t table_index));
GAME_ROUTINE(char_move_anim_start, 0x1505841C, void(Out character, float rate));
GAME_ROUTINE(char_follow_owner, 0x150562FC, void(Out character));
GAME_ROUTINE(char_try_link_player, 0x150597FC, void(Out character));

// Ground contact and landing.
GAME_ROUTINE(char_ground_probe, 0x15058898, void(Out character, float previous_height));
GAME_ROUTINE(char_landing, 0x1505B5F8, void(Out character, float floor_height));
GAME_ROUTINE(char_hold_step, 0x150585F0, void(Out character));
GAME_ROUTINE(player_landing, 0x1505A9AC, void(Out character, float floor_height));

} // namespace game
