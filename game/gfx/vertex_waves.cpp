/*
 * Displaces vertex heights with a travelling cosine wave, and for some kinds also writes colours
 * or normals. The public entries put their arguments into the registers the loop works from, and
 * run_loop then handles vertices one by one until the 16-bit count runs out. The inner loop
 * entries skip that preparation and continue from whatever the registers hold. When a run ends,
 * the phase in the shared wave state moves on by its speed, so the next call draws the wave a
 * little further along.
 */
#include "game/gfx/vertex_waves.h"

#include "game/frame.h"

namespace game {

namespace {

constexpr uint32_t vertex_bytes = 16;

// The uniform kinds take one amplitude from the wave state, the others one per vertex. The colour
// kinds also write three colour bytes, and normals writes a normal into the same three bytes.
enum class Kind { per_vertex, uniform, colour_uniform, colour_per_vertex, normals };

// w(a) = cos(2·pi·a / 256) from the quarter-wave table.
float wave(uint8_t* rdram, vaddr table, uint32_t a) {
    // The mask lets callers pass differences that went below zero. The table needs 65 entries, 0
    // to 64, and the rest is mirrored: 100 reads -table[28] and 200 reads table[56].
    a &= 0xFF;
    if (a < 65) return read_f32(rdram, table + 4 * a);
    if (a < 129) return -read_f32(rdram, table + 4 * (128 - a));
    if (a < 193) return -read_f32(rdram, table + 4 * (a - 128));
    return read_f32(rdram, table + 4 * (256 - a));
}

int32_t nearest(float v) { return cvt_w_s(v); }

// The loop's registers (see the header).
struct Loop {
    vaddr dst;
    uint32_t left;
    vaddr state, params, offsets, amplitudes, src;
    uint32_t p;
    vaddr table;

    static Loop load(const recomp_context* ctx) {
        return {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7), U32(ctx->r8), U32(ctx->r9), U32(ctx->r10),
                U32(ctx->r11), U32(ctx->r22)};
    }
    // table is not written back, because the loop never changes it and r22 still holds it.
    void store(recomp_context* ctx) const {
        ctx->r4 = reg_of(dst);
        ctx->r5 = reg_of(left);
        ctx->r6 = reg_of(state);
        ctx->r7 = reg_of(params);
        ctx->r8 = reg_of(offsets);
        ctx->r9 = reg_of(amplitudes);
        ctx->r10 = reg_of(src);
        ctx->r11 = reg_of(p);
    }
};

bool per_vertex_amplitude(Kind k) { return k == Kind::per_vertex || k == Kind::colour_per_vertex || k == Kind::normals; }

void colour(uint8_t* rdram, const Loop& l, float w, bool flat) {
    // The wave becomes a fixed-point factor with 1024 as one. For w = -0.5, base 128 and depth 64,
    // that is 128 + (-512 * 64 >> 10) = 96. A flat vertex gets the base colour.
    const int32_t m = flat ? 0 : nearest(w * 1024.0f);
    for (uint32_t ch = 0; ch < 3; ch++) {
        const int32_t base = read_u8(rdram, l.params + 2 * ch), depth = read_u8(rdram, l.params + 2 * ch + 1);
        write_u8(rdram, l.dst + 12 + ch, static_cast<uint8_t>(base + (low32(static_cast<int64_t>(m) * depth) >> 10)));
    }
}

// The normal routine takes each of its six values a vertex from
// wave_lookup, in the registers that entry keeps: the angle in t4, the table
// in s6 (t9 and s7 hold 256 and 128 throughout the loop), the value back in
// f8. The other routines look the table up in place.
float lookup(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    ctx->r12 = reg_of(a);
    fn::wave_lookup(rdram, ctx);
    return ctx->f8.fl;
}

void normal(uint8_t* rdram, recomp_context* ctx, const Loop& l, uint32_t a, bool flat) {
    // A vertex without a wave has its normal straight up.
    int32_t n[3] = {0, 127, 0};
    if (!flat) {
        // Subtracting 64, a quarter turn, makes the cosine lookup a sine. q is therefore a tilt of
        // -64 to 64, steepest where the wave crosses zero and level at its crests.
        const int32_t q = nearest(64.0f * lookup(rdram, ctx, a - 64));
        const float ny = 127.0f * lookup(rdram, ctx, static_cast<uint32_t>(q));
        const float h = 127.0f * lookup(rdram, ctx, static_cast<uint32_t>(q - 64));
        // The params byte is the compass direction of the tilt and splits the horizontal part h
        // between x and z. With a = 64 and b = 0, q is 64, h is 127 and the normal points along z.
        const uint32_t b = read_u8(rdram, l.params);
        const float cb = lookup(rdram, ctx, b), sb = lookup(rdram, ctx, b - 64);
        n[0] = nearest(h * sb);
        n[1] = nearest(ny);
        n[2] = nearest(h * cb);
    }
    for (uint32_t k = 0; k < 3; k++) write_u8(rdram, l.dst + 12 + k, static_cast<uint8_t>(n[k]));
}

// One vertex, then every pointer steps to the next.
void vertex(uint8_t* rdram, recomp_context* ctx, Kind kind, Loop& l) {
    // Taking the phase from the vertex's offset makes the wave travel as the phase grows. Offset
    // 10 with p = 20 wraps to angle 246.
    const uint32_t a = (read_u8(rdram, l.offsets) - l.p) & 0xFF;
    const float amplitude = per_vertex_amplitude(kind) ? read_f32(rdram, l.amplitudes) : read_f32(rdram, l.state + wave_state::amplitude);
    // Written as not greater than zero so that zero, negative and NaN amplitudes per vertex all
    // count as flat. A uniform amplitude has no such test, and a negative one turns the wave
    // upside down.
    const bool flat = per_vertex_amplitude(kind) && !(amplitude > 0.0f);
    const float w = flat ? 0.0f : kind == Kind::normals ? lookup(rdram, ctx, a) : wave(rdram, l.table, a);
    const int32_t d = flat ? 0 : nearest(w * amplitude);
    const int16_t y = read_s16(rdram, l.src + 2);
    if (kind == Kind::colour_uniform || kind == Kind::colour_per_vertex) colour(rdram, l, w, flat);
    if (kind == Kind::normals) normal(rdram, ctx, l, a, flat);
    // The height is taken from src, so with separate buffers the displacement does not build up
    // over frames. The other coordinates in dst are not copied and must already be there.
    write_u16(rdram, l.dst + 2, static_cast<uint16_t>(y + d));
    l.dst += vertex_bytes;
    l.src += vertex_bytes;
    l.offsets += 1;
    l.amplitudes += 4;
    // Normals use one direction byte per vertex. The colour kinds read the same six bytes for the
    // whole run, so their pointer stays.
    if (kind == Kind::normals) l.params += 1;
    l.left -= 1;
}

// The loop from the current vertex to the end, then the phase step.
void run_loop(uint8_t* rdram, recomp_context* ctx, Kind kind) {
    Loop l = Loop::load(ctx);
    do {
        vertex(rdram, ctx, kind, l);
    } while ((l.left & 0xFFFF) != 0);
    const uint16_t phase = read_u16(rdram, l.state + wave_state::phase);
    const int8_t speed = read_s8(rdram, l.state + wave_state::speed);
    // The phase keeps 12 bits and the speed is signed: 5 with speed -8 becomes 4093.
    write_u16(rdram, l.state + wave_state::phase, static_cast<uint16_t>((phase + speed) & 0xFFF));
    l.store(ctx);
}

// A public entry: the arguments into the loop's registers, the loop, and the
// caller's s6 and s7 back.
void run_public(uint8_t* rdram, recomp_context* ctx, Kind kind, vaddr params, vaddr offsets, vaddr amplitudes, vaddr src) {
    // s6 and s7 are callee-saved in the MIPS calling convention, so the caller expects them
    // unchanged; t9 is a temporary and needs no restoring.
    const gpr s6 = ctx->r22, s7 = ctx->r23;
    const vaddr state = U32(ctx->r6);
    ctx->r7 = reg_of(params);
    ctx->r8 = reg_of(offsets);
    ctx->r9 = reg_of(amplitudes);
    ctx->r10 = reg_of(src);
    // The angle is the top eight of the phase's twelve bits, so 0x7F3 gives 127. It is read once
    // and holds for the whole run.
    ctx->r11 = reg_of(read_u16(rdram, state + wave_state::phase) >> 4 & 0xFF);
    ctx->r5 = reg_of(U32(ctx->r5) & 0xFFFF);
    ctx->r22 = reg_of(quarter_wave_table);
    ctx->r25 = 256;
    ctx->r23 = 128;
    run_loop(rdram, ctx, kind);
    ctx->r22 = s6;
    ctx->r23 = s7;
}

} // namespace

RECOMP_FUNC void wave_height_per_vertex(uint8_t* rdram, recomp_context* ctx) {
    run_public(rdram, ctx, Kind::per_vertex, 0, U32(ctx->r7), arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5));
}

RECOMP_FUNC void wave_height_uniform(uint8_t* rdram, recomp_context* ctx) {
    // The zero stands for an amplitude array this kind has no use for: the pointer still steps
    // with each vertex but is never read through.
    run_public(rdram, ctx, Kind::uniform, 0, U32(ctx->r7), 0, arg_word(rdram, ctx, 4));
}

RECOMP_FUNC void wave_height_colour_uniform(uint8_t* rdram, recomp_context* ctx) {
    run_public(rdram, ctx, Kind::colour_uniform, U32(ctx->r7), arg_word(rdram, ctx, 4), 0, arg_word(rdram, ctx, 5));
}

RECOMP_FUNC void wave_height_colour_per_vertex(uint8_t* rdram, recomp_context* ctx) {
    run_public(rdram, ctx, Kind::colour_per_vertex, U32(ctx->r7), arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5),
               arg_word(rdram, ctx, 6));
}

RECOMP_FUNC void wave_height_normals(uint8_t* rdram, recomp_context* ctx) {
    run_public(rdram, ctx, Kind::normals, U32(ctx->r7), arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5),
               arg_word(rdram, ctx, 6));
}

RECOMP_FUNC void wave_lookup(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t a = U32(ctx->r12) & 0xFF;
    // The masked angle stays in r12 for the caller, beside the result in f8.
    ctx->r12 = a;
    ctx->f8.fl = wave(rdram, U32(ctx->r22), a);
}

RECOMP_FUNC void byte_fill(uint8_t* rdram, recomp_context* ctx) {
    const vaddr to = U32(ctx->r4);
    const uint8_t value = static_cast<uint8_t>(ctx->r5);
    const uint32_t count = U32(ctx->r6);
    // The first byte is written before the count is looked at, so a count of 0 still writes one.
    // Later bytes stop at the count or at the end of RAM.
    write_u8(rdram, to, value);
    for (uint32_t i = 1; i < count && in_ram(to + i); i++) write_u8(rdram, to + i, value);
}

// Wherever an entry lies in the loop, it does the current vertex from its beginning. That works
// because the pointers move only once a vertex is finished. These entries expect r22 to hold the
// table and r11 the angle, and they do not restore s6 or s7.
#define WAVE_ENTRY(name, kind) \
    RECOMP_FUNC void name(uint8_t* rdram, recomp_context* ctx) { run_loop(rdram, ctx, Kind::kind); }
WAVE_ENTRY(wave_height_per_vertex_loop, per_vertex)
WAVE_ENTRY(wave_height_per_vertex_apply, per_vertex)
WAVE_ENTRY(wave_height_per_vertex_store, per_vertex)
WAVE_ENTRY(wave_height_uniform_loop, uniform)
WAVE_ENTRY(wave_height_uniform_apply, uniform)
WAVE_ENTRY(wave_height_colour_uniform_loop, colour_uniform)
WAVE_ENTRY(wave_height_colour_uniform_apply, colour_uniform)
WAVE_ENTRY(wave_height_colour_per_vertex_loop, colour_per_vertex)
WAVE_ENTRY(wave_height_colour_per_vertex_apply, colour_per_vertex)
WAVE_ENTRY(wave_height_colour_per_vertex_store, colour_per_vertex)
WAVE_ENTRY(wave_height_normals_loop, normals)
WAVE_ENTRY(wave_height_normals_step1, normals)
WAVE_ENTRY(wave_height_normals_step2, normals)
WAVE_ENTRY(wave_height_normals_step3, normals)
WAVE_ENTRY(wave_height_normals_step4, normals)
WAVE_ENTRY(wave_height_normals_step5, normals)
WAVE_ENTRY(wave_height_normals_compose, normals)
WAVE_ENTRY(wave_height_normals_flat, normals)
WAVE_ENTRY(wave_height_normals_store, normals)
#undef WAVE_ENTRY

namespace {
const GameFunction functions[] = {
    GAME_FUNC(wave_height_per_vertex, 0x150A6FA0, 0),
    GAME_FUNC(wave_height_per_vertex_loop, 0x150A6FE4, 0),
    GAME_FUNC(wave_height_per_vertex_apply, 0x150A7068, 0),
    GAME_FUNC(wave_height_per_vertex_store, 0x150A7080, 0),
    GAME_FUNC(wave_height_uniform, 0x150A70C0, 0),
    GAME_FUNC(wave_height_uniform_loop, 0x150A7104, 0),
    GAME_FUNC(wave_height_uniform_apply, 0x150A717C, 0),
    GAME_FUNC(wave_height_colour_uniform, 0x150A71C8, 0),
    GAME_FUNC(wave_height_colour_uniform_loop, 0x150A723C, 0),
    GAME_FUNC(wave_height_colour_uniform_apply, 0x150A72B4, 0),
    GAME_FUNC(wave_height_colour_per_vertex, 0x150A7360, 0),
    GAME_FUNC(wave_height_colour_per_vertex_loop, 0x150A73D8, 0),
    GAME_FUNC(wave_height_colour_per_vertex_apply, 0x150A745C, 0),
    GAME_FUNC(wave_height_colour_per_vertex_store, 0x150A74CC, 0),
    GAME_FUNC(wave_height_normals, 0x150A751C, 0),
    GAME_FUNC(wave_height_normals_loop, 0x150A7598, 0),
    GAME_FUNC(wave_height_normals_step1, 0x150A75BC, 0),
    GAME_FUNC(wave_height_normals_step2, 0x150A75F0, 0),
    GAME_FUNC(wave_height_normals_step3, 0x150A760C, 0),
    GAME_FUNC(wave_height_normals_step4, 0x150A7624, 0),
    GAME_FUNC(wave_height_normals_step5, 0x150A763C, 0),
    GAME_FUNC(wave_height_normals_compose, 0x150A7654, 0),
    GAME_FUNC(wave_height_normals_flat, 0x150A768C, 0),
    GAME_FUNC(wave_height_normals_store, 0x150A769C, 0),
    GAME_FUNC(wave_lookup, 0x150A76F0, 0),
    GAME_FUNC(byte_fill, 0x150A7770, 0),
};
} // namespace

extern const FunctionTable vertex_wave_functions = functions;

} // namespace game
