#pragma once
// What the hand-written routines of the world walk share: registers by
// number, and the console frame in which a routine keeps the callee-saved
// registers it uses while its state lives in them. The frame is opened by
// the routine's interface entry and closed by its common exit, so an
// internal entry, reached with the frame open, ends the routine the same way.
#include "game/kit.h"

namespace game::routine_frame {

inline gpr& reg(recomp_context* ctx, unsigned n) { return (&ctx->r0)[n]; }
inline fpr& freg(recomp_context* ctx, unsigned n) { return (&ctx->f0)[n]; }
inline const fpr& freg(const recomp_context* ctx, unsigned n) { return (&ctx->f0)[n]; }

enum Gpr : unsigned { at = 1, v0 = 2, a0 = 4, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7,
                      s0 = 16, s1, s2, s3, s4, s5, s6, s7, t8, t9, sp = 29, ra = 31 };

// Offsets of the saved registers: s0-s7 as doublewords from `s_at`, ra at
// `ra_at`, and, when `f_at` is not 0, the even floats f20-f30 from there.
struct Layout {
    uint32_t size;
    uint32_t s_at;
    uint32_t ra_at;
    uint32_t f_at;
};

inline void open(uint8_t* rdram, recomp_context* ctx, const Layout& l) {
    ctx->r29 = SUB32(ctx->r29, l.size);
    const vaddr sp = U32(ctx->r29);
    for (unsigned i = 0; i < 8; i++) write_u64(rdram, sp + l.s_at + 8 * i, static_cast<uint64_t>(reg(ctx, s0 + i)));
    write_u64(rdram, sp + l.ra_at, static_cast<uint64_t>(ctx->r31));
    if (l.f_at != 0) {
        for (unsigned i = 0; i < 6; i++) write_u64(rdram, sp + l.f_at + 8 * i, freg(ctx, 20 + 2 * i).u64);
    }
}

inline void close(uint8_t* rdram, recomp_context* ctx, const Layout& l) {
    const vaddr sp = U32(ctx->r29);
    for (unsigned i = 0; i < 8; i++) reg(ctx, s0 + i) = static_cast<gpr>(read_u64(rdram, sp + l.s_at + 8 * i));
    ctx->r31 = static_cast<gpr>(read_u64(rdram, sp + l.ra_at));
    if (l.f_at != 0) {
        for (unsigned i = 0; i < 6; i++) freg(ctx, 20 + 2 * i).u64 = read_u64(rdram, sp + l.f_at + 8 * i);
    }
    ctx->r29 = ADD32(ctx->r29, l.size);
}

} // namespace game::routine_frame
