#pragma once
// What the level-object handlers share: typed access to the fields of the
// object they run for, the frame's ticks, the game's float-to-integer
// conversion and the two-bit state of +0x73.
#include "game/gfx/dbobj.h"
#include "game/hud/angles.h"
#include "game/kit.h"
#include "game/setpieces/external_routines.h"

namespace game::setpieces {

struct Object {
    uint8_t* rdram;
    vaddr at;

    float f32(uint32_t off) const { return read_f32(rdram, at + off); }
    void f32(uint32_t off, float v) const { write_f32(rdram, at + off, v); }
    int16_t s16(uint32_t off) const { return read_s16(rdram, at + off); }
    void s16(uint32_t off, int32_t v) const { write_u16(rdram, at + off, static_cast<uint16_t>(v)); }
    uint32_t u32(uint32_t off) const { return read_u32(rdram, at + off); }
    int32_t s32(uint32_t off) const { return read_s32(rdram, at + off); }
    void u32(uint32_t off, uint32_t v) const { write_u32(rdram, at + off, v); }
    uint8_t u8(uint32_t off) const { return read_u8(rdram, at + off); }
    void u8(uint32_t off, uint32_t v) const { write_u8(rdram, at + off, static_cast<uint8_t>(v)); }

    uint32_t params() const { return u32(dbobj::routine_params); }
    // Bit 2 of +0x4F: a player stood on the object at the last player update.
    bool player_on() const { return (u8(dbobj::collision_flags) & dbobj::carries) != 0; }
    // The two-bit state of doors, plates, movers, flaps and gates; bit 2 the lock.
    uint32_t state() const { return u8(dbobj::set_up_byte) & 3; }
    void state(uint32_t s) const { u8(dbobj::set_up_byte, (u8(dbobj::set_up_byte) & ~3u) | (s & 3)); }
    bool locked() const { return (u8(dbobj::set_up_byte) & 4) != 0; }
    // The object's index in the object table.
    uint32_t index() const { return (at - read_u32(rdram, dbobjs)) / dbobj::size; }
};

inline int32_t frame_ticks(uint8_t* rdram) { return read_s32(rdram, setpiece_at::frame_ticks); }

// The game's float-to-integer conversion (truncation toward zero).
inline int32_t trunc(float f) { return trunc_w_s(f); }
// Sine and cosine of a byte angle through the game's own routines.
inline float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    return fn::byte_angle_sinf(rdram, ctx, angle & 0xFF);
}
inline float byte_cos(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    return fn::byte_angle_cosf(rdram, ctx, angle & 0xFF);
}

// One wrap into [0, 360), as the spinners and swings do.
inline float wrap_once_360(float a) {
    if (a < 0.0f) return a + 360.0f;
    if (a >= 360.0f) return a - 360.0f;
    return a;
}

// Sign-extended low ten bits of a parameter word: an angle in degrees.
inline int32_t signed10(uint32_t word) { return static_cast<int32_t>(word << 22) >> 22; }

} // namespace game::setpieces
