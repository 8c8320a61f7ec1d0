#pragma once
// Side trails: the two ribbons (wake arms on water) a character's effect
// holder keeps beside its path, one each side at the holder's distance.
// Each is a lit object with a ring of ten points that drift outward, widen
// and fade; the ribbon through them is drawn with a scrolling texture. A
// trail whose anchor is lost waits in a small handler object until the
// character has joints again.
#include "game/record_view.h"

namespace game {

// The holder's slots (a class-46 character effect with a caller tail).
#define GAME_TRAIL_HOLDER_FIELDS(X)                               \
    X(character, 0x18, uint32_t, 1)                               \
    X(character_id, 0x1C, uint8_t, 1)                             \
    X(contact, 0x34, uint8_t, 36)   /* the FloorContact trails copy */ \
    X(trail_6, 0x58, uint32_t, 1)                                 \
    X(watch_6, 0x5C, uint32_t, 1)                                 \
    X(trail_7, 0x60, uint32_t, 1)                                 \
    X(watch_7, 0x64, uint32_t, 1)                                 \
    X(distance, 0x68, float, 1)

namespace trail_holder {
inline constexpr uint32_t object_class = 46;
inline constexpr uint32_t slots_end = 0x78;  // the holder slots the effects use end here
GAME_TRAIL_HOLDER_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_TRAIL_HOLDER_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace trail_holder

// The 80-byte tail of a trail.
#define GAME_SIDE_TRAIL_FIELDS(X)                                              \
    X(holder, 0x00, uint32_t, 1)       /* 0 once released */                 \
    X(flags, 0x04, uint8_t, 1)         /* 1 released, 2 fade oldest, 4 fade newest */ \
    X(density, 0x08, float, 1)         /* points per unit moved */             \
    X(owed, 0x0C, float, 1)                                                    \
    X(last, 0x10, float, 3)            /* where the last point went */         \
    X(age_carry, 0x1C, float, 1)                                               \
    X(ref_x, 0x20, float, 1)           /* the character last frame */          \
    X(ref_z, 0x24, float, 1)                                                   \
    X(s_next, 0x28, int16_t, 1)                                                \
    X(colour, 0x2A, uint8_t, 3)                                                \
    X(life, 0x2E, int16_t, 1)                                                  \
    X(alpha, 0x30, int16_t, 1)                                                 \
    X(hold, 0x32, int16_t, 1)                                                  \
    X(decay, 0x34, int16_t, 1)                                                 \
    X(half_width, 0x38, float, 1)                                              \
    X(growth, 0x3C, float, 1)                                                  \
    X(old_count, 0x40, uint8_t, 1)                                             \
    X(old_step, 0x41, uint8_t, 1)                                              \
    X(new_count, 0x42, uint8_t, 1)                                             \
    X(new_step, 0x43, uint8_t, 1)                                              \
    X(s_step, 0x44, uint8_t, 1)                                                \
    X(s_spread, 0x45, uint8_t, 1)                                              \
    X(t_offset, 0x46, int16_t, 1)                                              \
    X(t_scroll, 0x48, int16_t, 1)                                              \
    X(t_span, 0x4A, int16_t, 1)                                                \
    X(drift, 0x4C, float, 1)

namespace side_trail {
inline constexpr uint32_t tail_size = 80, point_size = 36, capacity = 10;
inline constexpr uint8_t routine = 5;
inline constexpr uint8_t released = 0x01, fade_oldest = 0x02, fade_newest = 0x04;
inline constexpr uint16_t attached = 0x02, placed = 0x04;  // descriptor flags
GAME_SIDE_TRAIL_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SIDE_TRAIL_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace side_trail

// A point of the ring: stored x, z, then the height.
#define GAME_SIDE_TRAIL_POINT_FIELDS(X) \
    X(x, 0x00, float, 1)                \
    X(z, 0x04, float, 1)                \
    X(y, 0x08, float, 1)                \
    X(width, 0x0C, float, 1)            \
    X(alpha, 0x10, int16_t, 1)          \
    X(hold, 0x12, int16_t, 1)           \
    X(fade, 0x14, int16_t, 1)           \
    X(s, 0x16, int16_t, 1)              \
    X(life, 0x18, int16_t, 1)           \
    X(vx, 0x1C, float, 1)               \
    X(vz, 0x20, float, 1)

namespace side_trail_point {
GAME_SIDE_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SIDE_TRAIL_POINT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace side_trail_point

namespace side_trail_data {
inline constexpr vaddr turn_step = 0x800A8CE0;       // float: below it the facing decides
inline constexpr vaddr dry_height = 0x800A8CE4;      // float: a surface height below it is none
inline constexpr vaddr density = 0x800A8CE8, half_width = 0x800A8CEC;
inline constexpr vaddr age_bound = 0x800A8CF0, move_step = 0x800A8CF4;
inline constexpr vaddr lay_bound = 0x800A8CF8, lay_dry_height = 0x800A8CFC;
inline constexpr vaddr draw_still = 0x800A8D00;
inline constexpr vaddr colours = 0x800AB414;         // 3 bytes per room effect variant
inline constexpr vaddr sprite = 0x80090E0C;
inline constexpr vaddr texture_lut_mode = 0x800D2C9C;
inline constexpr uint32_t release_message = 10, removed_message = 0;
inline constexpr uint8_t watch_update = 11, watch_kind = 6;
} // namespace side_trail_data

// A live class-46 holder whose block holds every effect slot (+0x58..+0x77).
bool effect_holder_live(uint8_t* rdram, vaddr holder);

// -> 1 with the anchor beside the character, 0 without joints.
GAME_ROUTINE(wake_anchor_point, 0x1519EF90, uint32_t(Ptr tail, uint8_t side, Out out));
GAME_ROUTINE(side_trail_create, 0x1519F1C8, PtrOrNull(Ptr holder, uint8_t side));
GAME_ROUTINE(wake_arms_start, 0x1519F3B8, void(Out holder));
GAME_ROUTINE(side_trail_pair_stop, 0x1519F400, void(Ptr holder));
GAME_ROUTINE(side_trail_release, 0x1519F48C, void(Out trail));
// Lit-object routines 5: the updates give 0 to end the trail; the draw gives the list.
GAME_ROUTINE(wake_arm_age_points, 0x1519F4F0, uint32_t(Out arm));
GAME_ROUTINE(wake_arm_lay_points, 0x1519F7F0, uint32_t(Out arm));
GAME_ROUTINE(side_trail_draw, 0x1519FE6C, Ptr(Out trail, Out dl, int16_t viewport));
// Kinds 6 and 7.
GAME_ROUTINE(side_trail_destroy, 0x1519F108, void(Out trail));
GAME_ROUTINE(wake_arm_destroy_free, 0x1519F168, void(Out arm));
GAME_ROUTINE(side_trail_message, 0x151A0950, void(Out trail, Ptr data, uint8_t code));
// The waiting handler object: update 11, kind 6.
GAME_ROUTINE(side_trail_watch_update, 0x151A084C, void(Out watcher));
GAME_ROUTINE(side_trail_watch_unlink, 0x151A0928, void(Ptr watcher));
GAME_ROUTINE(side_trail_watch_message, 0x151A09B4, void(Out watcher, Ptr data, uint8_t code));

} // namespace game
