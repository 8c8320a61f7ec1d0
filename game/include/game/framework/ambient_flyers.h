#pragma once
// Ambient flyers: the small animated creatures of a room's ambient effect
// set. Flocks climb away from the camera, others wander, turn, keep to a
// region and bob between heights, rest on the ground until the player comes
// near, or wake from a dormant pose. Each is a 248-byte listed object drawn
// with the model of its effect asset slot; the slot's flight limits and wing
// beat live in a 56-byte record of game data per slot.
#include "game/emitters/ambient_sets.h"
#include "game/record_view.h"

namespace game {

// Angles in degrees. The ground flyer (the perching class) reads the same
// fields: its pitch rocks in the pecking motion, the pitch rate is its climb
// value, the turn rate its yaw step, the perch value its pitch step and the
// target height its cruise height.
#define GAME_AMBIENT_FLYER_FIELDS(X)                                                        \
    X(class_no, 0x00, uint8_t, 1)                                                           \
    X(matrices, 0x10, uint32_t, 32)   /* two fixed-point matrices, one per frame parity */  \
    X(group, 0x90, uint8_t, 1)        /* ambient group 0..3 */                              \
    X(mode, 0x91, uint8_t, 1)         /* 0 dormant or perched, 1 taking off, 2 wandering, 3 turning, 4 falling */ \
    X(flags, 0x92, uint16_t, 1)                                                             \
    X(pose, 0x94, uint32_t, 1)        /* the slot's pose-A or pose-B vertices */            \
    X(pos, 0x98, float, 3)                                                                  \
    X(speed, 0xA4, int16_t, 1)        /* units per tick */                                  \
    X(speed_change, 0xA6, int16_t, 1)                                                       \
    X(pitch, 0xA8, float, 1)          /* positive descends */                               \
    X(heading, 0xAC, float, 1)                                                              \
    X(roll, 0xB0, float, 1)                                                                 \
    X(pitch_rate, 0xB4, float, 1)     /* orbit: the angle */                                \
    X(turn_rate, 0xB8, float, 1)      /* orbit: the angular speed */                        \
    X(roll_rate, 0xBC, float, 1)      /* orbit: the radius */                               \
    X(scale, 0xC0, float, 1)          /* the model's size */                               \
    X(ground, 0xC8, float, 1)                                                               \
    X(perch, 0xCC, float, 1)                                                                \
    X(centre_x, 0xD0, int16_t, 1)                                                           \
    X(base_height, 0xD2, int16_t, 1)                                                        \
    X(centre_z, 0xD4, int16_t, 1)                                                           \
    X(outer, 0xD6, int16_t, 1)                                                              \
    X(inner, 0xD8, int16_t, 1)                                                              \
    X(height_spread, 0xDA, int16_t, 1)                                                      \
    X(mode_timer, 0xDC, int16_t, 1)                                                         \
    X(level_timer, 0xDE, int16_t, 1)  /* -1 idle */                                         \
    X(target_heading, 0xE0, float, 1)                                                       \
    X(target_height, 0xE4, float, 1)                                                        \
    X(surface, 0xE8, uint32_t, 1)     /* attribute word of the ground, 0 none */            \
    X(shade, 0xEC, uint8_t, 1)                                                              \
    X(slot, 0xED, uint8_t, 1)         /* effect asset slot */                               \
    X(sound, 0xEE, uint16_t, 1)                                                             \
    X(alpha, 0xF0, uint8_t, 1)                                                              \
    X(ending, 0xF1, uint8_t, 1)

namespace ambient_flyer {
inline constexpr uint32_t size = 248;
GAME_AMBIENT_FLYER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_AMBIENT_FLYER_FIELDS(GAME_RECORD_FIELD_INFO)};
// Behaviour flags.
inline constexpr uint16_t keep_pose = 0x0001, leave_view_ends = 0x0002, tether = 0x0004, group_fade = 0x0008,
                          shun_centre = 0x0010, no_roll = 0x0020, bob = 0x0040, follow_ground = 0x0080,
                          orbit = 0x0200;
// Spawner flags beyond the stored sixteen bits.
inline constexpr uint32_t camera_heading = 0x10000, start_climbing = 0x20000;
} // namespace ambient_flyer

// The 56-byte record of an effect asset slot (`ambient_slot_anim_params`):
// the flyers' flight limits and wing beat, for slots 8 and 9 the vertex
// sway's phases over the same bytes, and the pair swing that the slot upkeep
// runs on slots 0 to 6 (records 11 to 13 for slots 2 to 4).
#define GAME_FLYER_PARAMS_FIELDS(X)                              \
    X(max_speed, 0x00, uint8_t, 1)                               \
    X(min_speed, 0x01, uint8_t, 1)                               \
    X(wander_ticks, 0x02, uint8_t, 1)                            \
    X(tether_ticks, 0x03, uint8_t, 1)                            \
    X(roll_limit, 0x04, float, 1)                                \
    X(pitch_limit, 0x08, float, 1)                               \
    X(max_turn, 0x10, float, 1)                                  \
    X(wing_angle, 0x18, float, 1)                                \
    X(phase_step, 0x1C, float, 1)                                \
    X(swap_window, 0x20, float, 1)                               \
    X(phase, 0x24, float, 1)                                     \
    X(amplitude, 0x28, float, 1)                                 \
    X(inner_length, 0x30, float, 1)                              \
    X(outer_length, 0x34, float, 1)                              \
    X(sway_step_b, 0x18, float, 1)   /* pose B's sway */         \
    X(sway_step_a, 0x1C, float, 1)   /* pose A's sway */         \
    X(sway_phase_b, 0x20, float, 1)                              \
    X(sway_phase_a, 0x24, float, 1)                              \
    X(swing_phase, 0x18, float, 1)   /* the upkeep's pair swing */ \
    X(swing_speed, 0x24, float, 1)                               \
    X(swing_upper, 0x28, float, 1)                               \
    X(swing_lower, 0x2C, float, 1)                               \
    X(swing_radius, 0x30, float, 1)

namespace flyer_params {
inline constexpr uint32_t size = 56;
GAME_FLYER_PARAMS_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_FLYER_PARAMS_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace flyer_params

namespace flyer_data {
// The slots, their marks and the sets' flags and call timers are the
// ambient tables (game/emitters/ambient_sets.h).
inline constexpr uint32_t perch_slot = 10;               // the ground flyer's resting model
inline constexpr uint32_t scatter_slot = 7;
inline constexpr uint32_t size = ambient_flyer::size;
// Collision: the hit entry's attribute word.
inline constexpr vaddr col_entries = 0x800DBE3C;         // word: the active set's 12-byte entries
inline constexpr vaddr col_attributes = 0x800DBE5C;      // word: a word per entry
inline constexpr vaddr col_hits = 0x800D3300;            // 16-byte hits, height in 1/256 units
// Scripted gathering of slots 8 and 9.
inline constexpr vaddr room_sequence_step = 0x800C35E8;  // byte
inline constexpr vaddr room_sequence_time = 0x800C35B0;  // word
inline constexpr int32_t gathering_room = 6;
// Floats and bytes of the game's data.
inline constexpr vaddr shade_levels = 0x800A7170;        // 4 bytes by surface kind
inline constexpr vaddr flock_turn_scale = 0x800A7174;
inline constexpr vaddr spawn_turn_scale = 0x800A7178;
inline constexpr vaddr orbit_constants = 0x800A717C;     // K1..K12, 4 bytes apart
inline constexpr vaddr wing_inner_phase = 0x800A71AC;
inline constexpr vaddr wing_inner_angle = 0x800A71B0;
inline constexpr vaddr wing_outer_phase = 0x800A71B4;
inline constexpr vaddr wing_outer_angle = 0x800A71B8;
inline constexpr vaddr sway_vertices = 0x800A7210;       // seven vertex numbers
inline constexpr vaddr sway_phase_scale = 0x800A7218;
} // namespace flyer_data

GAME_ROUTINE(flyer_flock_spawn, 0x15174BF0, void(uint32_t count, uint32_t group, uint32_t x, uint32_t y, uint32_t z, uint32_t camera, float size_base, float size_range, uint32_t ground_flags));
GAME_ROUTINE(flyer_scatter_spawn, 0x15174FA4, void(uint32_t count, uint32_t group, uint32_t x, uint32_t height, uint32_t z, uint32_t square, uint32_t not_read_a, uint32_t aloft, float size_base, float size_range));
GAME_ROUTINE(flyer_spawn, 0x15175390, void(uint32_t count, uint32_t group, uint32_t x, uint32_t y, uint32_t z, uint32_t outer, uint32_t camera, uint32_t height_spread, uint32_t inner, uint32_t flags, uint32_t first_class, uint32_t class_count, uint32_t first_slot, uint32_t slot_mask, uint8_t mode, float size_base, float size_range, uint32_t ground_flags));
// May destroy the flyer.
GAME_ROUTINE(flyer_update, 0x15175958, void(Out flyer));
GAME_ROUTINE(flyer_update_wake, 0x15176B84, void(Out flyer));
GAME_ROUTINE(ground_flyer_update, 0x1517685C, void(Out object));
GAME_ROUTINE(flyer_draw, 0x15176DF0, Ptr(Out list, Out flyer, uint32_t not_read_a));
GAME_ROUTINE(ground_flyer_draw, 0x151770C8, Ptr(Out list, Out object, int16_t view));
GAME_ROUTINE(flyer_wing_animate, 0x1517725C, void(uint8_t slot));
GAME_ROUTINE(effect_vertex_sway, 0x15179DB0, void(uint8_t slot));

} // namespace game
