#pragma once
// Floor decals: small textured squares lying on the ground for a while,
// laid flat or fitted to the floor triangle under a point, animated and
// drawn as two triangles through the render-state cache.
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
inline constexpr uint32_t vertex_size = 16;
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

// (timer, colour, sprite, flags, sp: frame speed, class select, tag, group) -> decal or 0
GAME_ROUTINE(floor_decal_object_create, 0x15171CA0, uint32_t(uint32_t timer, uint32_t colour, uint32_t sprite, uint32_t flags, uint32_t speed, uint32_t select, uint32_t tag, uint32_t group));
// (x f12, y f14, z, timer, sp: colour, sprite, angle, offset, size, flags,
// frame speed, class select, tag, group)
GAME_ROUTINE(floor_decal_create, 0x15171D4C, uint32_t(FloatReg a0, FloatReg a1, float a2, uint32_t a3, uint32_t w4, uint32_t w5, float w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13));
// (x f12, y f14, z, triangle, sp: timer, colour, sprite, size, flags, frame
// speed, class select, tag, group)
GAME_ROUTINE(floor_decal_create_b, 0x15171F04, uint32_t(FloatReg a0, FloatReg a1, float a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12));
GAME_ROUTINE(floor_decal_update, 0x15171FC0, void(Out d));
// (dl, decal, view) -> dl: the class draw handler.
GAME_ROUTINE(func_151720C4, 0x151720C4, uint32_t(Ptr dl, Ptr d));
// (vertices, x, y, z, sp: angle, offset, size, sprite width) -> 1 placed
GAME_ROUTINE(floor_decal_fit_floor, 0x15172B20, uint32_t(uint32_t vertices, float a1, float a2, float a3, float w4, uint32_t w5, uint32_t size, uint32_t width));
// (vertices, triangle, x, y, sp: z, angle, size, sprite width) -> 1 placed
GAME_ROUTINE(floor_decal_fit_triangle, 0x151725FC, uint32_t(uint32_t vertices, Ptr triangle, float a2, float a3, float w4, float w5, uint32_t w6, uint32_t width));

} // namespace game
