#pragma once
// The character records: 26 CharacterRecords of 812 bytes in one array.
// Slots 0 .. player count - 1 hold the players' characters, slot 25 is the
// scratch attacker of area attacks; a record whose class word is 0 is free.
// Records carry no links: walks step through the array.
#include "game/record_view.h"

namespace game {

// Fields of a CharacterRecord. Widths are the console's: u8/s8 bytes, u16/s16
// halfwords, u32 words (addresses are words), floats.
#define GAME_CHARACTER_RECORD_FIELDS(X)                                                               \
    X(class_word, 0x000, uint32_t, 1)      /* 0 free, 1 a player's character, else a behaviour class */ \
    X(type, 0x004, uint8_t, 1)             /* 0..186; 255 none */                                    \
    X(sub_kind, 0x005, uint8_t, 1)                                                                   \
    X(anim_base_type, 0x006, uint8_t, 1)                                                             \
    X(alpha, 0x007, uint8_t, 1)                                                                      \
    X(alpha_target, 0x008, uint8_t, 1)                                                               \
    X(fade_speed, 0x009, uint8_t, 1)                                                                 \
    X(fade_mode, 0x00A, uint8_t, 1)                                                                  \
    X(view_alpha, 0x00B, uint8_t, 4)                                                                 \
    X(view_bits, 0x00F, uint8_t, 1)        /* bits 0-3 hidden in view v, 4-7 set at once */          \
    X(start_value, 0x010, int16_t, 1)                                                                \
    X(update_count, 0x012, uint16_t, 1)    /* counted by the frame pass */                           \
    X(pos, 0x014, float, 3)                                                                          \
    X(speed_y, 0x020, float, 1)                                                                      \
    X(gravity, 0x024, float, 1)                                                                      \
    X(floor_dist, 0x028, float, 1)                                                                   \
    X(prev_pos, 0x02C, float, 3)                                                                     \
    X(low_height, 0x038, int16_t, 1)       /* -10000 none */                                         \
    X(hop, 0x03A, int8_t, 1)                                                                         \
    X(id, 0x03B, uint8_t, 1)               /* the placement's id; 0 none */                          \
    X(speed, 0x03C, float, 1)                                                                        \
    X(facing, 0x040, float, 1)             /* degrees: yaw plus a quarter turn */                    \
    X(speed_target, 0x044, float, 1)                                                                 \
    X(anim_speed, 0x048, float, 1)                                                                   \
    X(anim_rate, 0x04C, float, 1)                                                                    \
    X(aim_pitch, 0x054, float, 1)          /* a player's joints 0 and 1 follow it */                  \
    X(anim_dir, 0x058, uint32_t, 1)        /* cartridge address of the animation directory */        \
    X(link_arg, 0x05C, uint32_t, 1)        /* set with the owner link */                             \
    X(sprite_frame, 0x060, int16_t, 1)     /* sprite characters: frame position, 1/256 frames */     \
    X(sprite_step, 0x062, int16_t, 1)      /* sprite characters: change per prepared frame */        \
    X(owner, 0x065, uint8_t, 1)            /* slot + 1 of the owner; 0 none */                       \
    X(draw_flags, 0x066, uint8_t, 1)                                                                 \
    X(face_a, 0x068, uint8_t, 1)                                                                     \
    X(face_b, 0x069, uint8_t, 1)                                                                     \
    X(eyelid_a, 0x06A, uint8_t, 1)                                                                   \
    X(eyelid_b, 0x06B, uint8_t, 1)                                                                   \
    X(eye_a, 0x06C, uint8_t, 1)                                                                      \
    X(eye_b, 0x06D, uint8_t, 1)                                                                      \
    X(blink_timer, 0x06E, uint8_t, 1)                                                                \
    X(expression, 0x06F, uint8_t, 1)                                                                 \
    X(base_expression, 0x070, uint8_t, 1)                                                            \
    X(expression_mode, 0x071, uint8_t, 1)                                                            \
    X(expression_time, 0x072, uint16_t, 1) /* ticks; 0xFFFF no limit, 0xFFFE held */                 \
    X(idle_bits, 0x074, uint8_t, 1)        /* low nibble all set: idle */                            \
    X(heading, 0x076, uint16_t, 1)                                                                   \
    X(heading_target, 0x078, uint16_t, 1)                                                            \
    X(yaw, 0x07A, uint16_t, 1)                                                                       \
    X(root_key_angle, 0x07C, uint16_t, 1)  /* the root key the last pose left */                     \
    X(ground_frames, 0x07E, uint8_t, 1)                                                              \
    X(player_ground_frames, 0x07F, uint8_t, 1)                                                       \
    X(turn_enable, 0x080, uint8_t, 1)                                                                \
    X(motion_state, 0x081, uint8_t, 1)     /* player motion and jump state */                        \
    X(homing_window, 0x082, uint8_t, 1)    /* a projectile's half window, 1/256 turns */             \
    X(landing_stance, 0x083, uint8_t, 1)                                                             \
    X(anim_id, 0x084, uint16_t, 1)         /* 0xFFFF none */                                         \
    X(orbit_angle, 0x086, uint8_t, 1)                                                                \
    X(turn_step_state, 0x087, uint8_t, 1)                                                            \
    X(shadow_depth_check, 0x088, uint8_t, 1) /* no shadow while draw_offset < -150 */              \
    X(landing_marker, 0x089, uint8_t, 1)                                                             \
    X(jump_lock, 0x08A, uint8_t, 1)                                                                  \
    X(effect_sound, 0x08C, uint16_t, 1)    /* sound handles */                                       \
    X(voice_sound, 0x08E, uint16_t, 1)                                                               \
    X(placement_value, 0x090, int16_t, 1)                                                            \
    X(platform, 0x092, uint16_t, 1)                                                                  \
    X(part_flags, 0x094, uint32_t, 1)                                                                \
    X(plain_parts, 0x098, uint32_t, 1)     /* bit n: part n drawn with plain colours */            \
    X(zone_off_mask, 0x09C, uint32_t, 1)                                                             \
    X(tint_colour, 0x0A0, uint32_t, 1)                                                               \
    X(tint_mode, 0x0A4, uint8_t, 1)                                                                  \
    X(glow, 0x0A5, uint8_t, 3)             /* glow colour; in tint modes flag, level, second byte */ \
    X(awareness, 0x0A8, uint8_t, 1)        /* slot | 0x80 the move reacts to */                      \
    X(landing_state, 0x0A9, uint8_t, 1)                                                              \
    X(hover_mark, 0x0AA, uint8_t, 1)                                                                 \
    X(sub_arg, 0x0AB, uint8_t, 1)          /* a sub-character's creation byte */                     \
    X(sub_flags, 0x0AC, uint8_t, 1)        /* a sub-character's descriptor flags */                  \
    X(water, 0x0AD, uint8_t, 1)            /* 0 out of water, 1..9 in water */                       \
    X(brake_scale, 0x0AE, uint8_t, 1)                                                                \
    X(buoyancy, 0x0B0, int8_t, 1)          /* 0 does not float */                                     \
    X(carried, 0x0B2, uint16_t, 1)         /* kept over room changes */                              \
    X(anim_frame, 0x0B4, float, 1)                                                                   \
    X(pitch, 0x0B8, float, 1)                                                                        \
    X(pitch_rate, 0x0BC, float, 1)         /* a swimmer's pitch change */                            \
    X(swim_impulse, 0x0C0, float, 1)                                                                 \
    X(lean_angle, 0x0C4, float, 1)         /* set from a scene's state */                            \
    X(type_height, 0x0C8, float, 1)                                                                  \
    X(draw_offset, 0x0CC, int16_t, 1)      /* vertical drawing offset: the sink into a soft floor */ \
    X(sink_target, 0x0CE, int16_t, 1)      /* what draw_offset eases towards */                      \
    X(attack_no, 0x0D0, uint8_t, 1)        /* attack number + 1; 0 none */                           \
    X(bounds_b_radius, 0x0D2, int16_t, 1)                                                            \
    X(bounds_b_height, 0x0D4, int16_t, 1)                                                            \
    X(bounds_b_centre, 0x0D6, int16_t, 1)                                                            \
    X(hit_offset, 0x0D8, int16_t, 2)       /* hit centre offset in the facing frame: along, across */ \
    X(bounds_b_ratio, 0x0DC, float, 1)                                                               \
    X(bounds_b_ratio_inv, 0x0E0, float, 1)                                                           \
    X(bounds_radius, 0x0E4, int16_t, 1)                                                              \
    X(bounds_height, 0x0E6, int16_t, 1)                                                              \
    X(bounds_centre, 0x0E8, int16_t, 1)                                                              \
    X(bounds_ratio, 0x0EC, float, 1)                                                                 \
    X(bounds_ratio_inv, 0x0F0, float, 1)                                                             \
    X(state_flags, 0x0F4, uint32_t, 1)                                                               \
    X(flags, 0x0F8, uint32_t, 1)                                                                     \
    X(hit_sound, 0x0FC, uint32_t, 1)                                                                 \
    X(landing_flags, 0x100, uint8_t, 1)                                                              \
    X(bounce_flag, 0x102, uint8_t, 1)      /* the camera keeps close while set */                    \
    X(catch_flags, 0x101, uint8_t, 1)                                                                \
    X(anim_restart, 0x103, uint8_t, 1)                                                               \
    X(action_hold, 0x104, uint8_t, 1)      /* 0xFE held, 0xFF frozen, else counts down */            \
    X(action_step, 0x105, uint8_t, 1)                                                                \
    X(action_index, 0x106, uint8_t, 1)                                                               \
    X(catch_timer, 0x107, uint8_t, 1)                                                                \
    X(last_target, 0x108, uint8_t, 1)                                                                \
    X(hold_brake, 0x109, uint8_t, 1)                                                                 \
    X(last_attacker, 0x10A, uint8_t, 1)    /* 128 + slot of the last attacker */                      \
    X(hold_flags, 0x10B, uint8_t, 1)                                                                 \
    X(action_timer, 0x10C, int16_t, 1)                                                               \
    X(pending_action, 0x10E, uint8_t, 1)   /* 0xFF none */                                           \
    X(move_countdown, 0x10F, uint8_t, 1)                                                             \
    X(keep_knock, 0x110, uint8_t, 1)       /* a player's slide phase: 1 forwards, 2 back, 3 skid */  \
    X(slide_heading, 0x112, uint16_t, 1)   /* downhill heading of the current slide */               \
    X(attack_timer, 0x114, float, 1)                                                                 \
    X(water_y, 0x118, float, 1)                                                                      \
    X(water_y_prev, 0x11C, float, 1)                                                                 \
    X(target, 0x124, uint8_t, 1)           /* slot + 1 of a related character */                     \
    X(sprite_size, 0x122, uint8_t, 1)      /* sprite characters: size unit */                        \
    X(sub_mark, 0x123, uint8_t, 1)         /* 1 on a sub-character */                                \
    X(hit_immunity, 0x125, uint8_t, 1)                                                               \
    X(homing_slot, 0x126, uint8_t, 1)      /* a projectile's homing target */                        \
    X(player, 0x127, uint8_t, 1)           /* player index; 255 not a player */                      \
    X(team, 0x128, uint8_t, 1)                                                                       \
    X(face_frame, 0x134, uint8_t, 1)                                                                 \
    X(face_frame_timer, 0x135, uint8_t, 1)                                                           \
    X(sprite_index, 0x136, uint8_t, 1)     /* sprite characters: the sprite table's entry */         \
    X(ledge_state, 0x137, uint8_t, 1)                                                                \
    X(anim_event_next, 0x138, uint8_t, 1)                                                            \
    X(forced_idle, 0x139, uint8_t, 1)                                                                \
    X(forced_idle_count, 0x13A, uint8_t, 1)                                                          \
    X(info_byte, 0x13B, uint8_t, 1)        /* the type info's +0x39 */                               \
    X(link, 0x13C, uint8_t, 1)             /* 100 + slot of a linked character */                    \
    X(link_back, 0x13D, uint8_t, 1)        /* 100 + slot linked to; 0 none */                        \
    X(link_yaw, 0x13E, uint8_t, 1)         /* byte angle relative to the linked character */         \
    X(placement, 0x13F, uint8_t, 1)        /* room placement index; 255 none */                      \
    X(origin, 0x140, uint8_t, 1)                                                                     \
    X(placement_rec, 0x144, uint32_t, 1)                                                             \
    X(scale_x, 0x14C, float, 1)                                                                      \
    X(scale_y, 0x150, float, 1)                                                                      \
    X(base_scale_x, 0x154, float, 1)                                                                 \
    X(base_scale_y, 0x158, float, 1)                                                                 \
    X(scale_step, 0x15C, float, 1)         /* the scale's change per update towards its base */      \
    X(type_value, 0x160, int16_t, 1)       /* the type info's +0x02 */                               \
    X(sliding, 0x162, uint8_t, 1)          /* on a slippery floor this frame */                      \
    X(knock_vel, 0x164, float, 2)          /* also the slide velocity */                             \
    X(push_vel, 0x16C, float, 2)                                                                     \
    X(steer_vel, 0x174, float, 2)                                                                    \
    X(ceiling_y, 0x17C, float, 1)          /* ceiling found by its last probe */                     \
    X(floor_y, 0x180, float, 1)                                                                      \
    X(floor_word, 0x184, uint32_t, 1)                                                                \
    X(floor_tri, 0x188, uint32_t, 1)                                                                 \
    X(floor_probe, 0x18C, int16_t, 9)      /* the floor triangle's vertices */                       \
    X(floor_tri_index, 0x19E, int16_t, 1)  /* in the set's table, or its type's mesh */              \
    X(stood_object, 0x1A0, uint16_t, 1)    /* id + 1 of the DbObject it stands on; 0 none */         \
    X(floor_set, 0x1A2, int16_t, 1)        /* the floor probe's set output */                         \
    X(eye_point, 0x1A4, int16_t, 3)                                                                  \
    X(head_top_y, 0x1AA, int16_t, 1)       /* where others look at it */                              \
    X(head_side_a, 0x1AC, int16_t, 3)      /* eye point + side + up */                                \
    X(head_side_b, 0x1B2, int16_t, 3)      /* eye point - side + up */                                \
    X(head_dir, 0x1B8, int8_t, 3)          /* the head's third axis x 127 */                          \
    X(head_point, 0x1BC, int16_t, 3)                                                                 \
    X(anim_events, 0x1C4, uint32_t, 1)                                                               \
    X(model_pair, 0x1C8, uint8_t, 1)                                                                 \
    X(variant_sel, 0x1C9, uint8_t, 1)      /* 1-based entry of the variant list; 0 none */           \
    X(life, 0x1CA, uint8_t, 1)             /* 0 dead, 6 full */                                      \
    X(mark_byte, 0x1CB, uint8_t, 1)                                                                  \
    X(fall_start_y, 0x1CC, float, 1)                                                                 \
    X(move_blend, 0x1D0, int8_t, 1)                                                                  \
    X(lean, 0x1D1, int8_t, 1)                                                                        \
    X(joints, 0x1D4, uint32_t, 1)          /* 64 bytes per joint; 0 not drawn yet */                 \
    X(removal_block, 0x1D8, uint32_t, 1)                                                             \
    X(shade_byte, 0x1DC, uint8_t, 1)       /* 255 after a reset */                                   \
    X(colour_a, 0x1DD, uint8_t, 3)                                                                   \
    X(colour_b, 0x1E0, uint8_t, 3)                                                                   \
    X(placement_byte, 0x1E4, uint8_t, 1)   /* the placement's +0x11 */                               \
    X(turn_rate, 0x1E5, uint8_t, 1)                                                                  \
    X(face_turn_rate, 0x1E6, uint8_t, 1)                                                             \
    X(turn_step_low, 0x1E7, uint8_t, 1)                                                              \
    X(face_turn_step_low, 0x1E8, uint8_t, 1)                                                         \
    X(turn_change_limit, 0x1EA, uint16_t, 1)                                                         \
    X(last_heading_step, 0x1EC, int16_t, 1)                                                          \
    X(turn_speed_floor, 0x1F4, float, 1)                                                             \
    X(root_motion_pos, 0x1F8, float, 1)    /* the pose's last root displacement */                   \
    X(anim_flags, 0x1FC, uint8_t, 1)                                                                 \
    X(loop_turn_step, 0x1FD, uint8_t, 1)                                                             \
    X(motion_a_level, 0x1FE, uint8_t, 1)   /* the two motion joints' machines: A's level 0..255 */    \
    X(mouth_open, 0x1FF, uint8_t, 1)                                                                 \
    X(motion_a_timer, 0x200, uint8_t, 1)   /* (mouth_open is machine A's mode) */                     \
    X(motion_a_scale, 0x201, uint8_t, 1)   /* 0 the game-data default */                              \
    X(motion_a_offset, 0x202, int8_t, 1)                                                             \
    X(motion_a_rate, 0x203, int8_t, 1)                                                               \
    X(motion_b_level, 0x204, int16_t, 1)   /* -255..255 */                                            \
    X(motion_b_mode, 0x206, uint8_t, 1)                                                              \
    X(motion_b_timer, 0x207, uint8_t, 1)                                                             \
    X(motion_b_scale, 0x208, int8_t, 1)    /* its sign is the direction */                            \
    X(motion_b_rate, 0x209, int8_t, 1)                                                               \
    X(swell, 0x20A, uint8_t, 1)            /* type 34: a joint swells by 1 + swell / 64 */             \
    X(partners, 0x20B, uint8_t, 4)                                                                   \
    X(creation_marks, 0x20F, uint8_t, 4)   /* 255 each after placement creation */                   \
    X(move_script, 0x218, uint32_t, 1)                                                               \
    X(move_timer, 0x21C, uint16_t, 1)                                                                \
    X(path_index, 0x21E, uint8_t, 1)                                                                 \
    X(path_length, 0x21F, uint8_t, 1)                                                                \
    X(path_lowest, 0x220, uint8_t, 1)                                                                \
    X(path_step, 0x221, int8_t, 1)                                                                   \
    X(target_slot, 0x222, uint8_t, 1)                                                                \
    X(move_mode, 0x223, uint8_t, 1)                                                                  \
    X(fixed_floor, 0x224, int16_t, 1)                                                                \
    X(kind_factor, 0x226, uint8_t, 1)      /* slide factor; hover spring; 255 other lean, steered */ \
    X(landing_recovery, 0x228, uint8_t, 1) /* set after a hard landing */                             \
    X(sight_height, 0x229, uint8_t, 1)     /* units of 8; 0 none; 255 the sight reach */              \
    X(attack_height, 0x22A, uint8_t, 1)    /* attack height exclusion, units of 8; 0 none */          \
    X(climb_rate, 0x22B, int8_t, 1)        /* a hovering character's vertical speed */               \
    X(move_flags, 0x22C, uint16_t, 1)                                                                \
    X(attack_cooldown, 0x22E, uint16_t, 1)                                                           \
    X(lead_divisor, 0x231, uint8_t, 1)                                                               \
    X(default_key, 0x232, uint8_t, 1)                                                                \
    X(alert_key, 0x233, uint8_t, 1)                                                                  \
    X(attack_key, 0x234, uint8_t, 1)                                                                 \
    X(spot_key, 0x235, uint8_t, 1)                                                                   \
    X(attack_reach, 0x236, uint8_t, 1)                                                               \
    X(attack_cone, 0x237, uint8_t, 1)                                                                \
    X(queued_key, 0x238, uint8_t, 1)                                                                 \
    X(reaction_set, 0x239, uint8_t, 1)                                                               \
    X(pending_key, 0x23A, uint8_t, 1)                                                                \
    X(reaction_override, 0x23B, uint8_t, 1) /* reaction action of the type; 0 none */                \
    X(attack_reach_default, 0x23C, uint8_t, 1) /* units of 8 */                                      \
    X(sight_reach, 0x23D, uint8_t, 1)      /* units of 8; 255 the default */                         \
    X(arrival_distance, 0x23E, uint8_t, 1) /* units of 8 */                                          \
    X(group_reach, 0x23F, uint8_t, 1)      /* units of 8 */                                           \
    X(group_type, 0x240, uint8_t, 1)                                                                 \
    X(group_key, 0x241, uint8_t, 1)        /* 0 no group watch */                                     \
    X(group_member_key, 0x242, uint8_t, 1)                                                           \
    X(move_anim, 0x244, uint16_t, 1)                                                                 \
    X(move_anim_flags, 0x246, uint8_t, 1)                                                            \
    X(acceleration, 0x247, uint8_t, 1)                                                               \
    X(brake, 0x248, uint8_t, 1)                                                                      \
    X(move_rate_low, 0x249, uint8_t, 1)                                                              \
    X(skid_key, 0x24A, uint8_t, 1)                                                                   \
    X(slide_key, 0x24C, uint8_t, 1)        /* taken when a sliding player runs into it */             \
    X(wall_hit_key, 0x24E, uint8_t, 1)     /* cleared at an animation start */                       \
    X(turning_kind, 0x24F, uint8_t, 1)                                                               \
    X(turning_rate, 0x250, uint8_t, 1)                                                               \
    X(shape_selector, 0x251, uint8_t, 1)                                                             \
    X(fall_action, 0x252, uint8_t, 1)      /* 0 none */                                               \
    X(fall_height, 0x253, uint8_t, 1)      /* units of 8 */                                           \
    X(hit_player_key, 0x254, uint8_t, 1)                                                             \
    X(ledge_key, 0x255, uint8_t, 1)                                                                  \
    X(ledge_drop, 0x256, uint8_t, 1)       /* units of 8 */                                           \
    X(orbit_step, 0x257, uint8_t, 1)                                                                 \
    X(orbit_radius, 0x258, uint8_t, 1)     /* units of 16 */                                          \
    X(speed_override, 0x25A, uint8_t, 1)                                                             \
    X(alerted_by, 0x25B, uint8_t, 1)                                                                 \
    X(alert_flags, 0x25C, uint32_t, 1)                                                               \
    X(variant_block, 0x260, uint32_t, 1)                                                             \
    X(mesh_vertices, 0x264, uint32_t, 1)   /* collision mesh buffers, freed on removal */           \
    X(mesh_xz_bounds, 0x268, uint32_t, 1)                                                            \
    X(mesh_y_bounds, 0x26C, uint32_t, 1)                                                             \
    X(mesh_radius, 0x270, float, 1)        /* the mesh lives while another character is this near */ \
                                           /* (a flagged sub-character's fixed height) */               \
    X(stood_char, 0x274, uint8_t, 1)       /* slot + 1 of the character stood on or slid into */     \
    X(wall_char, 0x275, uint8_t, 1)        /* slot + 1 of the mesh its last wall pass touched */      \
    X(look_texture_mode, 0x276, uint8_t, 1) /* the eyes' timed motion */                             \
    X(spawn_kind, 0x278, uint16_t, 1)      /* the timed motion's parameter */                         \
    X(tex_scroll_s, 0x27A, int16_t, 2)     /* texture scroll of tiles 5 and 4 */                     \
    X(tex_scroll_t, 0x27E, int16_t, 2)                                                               \
    X(look_time, 0x282, uint16_t, 1)       /* ticks of the timed motion; 0xFFFF no end */             \
    X(look_offsets, 0x284, int8_t, 4)      /* the timed motion's offsets: s0, t0, s1, t1 */            \
    X(sound_bank, 0x288, uint8_t, 1)                                                                 \
    X(models, 0x28C, uint32_t, 14)         /* two per variant entry, one per frame parity */         \
    X(variants, 0x2C4, uint32_t, 1)        /* address of the variant type list */                    \
    X(variant_base, 0x2C8, uint8_t, 1)                                                               \
    X(variant_count, 0x2C9, uint8_t, 1)                                                              \
    X(head_yaw, 0x2CA, int8_t, 1)                                                                    \
    X(bounce, 0x2CB, int8_t, 1)                                                                      \
    X(bounce_sound, 0x2CC, uint32_t, 1)                                                              \
    X(anim_state, 0x2D0, uint32_t, 1)                                                                \
    X(owned_object, 0x2D4, uint32_t, 1)                                                              \
    X(held, 0x2E4, uint32_t, 1)                                                                      \
    X(tether, 0x2E8, uint32_t, 1)          /* radius in units of 8; 0 none */                        \
    X(type_word, 0x2EC, uint32_t, 1)                                                                 \
    X(effect_list, 0x2F4, uint32_t, 1)                                                               \
    X(idle_flags, 0x2F8, uint16_t, 1)                                                                \
    X(active, 0x2FA, uint8_t, 1)                                                                     \
    X(look_flags, 0x2FB, uint8_t, 1)                                                                 \
    X(hidden_views_extra, 0x2FC, uint8_t, 1) /* views it is hidden in besides the culled ones */   \
    X(new_count, 0x2FD, uint8_t, 1)                                                                  \
    X(drawn_once, 0x2FE, uint8_t, 1)                                                                 \
    X(anim_blend, 0x2FF, uint8_t, 1)                                                                 \
    X(moved, 0x300, uint8_t, 1)            /* the frame pass saw the position change */              \
    X(light_count, 0x301, uint8_t, 1)                                                                \
    X(light_blend, 0x302, uint8_t, 1)                                                                \
    X(lights, 0x304, uint32_t, 4)                                                                    \
    X(light_state, 0x314, uint32_t, 1)                                                               \
    X(camera, 0x318, uint32_t, 1)          /* CameraRecord of a player with a view */                \
    X(player_state, 0x31C, uint32_t, 1)    /* PlayerState; 0 none */                                 \
    X(look_state, 0x324, uint32_t, 1)                                                                \
    X(respawn_keep, 0x328, int8_t, 1)

namespace character_record {
inline constexpr uint32_t size = 812;
// The matrix of each joint in the array at `joints`: floats, or fixed point
// while the fixed-matrix flag is set.
inline constexpr uint32_t joint_matrix_size = 64;
inline constexpr uint8_t no_type = 0xFF;
inline constexpr uint8_t not_a_player = 0xFF;
inline constexpr uint8_t full_life = 6;
GAME_CHARACTER_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_CHARACTER_RECORD_FIELDS(GAME_RECORD_FIELD_INFO)};
using record = RecordBlock<size, fields>;
} // namespace character_record

namespace character_data {
inline constexpr vaddr character_records = 0x800CC2D0;
inline constexpr uint32_t slot_count = 26;
inline constexpr uint32_t searched_slots = 25;  // searches cover slots 0..24
inline constexpr uint32_t scratch_slot = 25;
inline constexpr vaddr scratch_record = character_records + scratch_slot * character_record::size;
inline constexpr vaddr player_count = 0x8008FD8C;        // s8
inline constexpr vaddr current_character = 0x800D154C;   // word: the record being processed
inline constexpr vaddr current_slot = 0x800C3E78;        // byte
inline constexpr vaddr char_type_info = 0x800D1C90;      // CharTypeInfo address per type
inline constexpr vaddr char_anim_tables = 0x800D1588;    // address per type
} // namespace character_data

constexpr vaddr character_of_slot(uint32_t slot) {
    return character_data::character_records + slot * character_record::size;
}
constexpr uint32_t slot_of_character(vaddr record) {
    return (record - character_data::character_records) / character_record::size;
}

} // namespace game
