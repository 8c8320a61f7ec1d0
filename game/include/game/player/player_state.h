/*
 * Describes one block of memory through a single list of fields that is expanded twice, so the
 * field declarations and the descriptor table cannot drift apart. An entry carries a name, a byte
 * offset, an element type and an element count, and the macro passed in as X decides what becomes
 * of them. The offsets are written out by hand and not computed from the entries before them, so
 * nothing shifts by itself when an entry is added, dropped or resized. Next to the fields stand
 * the block's total size and a second name for the offset at which a whole ray record begins.
 */
#pragma once
// The 448-byte PlayerState block of a player character (and of types 152 and
// 40), in the game heap, reached through CharacterRecord +0x31C and from the
// camera that shows the player (CameraRecord +0x3D4). Many fields serve
// several steps of the player, weapon and camera code; the names say the
// main use.
#include "game/record_view.h"

namespace game {

// A field ends at offset + element size x count: recent_hit_kinds at 0x05F holds five bytes, so
// idle_phase follows at 0x064. Offsets rise without overlap, 16-bit fields sit on even offsets and
// 32-bit ones on multiples of four; some bytes, such as 0x00A, have no name. The type's sign
// matters: the movement_mode value 0x81 reads as 129 in a uint8_t but would be -127 in an int8_t
// and fail a comparison with 0x81. Each line except the last needs its closing backslash, and
// notes must stay in the block form, since a line comment would swallow all later entries once the
// lines are joined.
#define GAME_PLAYER_STATE_FIELDS(X)                                                           \
    X(move_distance, 0x000, float, 1)     /* 2 x horizontal distance moved this frame */      \
    X(sneaking, 0x004, uint32_t, 1)                                                           \
    X(wobble_timer, 0x008, int16_t, 1)                                                        \
    X(sway_phase, 0x00B, uint8_t, 1)                                                          \
    X(kind3_started, 0x00D, uint8_t, 1)                                                       \
    X(wobble_anim, 0x00E, uint16_t, 1)                                                        \
    X(sway_value, 0x010, int16_t, 1)                                                          \
    X(aim_turn, 0x012, int16_t, 1)        /* aim yaw relative to the body */                  \
    X(wobble_offset, 0x014, int16_t, 1)                                                       \
    X(wobble_variant, 0x016, uint8_t, 1)                                                      \
    X(slide_state, 0x017, uint8_t, 1)                                                         \
    X(swing_rate, 0x018, int16_t, 1)                                                          \
    X(special_state, 0x01A, uint8_t, 1)                                                       \
    X(row_use_count, 0x01B, uint8_t, 1)                                                       \
    X(buoyancy_speed, 0x01C, float, 1)                                                        \
    X(swim_flags, 0x020, uint8_t, 1)                                                          \
    X(at_surface, 0x021, uint8_t, 1)                                                          \
    X(dive_timer, 0x022, int8_t, 1)                                                           \
    X(stun_timer, 0x023, int8_t, 1)                                                           \
    X(kind_timer, 0x024, int16_t, 1)      /* rounds or timer of the held kind */              \
    X(break_out_bits, 0x026, uint8_t, 1)                                                      \
    X(thrown, 0x027, uint8_t, 1)                                                              \
    X(drift_target, 0x028, float, 2)      /* x, z */                                          \
    X(drift_time, 0x030, uint8_t, 1)                                                          \
    X(air_mark, 0x031, uint8_t, 1)         /* cleared when landing from the air */                    \
    X(locomotion_flags, 0x032, uint16_t, 1)                                                   \
    X(snap_direction, 0x034, uint16_t, 1)                                                     \
    X(fall_steps, 0x036, uint8_t, 1)                                                          \
    X(sneak_latch, 0x037, uint8_t, 1)                                                         \
    X(frame_buttons, 0x038, uint32_t, 1)                                                      \
    X(turn_boost, 0x03C, uint8_t, 1)                                                          \
    X(slope_direction, 0x03E, uint16_t, 1)                                                    \
    X(bank_rate, 0x040, float, 1)                                                             \
    X(bump_cooldown, 0x044, int8_t, 1)                                                        \
    X(stagger_timer, 0x046, int16_t, 1)                                                       \
    X(hold_heading_timer, 0x048, int16_t, 1)                                                  \
    X(anim_timer_a, 0x04A, int8_t, 1)                                                         \
    X(anim_timer_b, 0x04B, int8_t, 1)                                                         \
    X(action_heading, 0x04C, uint16_t, 1)                                                     \
    X(movement_mode, 0x04E, uint8_t, 1)   /* 0 normal, 1 and 0x81 special, 2 riding */        \
    X(deep_water, 0x04F, uint8_t, 1)                                                          \
    X(boost_timer, 0x050, int8_t, 1)                                                          \
    X(landing_kind, 0x051, uint8_t, 1)     /* 1 from the air, 2 hard */                               \
    X(strafe_latch, 0x052, uint8_t, 1)                                                        \
    X(ledge_catch, 0x053, uint8_t, 1)                                                         \
    X(pole_countdown, 0x054, int8_t, 1)                                                       \
    X(landing_mark, 0x055, uint8_t, 1)     /* 4 after a landing out of water */                       \
    X(hang_mark, 0x056, uint8_t, 1)                                                           \
    X(frame_mark, 0x057, uint8_t, 1)      /* cleared by the frame pass */                     \
    X(reaction_mark, 0x058, uint8_t, 1)                                                       \
    X(reaction_absorb, 0x059, uint8_t, 1)                                                     \
    X(reaction_ticks, 0x05A, uint16_t, 1)                                                     \
    X(hit_sequence_kind, 0x05C, uint8_t, 1)                                                   \
    X(hit_sequence_step, 0x05D, uint8_t, 1)                                                   \
    X(idle_effects, 0x05E, uint8_t, 1)    /* effect flags of the idle step last applied */     \
    X(recent_hit_kinds, 0x05F, uint8_t, 5)                                                    \
    X(idle_phase, 0x064, uint8_t, 1)      /* 0, 1, 2 */                                       \
    X(idle_phase_count, 0x065, uint8_t, 1)                                                    \
    X(special_wait, 0x066, int16_t, 1)    /* countdown set by other code; 0 none */            \
    X(current_heading, 0x068, uint16_t, 1)                                                    \
    X(dive_state, 0x06B, uint8_t, 1)                                                          \
    X(dive_point, 0x06C, int16_t, 3)                                                          \
    X(context_cooldown, 0x072, uint16_t, 1)                                                   \
    X(trigger, 0x074, uint8_t, 2)         /* trigger bytes 0 and 1; bit 7 latched */          \
    X(action_kind, 0x078, uint8_t, 1)     /* held weapon or item kind; 0 none */              \
    X(trigger_entity, 0x07A, uint8_t, 1)                                                      \
    X(kind_request, 0x07B, uint8_t, 1)                                                        \
    X(second_pending_kind, 0x07C, uint8_t, 1)                                                 \
    X(special_mode, 0x07D, uint8_t, 1)                                                        \
    X(special_counter, 0x07E, uint16_t, 1)                                                    \
    X(kind9_aim_offset, 0x080, int16_t, 2) /* yaw, pitch */                                   \
    X(scripted_control, 0x084, uint8_t, 1)                                                    \
    X(scripted_stick, 0x085, int8_t, 2)                                                       \
    X(last_buttons, 0x088, uint16_t, 1)                                                       \
    X(buttons, 0x08A, uint16_t, 1)                                                            \
    X(pressed_buttons, 0x08C, uint16_t, 1)                                                    \
    X(buttons_held_time, 0x08E, int8_t, 1)                                                    \
    X(pressed_held_time, 0x08F, int8_t, 1)                                                    \
    X(ladder, 0x095, uint8_t, 1)                                                              \
    X(forced_climb, 0x096, uint8_t, 1)                                                        \
    X(ladder_still, 0x097, uint8_t, 1)                                                        \
    X(on_pole, 0x098, uint8_t, 1)                                                             \
    X(pole, 0x09C, uint32_t, 1)                                                               \
    X(pole_position, 0x0A0, float, 1)                                                         \
    X(swing_strength, 0x0A8, float, 1)    /* a rope rider's push */                            \
    X(swing_angle, 0x0AC, uint8_t, 1)     /* byte angle added to the yaw */                    \
    X(swing_frames, 0x0AD, uint8_t, 1)                                                        \
    X(hold_node, 0x0AE, uint8_t, 1)       /* the rope node held */                             \
    X(taunt_cooldown, 0x0AF, uint8_t, 1)                                                      \
    X(aim_hit, 0x0B0, uint32_t, 1)        /* the aim ray's hit character: its RayHit's first word */ \
    X(projectile_target, 0x0B8, float, 3)                                                     \
    X(voice_set, 0x108, uint8_t, 2)                                                           \
    X(aim_height, 0x114, int16_t, 1)                                                          \
    X(size_radius, 0x116, int16_t, 1)     /* the size update's two radii */                   \
    X(size_radius_b, 0x118, int16_t, 1)                                                       \
    X(action_phase, 0x11A, uint8_t, 1)    /* held state: 0 none, 1 drawing, 2 held, 3 away */ \
    X(mode_byte, 0x11B, uint8_t, 1)                                                           \
    X(owned_block, 0x11C, uint32_t, 1)    /* freed before the state itself */                 \
    X(death_phase, 0x120, uint8_t, 1)     /* 0 alive */                                       \
    X(death_kind, 0x121, uint8_t, 1)                                                          \
    X(death_continue, 0x122, uint8_t, 1)                                                      \
    X(death_countdown, 0x124, int16_t, 1)                                                     \
    X(death_ticks, 0x126, int16_t, 1)                                                         \
    X(ride_timer, 0x12C, uint16_t, 1)                                                         \
    X(aim_direction, 0x130, float, 3)                                                         \
    X(aim_eye, 0x13C, float, 3)                                                               \
    X(aim_lookat, 0x148, float, 3)                                                            \
    X(stored_eye, 0x160, float, 3)                                                            \
    X(aim_yaw, 0x16C, float, 1)                                                               \
    X(aim_pitch, 0x170, float, 1)                                                             \
    X(aim_yaw_target, 0x174, float, 1)                                                        \
    X(aim_pitch_target, 0x178, float, 1)                                                      \
    X(aim_yaw_velocity, 0x17C, float, 1)                                                      \
    X(aim_pitch_velocity, 0x180, float, 1)                                                    \
    X(zoom_angle, 0x184, float, 2)                                                            \
    X(stored_yaw, 0x18C, float, 1)                                                            \
    X(zoom_kind, 0x190, int32_t, 1)                                                           \
    X(aim_reset, 0x194, uint8_t, 1)                                                           \
    X(aimed_at_countdown, 0x195, int8_t, 1)                                                   \
    X(aimed_by, 0x196, uint8_t, 1)                                                            \
    X(aim_requested, 0x197, uint8_t, 1)                                                       \
    X(aim_look, 0x198, uint8_t, 1)                                                            \
    X(shot_count, 0x199, uint8_t, 1)                                                          \
    X(item_count, 0x19A, uint8_t, 1)                                                          \
    X(carry_state, 0x19B, uint8_t, 1)                                                         \
    X(carry_timer, 0x19C, uint16_t, 1)                                                        \
    X(fire_cooldown, 0x19E, uint16_t, 1)                                                      \
    X(countdown_1a0, 0x1A0, uint16_t, 1)                                                      \
    X(recoil_counter, 0x1A2, uint16_t, 1)                                                     \
    X(spin_rate, 0x1A4, uint16_t, 1)                                                          \
    X(extra_height, 0x1A6, uint16_t, 1)   /* added to 180 by the size rule */                 \
    X(skipped_ticks, 0x1A8, uint8_t, 1)                                                       \
    X(shots_fired, 0x1AA, int16_t, 1)                                                         \
    X(contact_hook, 0x1AC, uint8_t, 1)                                                        \
    X(heavy_hit, 0x1AD, uint8_t, 1)                                                           \
    X(created_mark, 0x1AF, uint8_t, 1)    /* 0x40 after creation of a player */               \
    X(created_ff, 0x1B0, uint8_t, 1)      /* 0xFF after creation of a player */               \
    X(tint_timer, 0x1B1, uint8_t, 1)                                                          \
    X(alt_anim_set, 0x1B2, uint8_t, 1)                                                        \
    X(strafed, 0x1B3, uint8_t, 1)                                                             \
    X(weapon_flags, 0x1B4, uint8_t, 1)                                                        \
    X(created_float, 0x1B8, float, 1)     /* 5.0 after creation */

namespace player_state {
// Counts the bytes of the whole block, 0x1C0, which is more than the listed fields add up to: the
// last one, a 4-byte float at 0x1B8, ends at 0x1BC and leaves four unnamed bytes, and there are
// gaps further up, the widest from 0x0C4 to 0x108. Code that handles a state as a whole has to use
// this value and not a sum over the fields. A new entry must keep offset + element size x count
// within 448; two floats at 0x1B8 would just fit, since 0x1B8 + 8 is 0x1C0.
inline constexpr uint32_t size = 448;
// The RayHit record the aim ray and the player's shots are resolved into, in place.
inline constexpr uint32_t aim_ray = 0x0B0;
// Neither expansion puts anything between entries, so GAME_RECORD_FIELD has to yield a complete
// declaration for each one, and GAME_RECORD_FIELD_INFO has to bring the comma that separates the
// table's elements. The table takes its length and order from the list, so inserting an entry
// moves the index of those after it. The field aim_hit shares offset 0x0B0 with aim_ray: a write
// to it changes the first word of the ray record, and resolving a ray in place replaces it. The
// two must therefore move together, and projectile_target at 0x0B8 begins only 8 bytes after that
// record's start.
GAME_PLAYER_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_PLAYER_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace player_state

} // namespace game
