/*
 * Describes the layout of a camera record held in emulated memory and finds the record for a given
 * view. One macro list states every described field's name, byte offset, element type and element
 * count, and it is expanded twice, first through GAME_RECORD_FIELD and then into the table fields,
 * so both come from the same rows. No host struct is laid over the memory; the offsets alone
 * decide where a value lies. Code that works on a camera first calls camera_of_view for the
 * record's address and then applies a field's offset to it. That address is computed from a word
 * in memory on each call, so nothing is cached here.
 */
#pragma once
// The camera records: one 2,464-byte CameraRecord per player view, in an
// array reached through the word camera_records; record i belongs to view i.
// Angles are degrees unless named radians, positions world units.
#include "game/gfx/viewports.h"
#include "game/record_view.h"

namespace game {

// Each row is X(name, byte offset, element type, element count), and the offset is absolute within
// the record. Changing a type or count therefore moves no later field, and the new extent has to
// be checked by hand against the next row. For example, tether_anchor starts at 0x27C and holds
// three floats, 12 bytes, so it ends at 0x288, just where tether_anchor_source begins; a fourth
// element would overlap it.
#define GAME_CAMERA_RECORD_FIELDS(X)                                                               \
    X(mode, 0x000, int16_t, 1)            /* lowest set bit of mode_flags */                      \
    X(saved_mode, 0x002, int16_t, 21)     /* save slots 0..20 */                                  \
    X(mode_flags, 0x02C, uint32_t, 1)                                                             \
    X(saved_mode_flags, 0x030, uint32_t, 21)                                                      \
    X(behaviour_flags, 0x084, uint32_t, 1)                                                        \
    X(saved_behaviour_flags, 0x088, uint32_t, 21)                                                 \
    X(target_kind, 0x0DC, uint32_t, 1)                                                            \
    X(saved_target_kind, 0x0E0, uint32_t, 21)                                                     \
    X(view_profile, 0x134, int32_t, 1)    /* 20-byte records at 0x800894F0 */                     \
    X(saved_view_profile, 0x138, int32_t, 21)                                                     \
    X(height_offset, 0x18C, float, 1)                                                             \
    X(height_offset_target, 0x190, float, 1)                                                      \
    X(side_offset, 0x194, float, 1)                                                               \
    X(side_offset_target, 0x198, float, 1)                                                        \
    X(view_angle_a, 0x19C, float, 1)      /* field-of-view offsets on the viewport's bases */     \
    X(view_angle_b, 0x1A0, float, 1)                                                              \
    X(view_angle_a_target, 0x1A4, float, 1)                                                       \
    X(view_angle_b_target, 0x1A8, float, 1)                                                       \
    X(distance_preset, 0x1B4, int16_t, 1)                                                         \
    X(saved_distance_preset, 0x1B6, int16_t, 21)                                                  \
    X(allowed_presets, 0x1E0, int16_t, 1)                                                         \
    X(saved_allowed_presets, 0x1E2, int16_t, 21)                                                  \
    X(save_slot_used, 0x20C, int16_t, 21)                                                         \
    X(reset_count, 0x23C, uint8_t, 1)     /* nonzero: placed anew, no smoothing */                \
    X(camera_index, 0x23D, uint8_t, 1)    /* the player view index */                             \
    X(aim_kind, 0x23E, uint8_t, 1)        /* the player's weapon kind */                          \
    X(placement_flags, 0x240, uint32_t, 1)                                                        \
    X(second_char_index, 0x244, int16_t, 1)                                                       \
    X(second_char, 0x248, uint32_t, 1)                                                            \
    X(distance_factor_a, 0x24C, float, 1)                                                         \
    X(distance_factor_b, 0x250, float, 1)                                                         \
    X(distance_velocity, 0x258, float, 1)                                                         \
    X(eye_height_velocity, 0x25C, float, 1)                                                       \
    X(roll_velocity, 0x264, float, 1)                                                             \
    X(collision_ease, 0x26C, float, 1)                                                            \
    X(fixed_point_index, 0x272, int16_t, 1)                                                       \
    X(fixed_point_p3, 0x274, int16_t, 1)  /* p3 of the last fixed-point shot */                   \
    X(tether_length, 0x278, float, 1)                                                             \
    X(tether_anchor, 0x27C, float, 3)                                                             \
    X(tether_anchor_source, 0x288, float, 3)                                                      \
    X(target_moving, 0x298, int16_t, 1)                                                           \
    X(wobble_phase, 0x29C, float, 1)                                                              \
    X(lookat_height_velocity, 0x2A0, float, 1)                                                    \
    X(target_point, 0x2A4, float, 3)                                                              \
    X(target_prev_pos, 0x2B0, float, 3)   /* followed character at the end of the last frame */   \
    X(lookat, 0x2BC, float, 3)                                                                    \
    X(lookat_prev, 0x2C8, float, 3)                                                               \
    X(saved_lookat, 0x2E0, float, 3)                                                              \
    X(saved_eye, 0x2EC, float, 3)                                                                 \
    X(eye, 0x2F8, float, 3)                                                                       \
    X(eye_prev, 0x304, float, 3)                                                                  \
    X(eye_height, 0x344, float, 1)        /* above the reference height */                        \
    X(height_setting, 0x348, float, 1)                                                            \
    X(default_height_setting, 0x34C, float, 1)                                                    \
    X(reference_height, 0x354, float, 1)                                                          \
    X(base_height_prev, 0x358, float, 1)                                                          \
    X(base_height, 0x35C, float, 1)                                                               \
    X(surface_height, 0x360, float, 1)                                                            \
    X(surface_override, 0x364, float, 1)                                                          \
    X(pad_player, 0x368, int16_t, 1)                                                              \
    X(pressed_buttons, 0x36A, uint16_t, 1)                                                        \
    X(pad, 0x36C, uint32_t, 1)            /* the player's controller pad record */                \
    X(distance, 0x370, float, 1)                                                                  \
    X(follow_distance, 0x374, float, 1)                                                           \
    X(yaw, 0x37C, float, 1)                                                                       \
    X(view_yaw, 0x380, float, 1)                                                                  \
    X(swing_yaw, 0x384, float, 1)                                                                 \
    X(pitch, 0x388, float, 1)                                                                     \
    X(pitch_offset, 0x38C, float, 1)                                                              \
    X(behind_yaw_offset, 0x390, float, 1)                                                         \
    X(frozen_yaw, 0x394, float, 1)                                                                \
    X(pitch_radians, 0x398, float, 1)                                                             \
    X(yaw_radians, 0x39C, float, 1)                                                               \
    X(view_yaw_radians, 0x3A0, float, 1)                                                          \
    X(restore_yaw, 0x3A4, float, 1)       /* -1 none */                                           \
    X(auto_pitch_offset, 0x3A8, float, 1)                                                         \
    X(distance_gain, 0x3B4, float, 1)                                                             \
    X(distance_rate, 0x3B8, float, 1)                                                             \
    X(eye_velocity, 0x3C0, float, 3)                                                              \
    X(followed_index, 0x3CC, int16_t, 1)                                                          \
    X(followed, 0x3D0, uint32_t, 1)       /* CharacterRecord */                                   \
    X(followed_state, 0x3D4, uint32_t, 1) /* its PlayerState; 0 none */                           \
    X(orbit_angle, 0x3DC, float, 1)                                                               \
    X(probe_missed, 0x3E8, uint8_t, 1)                                                            \
    X(occlusion_yaw, 0x3EC, float, 1)                                                             \
    X(occlusion_hold, 0x3F0, int16_t, 1)                                                          \
    X(held_distance, 0x3F4, float, 1)     /* -1 none */                                           \
    X(held_height, 0x3F8, float, 1)       /* -1 none */                                           \
    X(occlusion_eye_velocity, 0x3FC, float, 3)                                                    \
    X(swing_progress, 0x5CC, float, 1)                                                            \
    X(view_pitch_offset, 0x5D0, float, 1)                                                         \
    X(poi_yaw_offset, 0x5DC, float, 1)                                                            \
    X(auto_yaw_offset, 0x5E8, float, 1)                                                           \
    X(roll, 0x5EC, float, 1)                                                                      \
    X(condition_flags, 0x5F0, uint32_t, 1)                                                        \
    X(occlusion_idle, 0x5F8, int16_t, 1)                                                          \
    X(depth_row_countdown, 0x5FC, int16_t, 1)                                                     \
    X(snap_countdown, 0x5FE, int16_t, 1)                                                          \
    X(probe_shortened, 0x600, uint8_t, 1)                                                         \
    X(shortened_distance, 0x604, float, 1)                                                        \
    X(scan_width, 0x60C, float, 1)                                                                \
    X(scan_width_b, 0x610, float, 1)                                                              \
    X(poi, 0x614, uint32_t, 1)                                                                    \
    X(poi_point, 0x618, float, 3)                                                                 \
    X(look_shot_word, 0x628, uint32_t, 1) /* cleared by look-at shots */                          \
    X(look_shot_value, 0x62C, float, 1)                                                           \
    X(poi_velocity, 0x630, float, 1)                                                              \
    X(floor_probe_cells, 0x640, uint32_t, 3)                                                      \
    X(auto_pitch_velocity, 0x65C, float, 1)                                                       \
    X(auto_yaw_velocity, 0x660, float, 1)                                                         \
    X(view_dir, 0x664, float, 3)                                                                  \
    X(follow_fraction, 0x670, float, 1)                                                           \
    X(follow_fraction_target, 0x674, float, 1)                                                    \
    X(follow_fraction_velocity, 0x678, float, 1)                                                  \
    X(turn_lock, 0x698, uint32_t, 1)                                                              \
    X(turn_input, 0x6B0, int32_t, 1)      /* -1 C-left, +1 C-right */                             \
    X(orbit_held, 0x6C0, int32_t, 1)                                                              \
    X(orbit_speed, 0x6C4, float, 1)                                                               \
    X(shot_active, 0x6C8, uint32_t, 1)                                                            \
    X(shot_pending, 0x6CC, int16_t, 1)                                                            \
    X(shot_id, 0x6CE, int16_t, 1)                                                                 \
    X(shot_kind, 0x6D0, int16_t, 1)                                                               \
    X(shot_blocked, 0x6D2, int16_t, 1)    /* the player's state refused the shot */               \
    X(shot_blending, 0x6D4, int16_t, 1)   /* target blend of a kind-1 shot running */             \
    X(shot_blend, 0x6DC, float, 1)        /* target blend factor 0..1 */                          \
    X(shot_push_out, 0x6E0, float, 1)     /* push-out factor of distance shots */                 \
    X(blended_target_x, 0x6E4, float, 1)                                                          \
    X(blended_target_z, 0x6EC, float, 1)                                                          \
    X(height_min, 0x6F0, float, 1)        /* a height-limit shot's eye range; 0 none */           \
    X(height_max, 0x6F4, float, 1)                                                                \
    X(distance_cap, 0x6F8, float, 1)      /* 0 none */                                            \
    X(entity_kind, 0x6FC, uint32_t, 1)                                                            \
    X(queued_entity, 0x700, int16_t, 1)                                                           \
    X(shot_p3, 0x704, uint32_t, 1)        /* tether: low 4 bits keep the eye's height */          \
    X(shot_point, 0x70C, int16_t, 3)      /* the entity's point */                                \
    X(shot_half_length, 0x712, int16_t, 1) /* straight rail */                                    \
    X(shot_p1, 0x718, uint32_t, 1)                                                                \
    X(shot_p2, 0x71C, uint32_t, 1)                                                                \
    X(shot_factors, 0x720, float, 4)      /* straight rail direction factors */                   \
    X(shot_height, 0x730, int16_t, 1)     /* 0 none */                                            \
    X(pending_entity_word, 0x734, uint32_t, 1)                                                    \
    X(pending_entity_repeat, 0x738, uint32_t, 1)                                                  \
    X(aim_look_state, 0x73C, int16_t, 1)  /* 0 none, 1 entering, 2 aiming, 3 leaving */           \
    X(aim_point, 0x740, float, 3)                                                                 \
    X(aim_side_x, 0x74C, float, 1)                                                                \
    X(aim_side_z, 0x754, float, 1)                                                                \
    X(aim_yaw_velocity, 0x758, float, 1)                                                          \
    X(aim_pitch_velocity, 0x75C, float, 1)                                                        \
    X(aim_entry_yaw, 0x760, float, 1)                                                             \
    X(aim_entry_distance, 0x764, float, 1)                                                        \
    X(aim_entry_height, 0x768, float, 1)                                                          \
    X(aim_entry_profile, 0x76C, float, 1) /* view_profile at entry */                             \
    X(aim_entry_reference, 0x770, float, 1)                                                       \
    X(aim_yaw_target, 0x774, float, 1)                                                            \
    X(aim_pitch_target, 0x778, float, 1)                                                          \
    X(aim_pitch, 0x77C, float, 1)                                                                 \
    X(aim_pitch_folded, 0x780, float, 1)  /* -180..180 */                                         \
    X(aim_distance, 0x784, float, 1)                                                              \
    X(aim_threshold, 0x788, float, 1)                                                             \
    X(aim_resume, 0x78C, uint8_t, 1)                                                              \
    X(aim_turn_on_entry, 0x78D, uint8_t, 1)                                                       \
    X(aim_entry_dir, 0x78E, int8_t, 1)    /* -1 moving in, 1 out */                               \
    X(aim_resume_pitch, 0x790, float, 1)                                                          \
    X(aim_resume_yaw, 0x794, float, 1)                                                            \
    X(aim_side_x_velocity, 0x79C, float, 1)                                                       \
    X(aim_side_z_velocity, 0x7A0, float, 1)                                                       \
    X(aim_stick_latch, 0x7A4, uint32_t, 1) /* bit 0 no positive x, bit 1 no negative */           \
    X(sway_phase, 0x7B0, float, 1)                                                                \
    X(time_step, 0x7B4, float, 1)         /* the springs' time step this frame */                 \
    X(cycle_cooldown, 0x7B8, int32_t, 1)  /* ticks */                                             \
    X(forced_preset_value, 0x7C0, float, 1)                                                       \
    X(behind_yaw_velocity, 0x7C8, float, 1)                                                       \
    X(script_countdown, 0x7CC, int32_t, 1)                                                        \
    X(side_offset_velocity, 0x7D0, float, 1)                                                      \
    X(height_offset_velocity, 0x7D4, float, 1)                                                    \
    X(sway_velocity, 0x7D8, float, 1)                                                             \
    X(sway_amplitude, 0x7DC, float, 1)                                                            \
    X(slow_orbit_dir, 0x7E0, float, 1)    /* -1 or +1 */                                          \
    X(shoulder_shot, 0x7E4, uint8_t, 1)   /* kind 42 over-the-shoulder shot asked */              \
    X(target_moved_timer, 0x7E6, int16_t, 1)                                                      \
    X(blend_state, 0x7F4, uint16_t, 1)                                                            \
    X(blend_start, 0x7F8, float, 3)                                                               \
    X(blend_end, 0x804, float, 3)                                                                 \
    X(blend_start_distance, 0x810, float, 1)                                                      \
    X(blend_start_yaw, 0x814, float, 1)                                                           \
    X(blend_end_distance, 0x81C, float, 1)                                                        \
    X(blend_end_yaw, 0x820, float, 1)                                                             \
    X(blend_yaw_offset, 0x828, float, 1)                                                          \
    X(blend_pitch_offset, 0x82C, float, 1)                                                        \
    X(blend_t, 0x830, float, 1)                                                                   \
    X(blend_length, 0x834, uint16_t, 1)                                                           \
    X(blend_end_height, 0x838, float, 1)                                                          \
    X(blend_start_height, 0x83C, float, 1)                                                        \
    X(blend_remaining, 0x840, int16_t, 1) /* ticks */                                             \
    X(front_yaw_velocity, 0x844, float, 1)                                                        \
    X(vertical_offset_on, 0x848, uint8_t, 1)                                                      \
    X(aim_timer, 0x84A, int16_t, 1)                                                               \
    X(aim_effects_on, 0x84C, uint8_t, 1)                                                          \
    X(recoil_state, 0x84D, uint8_t, 1)                                                            \
    X(recoil_frame, 0x84E, uint8_t, 1)                                                            \
    X(recoil_kind, 0x850, uint32_t, 1)    /* 0..3 */                                              \
    X(recoil_roll, 0x854, float, 1)                                                               \
    X(recoil_pitch, 0x858, float, 1)                                                              \
    X(recoil_yaw, 0x85C, float, 1)                                                                \
    X(orbit_pitch_override, 0x86C, float, 1)                                                      \
    X(rail_side, 0x870, uint8_t, 1)       /* 0, 1 beside the rail; 2, 3 along */                  \
    X(rail_start, 0x874, float, 3)                                                                \
    X(rail_direction, 0x880, float, 3)    /* unit; 0 for a rail of no length */                   \
    X(rail_inverse_length, 0x88C, float, 1) /* 0 for a rail of no length */                       \
    X(rail_side_distance, 0x890, float, 1)                                                        \
    X(rail_height, 0x894, float, 1)                                                               \
    X(rail_eye_stiffness, 0x898, float, 1)                                                        \
    X(rail_eye_damping, 0x89C, float, 1)                                                          \
    X(rail_stiffness_velocity, 0x8A0, float, 1)                                                   \
    X(rail_damping_velocity, 0x8A4, float, 1)                                                     \
    X(rail_eye_target, 0x8A8, float, 3)                                                           \
    X(aim_recoil_last, 0x8B4, float, 1)                                                           \
    X(depth_row_request, 0x8B8, uint8_t, 1)                                                       \
    X(depth_row_line, 0x8BA, uint16_t, 1)                                                         \
    X(depth_row_buffer, 0x8BC, uint32_t, 1)                                                       \
    X(turn_yaw_velocity, 0x8C0, float, 1)                                                         \
    X(vertical_offset_target, 0x8C4, float, 1)                                                    \
    X(vertical_offset_velocity, 0x8C8, float, 1)                                                  \
    X(vertical_offset, 0x8CC, float, 1)                                                           \
    X(vertical_offset_dir, 0x8D0, uint32_t, 1)/* 0 level, 1 target below, 2 above */              \
    X(pivot_target, 0x8D4, float, 1)                                                              \
    X(pivot_velocity, 0x8D8, float, 1)                                                            \
    X(pivot_factor, 0x8DC, float, 1)                                                              \
    X(swing_velocity, 0x8E0, float, 1)                                                            \
    X(cdown_counter, 0x8E4, uint8_t, 1)   /* 0..15 */                                             \
    X(cdown_timeout, 0x8E8, int32_t, 1)   /* ticks */                                             \
    X(preset_pending, 0x8EC, uint8_t, 1)                                                          \
    X(target_still, 0x8ED, uint8_t, 1)                                                            \
    X(shot_eye_springs, 0x8F0, float, 6)  /* velocities x [1], y [3], z [5] */                    \
    X(shot_stiffness, 0x908, float, 1)                                                            \
    X(shot_damping, 0x90C, float, 1)                                                              \
    X(shot_stiffness_target, 0x910, float, 1)                                                     \
    X(shot_damping_target, 0x914, float, 1)                                                       \
    X(shot_stiffness_velocity, 0x918, float, 1)                                                   \
    X(shot_damping_velocity, 0x91C, float, 1)                                                     \
    X(shot_flags, 0x920, uint16_t, 1)                                                             \
    X(shot_follow_distance, 0x924, float, 1)                                                      \
    X(shot_floor_tolerance, 0x928, float, 1)                                                      \
    X(rail_shot_active, 0x92C, uint8_t, 1)                                                        \
    X(exclusion_yaw, 0x930, float, 1)                                                             \
    X(exclusion_radius, 0x938, float, 1)                                                          \
    X(exclusion_centre, 0x93C, float, 3)                                                          \
    X(exclusion_request, 0x948, uint8_t, 1)                                                       \
    X(probe_radius_target, 0x94C, float, 1)                                                       \
    X(probe_height_target, 0x950, float, 1)                                                       \
    X(probe_radius_velocity, 0x954, float, 1)                                                     \
    X(probe_height_velocity, 0x958, float, 1)                                                     \
    X(probe_radius, 0x95C, float, 1)      /* reported as a kind-45 character's radius */          \
    X(probe_height, 0x960, float, 1)      /* and height */                                        \
    X(eased_gain, 0x964, float, 1)                                                                \
    X(eased_rate, 0x968, float, 1)                                                                \
    X(behind_stiffness, 0x96C, float, 1)                                                          \
    X(behind_damping, 0x970, float, 1)                                                            \
    X(eased_gain_target, 0x974, float, 1)                                                         \
    X(eased_rate_target, 0x978, float, 1)                                                         \
    X(behind_stiffness_target, 0x97C, float, 1)                                                   \
    X(behind_damping_target, 0x980, float, 1)                                                     \
    X(eased_gain_velocity, 0x984, float, 1)                                                       \
    X(eased_rate_velocity, 0x988, float, 1)                                                       \
    X(behind_stiffness_velocity, 0x98C, float, 1)                                                 \
    X(behind_damping_velocity, 0x990, float, 1)                                                   \
    X(target_side_offset, 0x994, float, 1)                                                        \
    X(target_side_velocity, 0x998, float, 1)                                                      \
    X(wanted_side_offset, 0x99C, float, 1)

namespace camera_record {
// The stride from one view's record to the next, 2,464 or 0x9A0 bytes. The last row,
// wanted_side_offset, starts at 0x99C and takes 4 bytes, so it ends exactly here; a row reaching
// past 0x9A0 would run into the next view's camera.
inline constexpr uint32_t size = camera_record_size;
// The expansion sits inside the namespace so that common field names such as mode, yaw and pad do
// not meet those of other records. The list puts no separators between rows, so each per-field
// macro must bring its own: GAME_RECORD_FIELD has to end its declaration, and
// GAME_RECORD_FIELD_INFO has to end its entry with a comma, the last one being allowed in an
// initializer. Entries of the table follow the order of the rows, which is by rising offset, so a
// row inserted in the middle shifts the index of those after it.
GAME_CAMERA_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CAMERA_RECORD_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace camera_record

// The record of view i.
inline vaddr camera_of_view(uint8_t* rdram, uint32_t view) {
    // The word camera_records holds the address of the array, not the array itself, so it has to
    // be read before the stride is added. View 2 gives that address plus 2 * 2,464 = 4,928, or
    // 0x1340. The index is not checked, so the caller must pass a view that has a record. The
    // array must also be set up already: with 0 in the word, view 0 gives 0 but view 1 gives
    // 0x9A0, so testing the result against 0 does not show for every view that the array is
    // absent.
    return read_u32(rdram, camera_records) + view * camera_record::size;
}

} // namespace game
