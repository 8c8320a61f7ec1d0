#pragma once
// Floor decals: small textured squares lying on the ground for a while,
// laid flat or fitted to the floor triangle under a point, animated and
// drawn as two triangles through the render-state cache.
#include "game/gfx/display_list.h"
#include "game/record_view.h"

namespace game {

// FloorDecal (96 bytes, class 15, or 67).
#define GAME_FLOOR_DECAL_FIELDS(X)                                                  \
    X(vertices, 0x10, uint8_t, 64)   /* four 16-byte vertices */                    \
    X(timer, 0x50, int16_t, 1)       /* drawn from 2; 0, -3, -2: ending; -1 kept */ \
    X(frame_position, 0x52, int16_t, 1) /* 1/256 frame */                           \
    X(frame_speed, 0x54, int16_t, 1)                                                \
    X(colour, 0x56, uint16_t, 1)     /* 5-5-5-1; 0: the texture's own */            \
    X(sprite, 0x58, uint8_t, 1)                                                     \
    X(flags, 0x59, uint8_t, 1)

namespace floor_decal {
inline constexpr uint32_t size = 96;
inline constexpr uint8_t class_plain = 15, class_alt = 67;
// Vertex fields.
inline constexpr uint32_t vx = 0, vy = 2, vz = 4, vflag = 6, vs = 8, vt = 10;
GAME_FLOOR_DECAL_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_FLOOR_DECAL_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace floor_decal

namespace decal_flags {
inline constexpr uint8_t overlay = 0x01;
inline constexpr uint8_t flat = 0x02;
inline constexpr uint8_t one_shot = 0x04;
inline constexpr uint8_t texture_only = 0x08;
} // namespace decal_flags

namespace floor_decal_data {
// Corner (s, t) pairs by sprite width 16, 32 and 64 (any other).
inline constexpr vaddr corner_st_16 = 0x800A6FF0;
inline constexpr vaddr corner_st_32 = 0x800A6FE0;
inline constexpr vaddr corner_st_64 = 0x800A6FD0;
inline constexpr vaddr probe_angle_factor = 0x800A7154;    // degrees to radians
inline constexpr vaddr texture_angle_factor = 0x800A7150;
inline constexpr vaddr first_axis_cap = 0x800A7148;        // squared lengths
inline constexpr vaddr second_axis_cap = 0x800A714C;
inline constexpr vaddr zero_divisor = 0x800A7144;
inline constexpr vaddr probe_no_floor = 0x800A7158;
} // namespace floor_decal_data

// -> the decal or 0
GAME_ROUTINE(floor_decal_object_create, 0x15171CA0,
             PtrOrNull(int16_t timer, uint16_t colour, uint8_t sprite, uint8_t flags, int16_t speed, uint32_t select,
                       uint8_t tag, uint32_t group));
// The angle in degrees.
GAME_ROUTINE(floor_decal_create, 0x15171D4C,
             void(FloatReg x, FloatReg y, float z, uint32_t timer, uint32_t colour, uint32_t sprite, float angle,
                  int32_t offset, int32_t size, uint32_t flags, uint32_t speed, uint32_t select, uint8_t tag,
                  uint32_t group));
GAME_ROUTINE(floor_decal_create_b, 0x15171F04,
             void(FloatReg x, FloatReg y, float z, Ptr triangle, uint32_t timer, uint32_t colour, uint32_t sprite,
                  int32_t size, uint32_t flags, uint32_t speed, uint32_t select, uint8_t tag, uint32_t group));
GAME_ROUTINE(floor_decal_update, 0x15171FC0, void(Out decal));
// The class draw handler -> the list after the decal.
GAME_ROUTINE(func_151720C4, 0x151720C4, Ptr(Out list, Ptr decal, uint32_t not_read_a));
// -> 1 placed
GAME_ROUTINE(floor_decal_fit_floor, 0x15172B20,
             uint32_t(Out vertices, float x, float y, float z, float angle, int32_t offset, int32_t size,
                      uint16_t width));
// -> 1 placed
GAME_ROUTINE(floor_decal_fit_triangle, 0x151725FC,
             uint32_t(Out vertices, Ptr triangle, float x, float y, float z, float angle, int32_t size,
                      uint16_t width));

} // namespace game
