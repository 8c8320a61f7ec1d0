#pragma once
// Class-51 ribbons: a textured band of ten chain points stretched between
// two endpoints, drawn as a camera-facing strip. Everything they do comes
// from hooks picked by index out of game-data tables: how the endpoints are
// found each frame, what shape the chain takes, how the band is coloured,
// and what messages and destruction do with the caller's tail. The joint
// pair tail hangs a ribbon between joints of one or two characters on
// behalf of an owner object that keeps it in a slot.
#include "game/camera/camera_record.h"
#include "game/record_view.h"

namespace game {

// The 56-byte template a ribbon copies to object offset 0x10.
#define GAME_RIBBON_TEMPLATE_FIELDS(X)                                         \
    X(flags, 0x00, uint8_t, 1)                                                 \
    X(lifetime, 0x02, int16_t, 1)      /* ticks, counted only when timed */    \
    X(start, 0x04, float, 3)           /* the first endpoint */                \
    X(end, 0x10, float, 3)             /* the second endpoint */               \
    X(first_hook, 0x1C, int8_t, 1)     /* endpoint hook, -1 none */            \
    X(second_hook, 0x1D, int8_t, 1)                                            \
    X(colour_hook, 0x1E, uint8_t, 1)                                           \
    X(half_width, 0x20, float, 1)                                              \
    X(shape_hook, 0x24, int8_t, 1)     /* -1 none */                           \
    X(length, 0x28, float, 1)                                                  \
    X(spring_gain, 0x2C, float, 1)                                             \
    X(spring_factor, 0x30, float, 1)                                           \
    X(kind, 0x34, uint8_t, 1)          /* picks the message and destroy hooks */

namespace ribbon_template {
inline constexpr uint32_t size = 56;
GAME_RIBBON_TEMPLATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_RIBBON_TEMPLATE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace ribbon_template

// The ribbon object: the listed-object header, the template, the chain.
#define GAME_RIBBON_FIELDS(X)                                                   \
    X(flags, 0x10, uint8_t, 1)                                                  \
    X(lifetime, 0x12, int16_t, 1)                                               \
    X(start, 0x14, float, 3)                                                    \
    X(end, 0x20, float, 3)                                                      \
    X(first_hook, 0x2C, int8_t, 1)                                              \
    X(second_hook, 0x2D, int8_t, 1)                                             \
    X(colour_hook, 0x2E, uint8_t, 1)                                            \
    X(half_width, 0x30, float, 1)                                               \
    X(shape_hook, 0x34, int8_t, 1)                                              \
    X(length, 0x38, float, 1)                                                   \
    X(spring_gain, 0x3C, float, 1)                                              \
    X(spring_factor, 0x40, float, 1)                                            \
    X(kind, 0x44, uint8_t, 1)                                                   \
    X(points, 0x48, float, 60)          /* ten points: position, velocity */    \
    X(length_squared, 0x138, float, 1)                                          \
    X(texture_step, 0x13C, int32_t, 1)  /* t per segment, 10.5 fixed point */   \
    X(scratch_slots, 0x140, uint32_t, 4)

namespace ribbon {
inline constexpr uint32_t object_class = 51, size = 0x150, tail = 0x150;
inline constexpr uint32_t template_at = 0x10, point_count = 10, point_size = 24;
// Flag bits: timed; the chain needs placing again; either endpoint pending.
inline constexpr uint8_t timed = 0x01, rebuild = 0x02, first_pending = 0x04, second_pending = 0x08;
inline constexpr uint8_t hidden = rebuild | first_pending | second_pending;
inline constexpr int8_t no_hook = -1;
GAME_RIBBON_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_RIBBON_FIELDS(GAME_RECORD_FIELD_INFO)};
constexpr vaddr point_at(vaddr ribbon, uint32_t k) { return ribbon + 0x48 + point_size * k; }
} // namespace ribbon

#define GAME_RIBBON_POINT_FIELDS(X) \
    X(position, 0x00, float, 3)     \
    X(velocity, 0x0C, float, 3)

namespace ribbon_point {
GAME_RIBBON_POINT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_RIBBON_POINT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace ribbon_point

// The 48-byte tail of a ribbon hung between two joints.
#define GAME_JOINT_PAIR_TAIL_FIELDS(X)                            \
    X(first, 0x00, uint32_t, 1)        /* character record */     \
    X(first_id, 0x04, uint8_t, 1)                                 \
    X(first_joint, 0x05, uint8_t, 1)                              \
    X(first_offset, 0x08, float, 3)    /* on the joint */         \
    X(second, 0x14, uint32_t, 1)                                  \
    X(second_id, 0x18, uint8_t, 1)                                \
    X(second_joint, 0x19, uint8_t, 1)                             \
    X(second_offset, 0x1C, float, 3)                              \
    X(owner, 0x28, uint32_t, 1)        /* 0 none */               \
    X(owner_slot, 0x2C, uint8_t, 1)    /* owner word 0x38 + 4 slot */

namespace joint_pair_tail {
inline constexpr uint32_t size = 48, owner_slots = 0x38;
GAME_JOINT_PAIR_TAIL_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_JOINT_PAIR_TAIL_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace joint_pair_tail

// Game data the ribbons read: the five hook tables (console addresses of
// routines) and the shapes' constants.
namespace ribbon_data {
inline constexpr vaddr endpoint_hooks = 0x8008FAF0, shape_hooks = 0x8008FAF8, colour_hooks = 0x8008FB10;
inline constexpr vaddr message_hooks = 0x8008FB68, destroy_hooks = 0x8008FB70;
// Entries each table holds before the next one starts.
inline constexpr uint32_t endpoint_entries = 2, shape_entries = 6, colour_entries = 22, kind_entries = 2;
inline constexpr vaddr length_divisor = 0x800AA390;
inline constexpr vaddr line_steps = 0x800AA394;  // x, y, z
inline constexpr vaddr arc_threshold = 0x800AA3A0, arc_start = 0x800AA3A4, arc_step = 0x800AA3A8;
inline constexpr vaddr origin_height = 0x800AA3AC;
inline constexpr vaddr hang_threshold = 0x800AA3B0, hang_step = 0x800AA3B4;
inline constexpr vaddr spring_threshold = 0x800AA3B8, spring_step = 0x800AA3C0;
inline constexpr vaddr x_line_step = 0x800AA3C4, fixed_line_step = 0x800AA3C8;
inline constexpr vaddr camera_velocity = 0x800A5480;  // 3 floats
inline constexpr vaddr camera_timers = 0x800DBFF4;    // 4 bytes read as one word
inline constexpr vaddr sprite = 0x80090DE8;           // sprite 54's table entry
inline constexpr uint32_t sprite_index = 54;
inline constexpr vaddr render_modes = 0x800A4AC8;     // 8 bytes an entry
inline constexpr vaddr palette_mode = 0x800D2C9C;
inline constexpr vaddr camera_records = 0x800DBFF0;   // word: the first camera record
inline constexpr uint32_t camera_eye = 0x2F8;
inline constexpr uint32_t scratch_bytes = 400;
inline constexpr uint32_t vertex_colour = 0xFF6464FF;
} // namespace ribbon_data

// scale: of the texture.
GAME_ROUTINE(ribbon_create, 0x151B30B0, PtrOrNull(Ptr source, float scale, uint32_t tail, uint8_t tag, uint32_t group));
// Class 51: update, draw, message, destroy and free.
GAME_ROUTINE(ribbon_update, 0x151B3184, void(Out ribbon));
GAME_ROUTINE(ribbon_draw, 0x151B32C8, Ptr(Out dl, Out ribbon, int16_t view));
GAME_ROUTINE(ribbon_message, 0x151B3A34, void(Ptr ribbon, Ptr data, uint8_t code));
GAME_ROUTINE(ribbon_release, 0x151B4C1C, void(Out ribbon));
GAME_ROUTINE(ribbon_destroy, 0x151B4C6C, void(Out ribbon));
GAME_ROUTINE(ribbon_free, 0x151B4C98, void(Out ribbon));

// Shape hooks -> 1.
GAME_ROUTINE(ribbon_shape_line, 0x151B3A7C, uint32_t(Out ribbon));
GAME_ROUTINE(ribbon_shape_arc, 0x151B3CF0, uint32_t(Out ribbon));
GAME_ROUTINE(ribbon_shape_hang, 0x151B3FDC, uint32_t(Out ribbon));
GAME_ROUTINE(ribbon_shape_spring, 0x151B42A4, uint32_t(Out ribbon));
GAME_ROUTINE(ribbon_shape_x_line, 0x151B48DC, uint32_t(Out ribbon));
GAME_ROUTINE(ribbon_shape_fixed_line, 0x151B4B78, uint32_t(Out ribbon));

// Endpoint hooks (which 1: the first, 0: the second) -> 1 keep, 0 destroy.
GAME_ROUTINE(ribbon_end_char_origin, 0x151B3F28, uint32_t(Out ribbon, Out out, uint8_t which));
GAME_ROUTINE(ribbon_end_joint_pair, 0x151B2FA0, uint32_t(Out ribbon, Out out, uint8_t which));
// -> 1 keep, 0 destroy.
GAME_ROUTINE(ribbon_joint_pair_point, 0x151B47D8, uint32_t(Out ribbon, Ptr tail, Out out, uint8_t which));
// Message and destroy hooks of joint-pair ribbons.
GAME_ROUTINE(ribbon_joint_pair_message, 0x151B3040, void(Out ribbon, Ptr data, uint8_t code));
GAME_ROUTINE(ribbon_owner_slot_clear, 0x151B2950, void(Ptr ribbon));
// Colour hooks -> 1.
GAME_ROUTINE(ribbon_colour_default, 0x151B498C, uint32_t(Ptr ribbon, Out set_bits, Out clear_bits, Out prim_red, Out prim_green, Out prim_blue, Out prim_alpha, Out env_red, Out env_green, Out env_blue, Out env_alpha, Out other_high, Out render_mode, Out combine));
GAME_ROUTINE(ribbon_colour_tint, 0x151B4A14, uint32_t(Ptr ribbon, Out set_bits, Out clear_bits, Out prim_red, Out prim_green, Out prim_blue, Out prim_alpha, Out env_red, Out env_green, Out env_blue, Out env_alpha, Out other_high, Out render_mode, Out combine));

} // namespace game
