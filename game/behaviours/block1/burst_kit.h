#pragma once
// What the block's one-shot bursts share: a record built on the console
// stack (zeroed first, so bytes a burst leaves unwritten are 0), the
// ring-spawn callback arguments, and the chunk render blocks.
#include "game/behaviours/block1/death_effects.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game::block1_bursts {

// A record on the stack for a service to read.
struct Fill {
    uint8_t* rdram;
    vaddr base;

    Fill(uint8_t* r, vaddr at, uint32_t size) : rdram(r), base(at) {
        for (vaddr a = at; a < at + size; a += 4) write_u32(r, a, 0);
    }
    void b(uint32_t at, int32_t v) const { write_u8(rdram, base + at, static_cast<uint8_t>(v)); }
    void h(uint32_t at, int32_t v) const { write_u16(rdram, base + at, static_cast<uint16_t>(v)); }
    void w(uint32_t at, uint32_t v) const { write_u32(rdram, base + at, v); }
    void f(uint32_t at, float v) const { write_f32(rdram, base + at, v); }
    // The game-data word at `from` (usually a float) copied into the record.
    void copy(uint32_t at, vaddr from) const { w(at, read_u32(rdram, from)); }
    void v3(uint32_t at, const Vec3& v) const { write_vec3(rdram, base + at, v); }
    void bytes(uint32_t at, std::initializer_list<int32_t> list) const {
        for (int32_t v : list) b(at++, v);
    }
    void words(uint32_t at, std::initializer_list<uint32_t> list) const {
        for (uint32_t v : list) w(at, v), at += 4;
    }
    vaddr operator+(uint32_t at) const { return base + at; }
};

inline float data_float(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// The table cosine of a byte angle (S in the effect notes).
inline float S(uint8_t* rdram, recomp_context* ctx, int32_t a) {
    return cosine_of_byte_angle(rdram, ctx, static_cast<uint32_t>(a) & 0xFF);
}

// The direction of yaw a and pitch b scaled by v: (v S(b) S(a - 64), -v S(b - 64), v S(b) S(a)).
inline Vec3 direction(uint8_t* rdram, recomp_context* ctx, int32_t a, int32_t b, float v) {
    const float sb = S(rdram, ctx, b);
    return {v * sb * S(rdram, ctx, a - 64), -v * S(rdram, ctx, b - 64), v * sb * S(rdram, ctx, a)};
}

// What a ring or line spawner hands each point's callback.
struct RingPoint {
    uint32_t style, index;
    Vec3 p, centre;
    uint32_t angle;
    int32_t reference;
    float radius;
    uint32_t word1;
    float user;
    uint32_t word2;
    uint32_t tag;

    // The words are read in the body, in their order, so that the call census
    // sees all fifteen.
    RingPoint(uint8_t* rdram, const recomp_context* ctx) {
        style = U32(ctx->r4);
        index = U32(ctx->r5);
        p = Vec3{bits_float(ctx->r6), bits_float(ctx->r7), arg_float(rdram, ctx, 4)};
        centre = Vec3{arg_float(rdram, ctx, 5), arg_float(rdram, ctx, 6), arg_float(rdram, ctx, 7)};
        angle = arg_word(rdram, ctx, 8);
        reference = static_cast<int16_t>(arg_word(rdram, ctx, 9));
        radius = arg_float(rdram, ctx, 10);
        word1 = arg_word(rdram, ctx, 11);
        user = arg_float(rdram, ctx, 12);
        word2 = arg_word(rdram, ctx, 13);
        tag = arg_word(rdram, ctx, 14) & 0xFF;
    }
};

// The 32-byte block copied into each chunk of the chunk-ring services:
// words 0, 0x00220005, 0x001D0600, 1, 59, 128, 32, then bytes 0 and 7.
inline void shaded_chunk_block(const Fill& r, uint32_t at) {
    r.words(at, {0, 0x00220005, 0x001D0600, 1, 59, 128, 32});
    r.bytes(at + 0x1C, {0, 7});
}

// The low byte of 255 - ((surface word >> 5) << 6): a chunk's brightness
// from the surface it stands on.
inline uint8_t surface_brightness(uint32_t surface) { return static_cast<uint8_t>(255 - ((surface >> 5) << 6)); }

// Truncation toward zero as the console's trunc.w.s does it (out-of-range
// values and NaN give its indefinite integer, never a host trap).
inline int32_t trunc32(float v) { return static_cast<int32_t>(trunc_w_s(v)); }
inline int32_t trunc16(float v) { return static_cast<int16_t>(trunc32(v)); }

} // namespace game::block1_bursts
