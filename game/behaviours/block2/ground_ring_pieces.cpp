/*
 * Builds the single pieces of a ground ring, dust puffs and debris chunks, and moves them
 * afterwards. Each spawn function picks one row of constants and passes it to a shared builder,
 * which draws random values within the row's ranges, fills a template on the stack and creates the
 * effect or particle. Dust then loses horizontal speed every tick, while debris flies under its
 * own acceleration and spins. The sequence of random draws decides which value each property gets,
 * so reordering template writes that draw changes the outcome.
 */
#include "game/behaviours/block2/ground_ring_pieces.h"

#include "game/behaviours/block2/shock_ring.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"

namespace game {

namespace {

namespace at = ground_ring_at;

void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, a + i, 0);
}

// base + r mod span for one draw r.
int32_t ranged(uint8_t* rdram, recomp_context* ctx, int32_t base, uint32_t span) {
    // The remainder is taken unsigned and only then made signed, so a negative base works: base
    // -21 and span 12 give -21 to -10, and a draw of 30 gives -15. The span must not be zero.
    return base + S32(draw_u32(rdram, ctx) % span);
}
// (u x scale + base) for one draw u.
float spread(uint8_t* rdram, recomp_context* ctx, float scale, float base) { return draw_unit(rdram, ctx) * scale + base; }

// One row of puff settings. A base and span pair feeds ranged, a scale and base pair feeds spread,
// and the address fields name floats that are read from game memory at spawn time.
struct DustPuff {
    int32_t life_base;
    uint32_t life_span;
    int32_t alpha_base;
    uint32_t alpha_span;
    float size_base;
    vaddr size_scale;
    int32_t pitch_base;
    uint32_t pitch_span;
    float length_scale, length_base;
    vaddr length_factor;
    int16_t fade_start, fade_rate, size_start;
    vaddr size_factor;
    uint8_t handler;
    vaddr damping;
};
// The heavy impact's model set, then the footprint (b), stomp (c) and
// landing-ring (d) copies.
constexpr DustPuff dust_puffs[] = {
    {25, 26, 100, 156, 800.0f, 0x800A05AC, -21, 12, 300.0f, 498.0f, 0x800A05B0, 25, 10, 32, 0x800A05B4, 9, 0x800A05B8},
    {40, 41, 100, 157, 300.0f, 0x800A0624, -25, 26, 500.0f, 1000.0f, 0x800A0628, 25, 10, 60, 0x800A062C, 7, 0x800A0630},
    {20, 16, 100, 156, 300.0f, 0x800A06CC, -25, 21, 200.0f, 350.0f, 0x800A06D0, 10, 25, 27, 0x800A06D4, 8, 0x800A06D8},
    {50, 41, 100, 101, 404.0f, 0x800A07B4, -19, 20, 150.0f, 150.0f, 0x800A07B8, 30, 8, 70, 0x800A07BC, 10, 0x800A07C0},
};

// A factor that is either a constant or a game-data float.
struct Num {
    float value;
    vaddr at = 0;
    // Address 0 marks a plain constant, so the value member counts only when no address is given.
    float get(uint8_t* rdram) const { return at != 0 ? read_f32(rdram, at) : value; }
};
constexpr Num data(vaddr a) { return {0.0f, a}; }

// One row of chunk settings. The spin pairs have a negative base of about half the scale, such as
// 260 and -130, so chunks turn either way; Num fields allow a constant in one row and a memory
// float in another.
struct DebrisChunk {
    vaddr word4;
    int32_t pitch_base;
    uint32_t pitch_span;
    float length_scale, length_base;
    vaddr length_factor;
    float spin_scale, spin_base;
    vaddr spin1_factor, spin2_factor;
    int32_t life_base;
    uint32_t life_span;
    Num accel_scale;
    vaddr accel_base, accel_factor;
    Num size_scale;
    float size_base;
    vaddr size_factor;
    int32_t alpha_base;
    uint32_t alpha_span;
    uint8_t motion;
    bool tumbles;  // starts at three random angles
};
// The shock ring's rim debris, the heavy impact's model set, then b, c, d.
constexpr DebrisChunk rim_debris{0x800A0580, -45, 26, 81.0f, 60.0f, 0x800A0584, 260.0f, -130.0f, 0x800A0588, 0x800A058C,
                                 40, 41, data(0x800A0590), 0x800A0594, 0x800A0598, {400.0f}, 199.0f, 0x800A059C, 155, 101,
                                 shock_ring_data::debris_motion, true};
constexpr DebrisChunk debris_chunks[] = {
    {0x800A05BC, -40, 21, 204.0f, 500.0f, 0x800A05C0, 260.0f, -130.0f, 0x800A05C4, 0x800A05C8, 50, 51, {1008.0f},
     0x800A05CC, 0x800A05D0, data(0x800A05D4), 200.0f, 0x800A05D8, 180, 76, 4, false},
    {0x800A0604, -55, 36, 200.0f, 200.0f, 0x800A0608, 300.0f, -149.0f, 0x800A060C, 0x800A0610, 32, 33, data(0x800A0614),
     0x800A0618, 0x800A061C, {300.0f}, 101.0f, 0x800A0620, 155, 101, 2, false},
    {0x800A06DC, -63, 44, 200.0f, 300.0f, 0x800A06E0, 260.0f, -130.0f, 0x800A06E4, 0x800A06E8, 50, 51, data(0x800A06EC),
     0x800A06F0, 0x800A06F4, {500.0f}, 100.0f, 0x800A06F8, 155, 101, 3, false},
    {0x800A07C4, -61, 41, 101.0f, 150.0f, 0x800A07C8, 260.0f, -130.0f, 0x800A07CC, 0x800A07D0, 50, 21, data(0x800A07D4),
     0x800A07D8, 0x800A07DC, {302.0f}, 52.0f, 0x800A07E0, 180, 76, 8, false},
};

// Where a piece starts and whose it is; a shock ring's rim pieces fly
// at its growth speed and take its group.
struct Spawn {
    // Group 0 and speed 1 suit the ordinary ring callbacks, where the speed factor leaves the
    // drawn length as it is.
    Vec3 p;
    uint32_t angle, tag, group = 0;
    float speed = 1.0f;
};
Spawn spawn_args(uint8_t* rdram, recomp_context* ctx) {
    // Indices are argument words counted from zero. The position is three consecutive floats,
    // while angle and tag are cut to a byte because just their low eight bits are used.
    return {{arg_float(rdram, ctx, 2), arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4)}, arg_word(rdram, ctx, 8) & 0xFF,
            arg_word(rdram, ctx, 14) & 0xFF};
}

void dust_puff(uint8_t* rdram, recomp_context* ctx, const DustPuff& k) {
    // Arguments are collected before the local frame is opened and before any call. Under the MIPS
    // calling convention the first words sit in registers that a call may overwrite, and the rest
    // are found through the stack.
    const Spawn s = spawn_args(rdram, ctx);
    StackFrame frame(rdram, ctx, 0x98);
    const vaddr t = frame.at(0x20);
    // Template fields that get no store below rely on being zero.
    zero(rdram, t, 0x70);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0x0E03);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(ranged(rdram, ctx, k.life_base, k.life_span)));
    // Seven fixed bytes fill 0x14 to 0x1A; the eighth, at 0x1B, is drawn separately so that puffs
    // differ in strength.
    const uint8_t colours[] = {64, 11, 106, 255, 176, 160, 42};
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + 0x14 + i, colours[i]);
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(ranged(rdram, ctx, k.alpha_base, k.alpha_span)));
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 41);
    write_u16(rdram, t + 0x1E, static_cast<uint16_t>(k.fade_start));
    write_u16(rdram, t + 0x20, static_cast<uint16_t>(k.fade_rate));
    write_u16(rdram, t + 0x22, static_cast<uint16_t>(k.size_start));
    write_f32(rdram, t + 0x24, read_f32(rdram, k.size_factor));
    // One draw serves both width and height, which keeps the puff square.
    const float size = spread(rdram, ctx, read_f32(rdram, k.size_scale), k.size_base);
    write_f32(rdram, t + 0x28, size);
    write_f32(rdram, t + 0x2C, size);
    write_vec3(rdram, t + 0x30, s.p);
    const int32_t pitch = ranged(rdram, ctx, k.pitch_base, k.pitch_span);
    // For the first row a unit draw of 0.5 gives 0.5 x 300 + 498 = 648 before the memory factor is
    // applied.
    const float length = spread(rdram, ctx, k.length_scale, k.length_base) * read_f32(rdram, k.length_factor);
    fn::dir_from_angles(rdram, ctx, s.angle, U32(pitch), length, into(t + 0x48));
    uint32_t flags = 0x0E05;
    // The two bits are drawn independently, so puffs of one ring come in four variants.
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x40;
    if ((draw_u32(rdram, ctx) & 1) != 0) flags |= 0x80;
    write_u32(rdram, t + 0x58, flags);
    write_u8(rdram, t + 0x60, 3);
    write_u8(rdram, t + 0x61, 3);
    write_u8(rdram, t + 0x62, k.handler);
    write_u8(rdram, t + 0x63, 0xFF);
    const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 4u, s.tag, 1u));
    // The damping is copied as four raw bytes to 0xA8 of the new effect, where damp_horizontal
    // reads it each frame. If creation failed there is nothing to fill, yet the function still
    // returns 1.
    if (e != 0) fn::memcpy(rdram, ctx, into(e + 0xA8), ptr(k.damping), 4u);
    ctx->r2 = 1;
}

void debris_chunk(uint8_t* rdram, recomp_context* ctx, const DebrisChunk& k, const Spawn& s) {
    StackFrame frame(rdram, ctx, 0xA8);
    const vaddr t = frame.at(0x20);
    // Besides unused fields, this leaves the start angles at zero for rows that do not tumble and
    // the middle spin at zero for all rows.
    zero(rdram, t, 0x7C);
    write_f32(rdram, t + 0x00, 1.0f);
    write_f32(rdram, t + 0x04, read_f32(rdram, k.word4));
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x1C + 4 * i, 1.0f);
    write_vec3(rdram, t + 0x28, s.p);
    // Rows without this flag take no draws here, so the flag also shifts the random values used
    // for everything below.
    if (k.tumbles) {
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x10 + 4 * i, 360.0f * draw_unit(rdram, ctx));
    }
    const int32_t pitch = ranged(rdram, ctx, k.pitch_base, k.pitch_span);
    // The ring's growth speed scales the launch itself, so rim pieces leave faster when the ring
    // expands faster; other pieces pass 1.
    const float length = spread(rdram, ctx, k.length_scale, k.length_base) * s.speed * read_f32(rdram, k.length_factor);
    // This template's motion fields sit 0x10 below the places debris_motion reads: velocity 0x34
    // and 0x44, spin 0x40 and 0x50, acceleration 0x4C and 0x5C. Keep both sides in step when
    // moving one.
    fn::dir_from_angles(rdram, ctx, s.angle, U32(pitch), length, into(t + 0x34));
    // Spins go to 0x40 and 0x48 with separate draws and factors. The word between them stays zero,
    // so a chunk turns about two of its three axes.
    write_f32(rdram, t + 0x40, spread(rdram, ctx, k.spin_scale, k.spin_base) * read_f32(rdram, k.spin1_factor));
    write_f32(rdram, t + 0x48, spread(rdram, ctx, k.spin_scale, k.spin_base) * read_f32(rdram, k.spin2_factor));
    write_u16(rdram, t + 0x54, static_cast<uint16_t>(ranged(rdram, ctx, k.life_base, k.life_span)));
    const float accel = spread(rdram, ctx, k.accel_scale.get(rdram), read_f32(rdram, k.accel_base));
    write_f32(rdram, t + 0x4C, accel * read_f32(rdram, k.accel_factor));
    const float size = spread(rdram, ctx, k.size_scale.get(rdram), k.size_base) * read_f32(rdram, k.size_factor);
    write_f32(rdram, t + 0x08, size);
    write_f32(rdram, t + 0x0C, size);
    write_u32(rdram, t + 0x50, 0x29E8);
    write_u16(rdram, t + 0x56, 32);
    // In every row base plus span is 256, so the largest result is 255 and the byte does not wrap:
    // 180 with span 76 gives 180 to 255.
    write_u8(rdram, t + 0x60, static_cast<uint8_t>(ranged(rdram, ctx, k.alpha_base, k.alpha_span)));
    write_u8(rdram, t + 0x61, k.motion);
    write_u8(rdram, t + 0x6A, 2);  // the light mode is a byte
    write_u16(rdram, t + 0x72, 32);
    write_u16(rdram, t + 0x74, 7);
    // The result is not looked at; the function returns 1 whether or not a particle was created.
    fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, 0u, s.tag, s.group);
    ctx->r2 = 1;
}

// Per tick of the frame the puff's horizontal velocity shrinks by its tail
// factor; the vertical one is left to the template's acceleration.
void damp_horizontal(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const float k = read_f32(rdram, e + 0xA8);
    // Applying the factor once per tick makes the slowdown independent of frame rate: a factor of
    // 0.9 over three ticks leaves 0.729 of the speed. With zero ticks the velocity is unchanged.
    for (int32_t n = S32(read_u32(rdram, at::frame_ticks)); n > 0; n--) {
        write_f32(rdram, e + 0x58, read_f32(rdram, e + 0x58) * k);
        write_f32(rdram, e + 0x60, read_f32(rdram, e + 0x60) * k);
    }
    ctx->r2 = 1;
}

// A chunk flies on its velocity under its own vertical acceleration and
// tumbles by its spins, all over this frame's time.
void debris_motion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const float dt = read_f32(rdram, at::frame_time);
    const float a = read_f32(rdram, p + 0x5C);
    // Position and velocity are both read before either is written, so the move uses the speed
    // from the start of the frame. With vertical speed 10, acceleration -4 and frame time 0.5, y
    // changes by 5 - 0.5 = 4.5 and the speed becomes 8.
    Vec3 pos = read_vec3(rdram, p + 0x38);
    Vec3 vel = read_vec3(rdram, p + 0x44);
    // The fall's dt² is squared first, then scales the half acceleration.
    pos = {pos.x + vel.x * dt, pos.y + vel.y * dt + 0.5f * a * (dt * dt), pos.z + vel.z * dt};
    vel.y += a * dt;
    write_vec3(rdram, p + 0x38, pos);
    write_vec3(rdram, p + 0x44, vel);
    for (uint32_t i = 0; i < 3; i++) {
        // Angles at 0x20 advance by the spins at 0x50, axis by axis, and are not brought back into
        // one turn.
        write_f32(rdram, p + 0x20 + 4 * i, read_f32(rdram, p + 0x20 + 4 * i) + read_f32(rdram, p + 0x50 + 4 * i) * dt);
    }
    ctx->r2 = 1;
}

} // namespace

// The variants differ in nothing but their registered address; the damping comes from each
// effect's own tail, so one body serves all three.
RECOMP_FUNC void effect_damp_horizontal(uint8_t* rdram, recomp_context* ctx) { damp_horizontal(rdram, ctx); }
RECOMP_FUNC void effect_damp_horizontal_b(uint8_t* rdram, recomp_context* ctx) { damp_horizontal(rdram, ctx); }
RECOMP_FUNC void effect_damp_horizontal_c(uint8_t* rdram, recomp_context* ctx) { damp_horizontal(rdram, ctx); }
RECOMP_FUNC void debris_particle_motion(uint8_t* rdram, recomp_context* ctx) { debris_motion(rdram, ctx); }
RECOMP_FUNC void debris_particle_motion_b(uint8_t* rdram, recomp_context* ctx) { debris_motion(rdram, ctx); }
RECOMP_FUNC void debris_particle_motion_c(uint8_t* rdram, recomp_context* ctx) { debris_motion(rdram, ctx); }
RECOMP_FUNC void debris_particle_motion_d(uint8_t* rdram, recomp_context* ctx) { debris_motion(rdram, ctx); }

// The suffix selects the row: none for 0, then b, c and d for 1 to 3. The debris spawners below
// follow the same order, so the rows of both tables must keep their places.
RECOMP_FUNC void ring_spawn_dust_puff(uint8_t* rdram, recomp_context* ctx) { dust_puff(rdram, ctx, dust_puffs[0]); }
RECOMP_FUNC void ring_spawn_dust_puff_b(uint8_t* rdram, recomp_context* ctx) { dust_puff(rdram, ctx, dust_puffs[1]); }
RECOMP_FUNC void ring_spawn_dust_puff_c(uint8_t* rdram, recomp_context* ctx) { dust_puff(rdram, ctx, dust_puffs[2]); }
RECOMP_FUNC void ring_spawn_dust_puff_d(uint8_t* rdram, recomp_context* ctx) { dust_puff(rdram, ctx, dust_puffs[3]); }
RECOMP_FUNC void ring_spawn_debris_chunk(uint8_t* rdram, recomp_context* ctx) {
    debris_chunk(rdram, ctx, debris_chunks[0], spawn_args(rdram, ctx));
}
RECOMP_FUNC void ring_spawn_debris_chunk_b(uint8_t* rdram, recomp_context* ctx) {
    debris_chunk(rdram, ctx, debris_chunks[1], spawn_args(rdram, ctx));
}
RECOMP_FUNC void ring_spawn_debris_chunk_c(uint8_t* rdram, recomp_context* ctx) {
    debris_chunk(rdram, ctx, debris_chunks[2], spawn_args(rdram, ctx));
}
RECOMP_FUNC void ring_spawn_debris_chunk_d(uint8_t* rdram, recomp_context* ctx) {
    debris_chunk(rdram, ctx, debris_chunks[3], spawn_args(rdram, ctx));
}
// The shock ring's rim debris: (ring, point, byte angle, sin, cos).
RECOMP_FUNC void shock_ring_spawn_debris(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ring = U32(ctx->r4);
    // Here the point comes by address and the angle in a register, unlike the ring callbacks'
    // argument list. Tag and group are bytes taken from the ring itself, which ties the debris to
    // the ring that threw it.
    const Spawn s{read_vec3(rdram, U32(ctx->r5)), U32(ctx->r6) & 0xFF, uint32_t{read_u8(rdram, ring + 0x0C)},
                  uint32_t{read_u8(rdram, ring + 0x01)}, load(rdram, ring, shock_ring::growth)};
    debris_chunk(rdram, ctx, rim_debris, s);
}

namespace {
// Each variant needs its own entry, since callers reach a function through its address even where
// the bodies are shared.
const GameFunction functions[] = {
    GAME_FUNC(shock_ring_spawn_debris, 0x150C9DC4, 0),
    GAME_FUNC(debris_particle_motion, 0x150CA07C, 0),
    GAME_FUNC(ring_spawn_dust_puff, 0x150CAA04, 0),
    GAME_FUNC(effect_damp_horizontal, 0x150CAC28, 0),
    GAME_FUNC(ring_spawn_debris_chunk, 0x150CADD0, 0),
    GAME_FUNC(debris_particle_motion_b, 0x150CB008, 0),
    GAME_FUNC(ring_spawn_debris_chunk_b, 0x150CB800, 0),
    GAME_FUNC(ring_spawn_dust_puff_b, 0x150CBABC, 0),
    GAME_FUNC(effect_damp_horizontal_b, 0x150CBCE0, 0),
    GAME_FUNC(debris_particle_motion_c, 0x150CBE88, 0),
    GAME_FUNC(ring_spawn_dust_puff_c, 0x150CC6B8, 0),
    GAME_FUNC(effect_damp_horizontal_c, 0x150CC8D4, 0),
    GAME_FUNC(ring_spawn_debris_chunk_c, 0x150CCA7C, 0),
    GAME_FUNC(debris_particle_motion_d, 0x150CCCB4, 0),
    GAME_FUNC(ring_spawn_dust_puff_d, 0x150CDCF4, 0),
    GAME_FUNC(ring_spawn_debris_chunk_d, 0x150CDF10, 0),
};
} // namespace

extern const FunctionTable ground_ring_piece_functions = functions;

} // namespace game
