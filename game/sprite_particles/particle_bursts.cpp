// One-shot particle bursts and the surface spray. Each particle's draws of
// the shared generator come in the order given per burst.
#include "game/sprite_particles/particle_bursts.h"

#include <algorithm>

#include "emitter_args.h"
#include "game/behaviours/common/random.h"
#include "game/sprite_particles/emitter_particles.h"
#include "game/kernel/segment_library.h"

namespace game {

namespace {

using namespace sprite_particles;
namespace pbd = particle_burst_data;
namespace ep = emitter_particle;

// Kind numbers that the spawners in this file put in the kind field of ParticleArgs or
// EmitterArgs; the edge and ring bursts share puff.
constexpr uint32_t puff = 2, spray = 6, spark = 7;

struct Point {
    float x, y, z;
};

std::array<uint32_t, 3> colour_at(uint8_t* rdram, vaddr at) {
    return {read_u8(rdram, at), read_u8(rdram, at + 1), read_u8(rdram, at + 2)};
}

// r mod range as the console's divu leaves it; a range of 0 counts as 0
// (the draw is still made, so the sequence others see stays the same).
uint32_t draw_mod(uint8_t* rdram, recomp_context* ctx, int32_t range) {
    const uint32_t r = draw_u32(rdram, ctx);
    // The division is unsigned, so a draw with its top bit set still lands in 0 to range - 1; a
    // draw of 25 with range 10 gives 5.
    return range != 0 ? r % static_cast<uint32_t>(range) : 0;
}

// The signed view changes what a caller's % yields: a word with its top bit set leaves a negative
// remainder, so % 32 spans -31 to 31, where draw_u32 would give 0 to 31.
int32_t random_word(uint8_t* rdram, recomp_context* ctx) {
    return static_cast<int32_t>(fn::util_random(rdram, ctx));
}

// Treats the corners as a closed loop: edge e runs from corner e to corner (e + 1) % 4 and gets
// its particles at even spacing. Each particle draws its timer, then its size, then its rise, and
// that order has to stay.
void edge_burst(uint8_t* rdram, recomp_context* ctx, const std::array<Point, 4>& corners, float cx, float cz,
                uint32_t puff_kind, float scale, uint32_t colour, const int32_t counts[2], uint32_t tag,
                uint32_t group) {
    for (uint32_t e = 0; e < 4; e++) {
        // Opposite edges share a count: counts[0] serves edges 0 and 2, counts[1] edges 1 and 3. A
        // count of 0 or less skips the edge without a draw.
        const int32_t n = counts[e & 1];
        if (n <= 0) continue;
        const Point a = corners[e], b = corners[(e + 1) % 4];
        const int32_t size_base = trunc32(read_f32(rdram, pbd::edge_size_factor) * scale);
        // Ranges are truncated to whole numbers before the draws. A scale of 0.5 gives a range of
        // 418, so sizes run from size_base to size_base + 417; a scale below 1/836 gives range 0
        // and size_base alone.
        const int32_t size_range = trunc32(836.0f * scale);
        const int32_t rise_base = trunc32(143.0f * scale);
        // The colour index picks both a float here (4 bytes apart) and an RGB triple below (3
        // bytes apart), so the two tables need matching entries.
        const int32_t rise_range = trunc32(read_f32(rdram, pbd::edge_burst_rise_spreads + 4 * colour) * scale);
        ParticleArgs p;
        p.sprite = 13;
        p.colour = colour_at(rdram, pbd::edge_burst_colours + 3 * colour);
        p.kind = puff;
        // particle_behave_puff uses the puff kind to index its alpha, fade, growth and drag
        // tables.
        p.behaviour[2] = puff_kind & 0xFF;
        // The horizontal speed is twice the vector from the centre to the edge's midpoint, so an
        // edge drifts outward as one line instead of fanning out. With cx 100 and an edge lying at
        // x 80, the x speed is -40.
        p.set_speeds(trunc32(2.0f * ((a.x + b.x) * 0.5f - cx)), trunc32(2.0f * ((a.z + b.z) * 0.5f - cz)));
        // One particle has no second end to space toward: it sits at the
        // edge's start.
        const float step = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
        // t includes both ends: n = 5 gives 0, 0.25, 0.5, 0.75 and 1. Neighbouring edges with two
        // or more particles therefore each place one at the corner they share.
        for (int32_t k = 0; k < n; k++) {
            const float t = static_cast<float>(k) * step;
            p.x = trunc16(a.x + (b.x - a.x) * t);
            p.y = trunc16(a.y + (b.y - a.y) * t);
            p.z = trunc16(a.z + (b.z - a.z) * t);
            p.timer = 15 + (draw_u32(rdram, ctx) & 31);
            p.width = p.height = size_base + static_cast<int32_t>(draw_mod(rdram, ctx, size_range));
            p.speed_y = rise_base + static_cast<int32_t>(draw_mod(rdram, ctx, rise_range));
            // p is reused along the edge; sprite, colour, kind and horizontal speeds were set once
            // above, and the loop rewrites position, timer, size and rise.
            create_particle(rdram, ctx, p, tag, group);
        }
    }
}

} // namespace

// Unpacks the arguments, copies the corners out of rdram and hands over to edge_burst. Registers
// in ctx also carry the arguments of nested calls, so they are read before any such call.
RECOMP_FUNC void particle_burst_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = U32(ctx->r4);
    const float cx = arg_float(rdram, ctx, 1), cz = arg_float(rdram, ctx, 2);
    const uint32_t puff_kind = U32(ctx->r7);
    const float scale = arg_float(rdram, ctx, 4);
    const uint32_t colour = arg_word(rdram, ctx, 5);
    const int32_t counts[2] = {static_cast<int32_t>(arg_word(rdram, ctx, 6)),
                               static_cast<int32_t>(arg_word(rdram, ctx, 7))};
    const uint32_t tag = arg_word(rdram, ctx, 8), group = arg_word(rdram, ctx, 9);
    std::array<Point, 4> corners;
    for (uint32_t i = 0; i < 4; i++) {
        // The corners are packed float triples, 12 bytes apart: corner 2 starts at at + 24.
        corners[i] = {read_f32(rdram, at + 12 * i), read_f32(rdram, at + 12 * i + 4), read_f32(rdram, at + 12 * i + 8)};
    }
    StackFrame frame(rdram, ctx, 24);
    edge_burst(rdram, ctx, corners, cx, cz, puff_kind, scale, colour, counts, tag, group);
}

// Builds a flat rectangle around the object's position plus an offset, with half sizes hx and hz,
// and passes its corners to particle_burst_spawn.
RECOMP_FUNC void rect_edge_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const float hx = arg_float(rdram, ctx, 1), hz = arg_float(rdram, ctx, 2);
    const float cx = read_s16(rdram, object + 0x10) + arg_float(rdram, ctx, 3);
    const float cy = read_s16(rdram, object + 0x12) + arg_float(rdram, ctx, 4);
    const float cz = read_s16(rdram, object + 0x14) + arg_float(rdram, ctx, 5);
    const uint32_t colour = arg_word(rdram, ctx, 6), puff_kind = arg_word(rdram, ctx, 7);
    const int32_t counts[2] = {static_cast<int32_t>(arg_word(rdram, ctx, 8)),
                               static_cast<int32_t>(arg_word(rdram, ctx, 9))};
    const float scale = arg_float(rdram, ctx, 10);
    const uint32_t tag = arg_word(rdram, ctx, 11), group = arg_word(rdram, ctx, 12);
    // The corners go round the perimeter, which edge_burst relies on; a crossed order would give
    // diagonals. Edges 0 and 2 run along x, so counts[0] fills those and counts[1] the edges along
    // z.
    const std::array<Point, 4> corners = {Point{cx + hx, cy, cz + hz}, Point{cx - hx, cy, cz + hz},
                                          Point{cx - hx, cy, cz - hz}, Point{cx + hx, cy, cz - hz}};
    // 48 bytes hold four corners of three floats. They must lie in rdram because
    // particle_burst_spawn reads them through a guest address.
    StackFrame frame(rdram, ctx, 48);
    for (uint32_t i = 0; i < 4; i++) {
        write_f32(rdram, frame.at(12 * i), corners[i].x);
        write_f32(rdram, frame.at(12 * i + 4), corners[i].y);
        write_f32(rdram, frame.at(12 * i + 8), corners[i].z);
    }
    fn::particle_burst_spawn(rdram, ctx, ptr(frame.at(0)), cx, cz, static_cast<uint8_t>(puff_kind), scale, colour,
                             counts[0], counts[1], static_cast<uint8_t>(tag), group);
}

RECOMP_FUNC void particle_ring_burst(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl;
    const float z = arg_float(rdram, ctx, 2), radius = arg_float(rdram, ctx, 3);
    const int32_t base = static_cast<int32_t>(arg_word(rdram, ctx, 4));
    const float spread = arg_float(rdram, ctx, 5);
    // The ring's colour table has one entry: any index reads it.
    const int32_t count = static_cast<int32_t>(arg_word(rdram, ctx, 7));
    const uint32_t tag = arg_word(rdram, ctx, 8), group = arg_word(rdram, ctx, 9);
    // Leaving here keeps a count of 0 away from the division below and makes no draws.
    if (count <= 0) return;
    StackFrame frame(rdram, ctx, 24);
    // The angle accumulates in 16 bits and its high byte is used. A count of 4 gives step 16383
    // and the byte angles 0, 63, 127 and 191.
    const uint32_t step = 65535u / static_cast<uint32_t>(count);
    ParticleArgs p;
    p.sprite = 13;
    p.colour = colour_at(rdram, pbd::ring_burst_colour);
    p.kind = puff;
    p.behaviour[2] = 5;
    p.speed_y = 100;
    p.y = trunc16(y);
    uint32_t a = 0;
    for (int32_t i = 0; i < count; i++, a += step) {
        const uint32_t angle = (a >> 8) & 0xFF;
        const float s = byte_sin(rdram, ctx, angle), c = byte_cos(rdram, ctx, angle);
        p.z = trunc16(radius * c + z);
        const int32_t vz = trunc32(200.0f * c);
        draw_u32(rdram, ctx);  // the rise's fraction, which truncates away
        // spread multiplies a whole 16-bit draw, so it is a small number: base 300 with spread
        // 0.01 gives sizes from 300 to 955.
        p.width = p.height = trunc32(static_cast<float>(draw_u32(rdram, ctx) & 0xFFFF) * spread + static_cast<float>(base));
        p.timer = 10 + (draw_u32(rdram, ctx) & 15);
        p.x = trunc16(radius * s + x);
        p.set_speeds(trunc32(200.0f * s), vz);
        create_particle(rdram, ctx, p, tag, group);
    }
}

// Throws count sparks from one point in random directions. Only the speeds differ between them,
// and each direction takes two draws.
RECOMP_FUNC void particle_spark_burst(uint8_t* rdram, recomp_context* ctx) {
    const int32_t count = static_cast<int32_t>(U32(ctx->r7));
    ParticleArgs p;
    p.x = static_cast<int16_t>(U32(ctx->r4));
    p.y = static_cast<int16_t>(U32(ctx->r5));
    p.z = static_cast<int16_t>(U32(ctx->r6));
    const float speed = arg_float(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5), group = arg_word(rdram, ctx, 6);
    if (count <= 0) return;
    StackFrame frame(rdram, ctx, 24);
    p.sprite = 47;
    p.colour = {255, 255, 255};
    p.env = {255, 0, 0};
    p.kind = spark;
    p.width = p.height = 512;
    p.timer = 40;
    for (int32_t i = 0; i < count; i++) {
        const Direction d = unit_direction(rdram, ctx, 0x40);
        p.set_speeds(trunc32(d.x * speed), trunc32(d.z * speed));
        // The vertical part is doubled, which stretches the burst along y: with speed 100, a spark
        // aimed straight up gets speed_y 200.
        p.speed_y = trunc32(d.y * 2.0f * speed);
        create_particle(rdram, ctx, p, tag, group);
    }
}

// Makes either one drifting particle (single nonzero) or a short-lived emitter of them, both aimed
// by the same angle and speed.
RECOMP_FUNC void surface_emitter_spawn(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t x = U32(ctx->r4), y = U32(ctx->r5), z = U32(ctx->r6);
    const uint32_t single = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5), group = arg_word(rdram, ctx, 6);
    // Without single the player's yaw aims the spray: its low byte.
    const uint32_t angle = (single == 0 ? read_u16(rdram, pbd::player_yaw) : U32(ctx->r7)) & 0xFF;
    StackFrame frame(rdram, ctx, 24);
    // The remainder may be negative, but byte_cos wraps it to a byte and cosine is even, so -49
    // acts like 49. k lies between about 0.36 and 1 and shortens the reach. The draw happens on
    // both paths.
    const float k = byte_cos(rdram, ctx, static_cast<uint32_t>(random_word(rdram, ctx) % 50));
    const float c = byte_cos(rdram, ctx, angle), s = byte_sin(rdram, ctx, angle);
    // Speeds are 8.8 fixed point, so the full 512 is two whole units per tick.
    const int32_t vx = trunc32(2.0f * c * k * 256.0f), vz = trunc32(-2.0f * s * k * 256.0f);
    if (single != 0) {
        ParticleArgs p;
        p.x = static_cast<int16_t>(x);
        p.y = static_cast<int16_t>(y);
        p.z = static_cast<int16_t>(z);
        p.sprite = 42;
        p.colour = {255, 255, 255};
        p.kind = spray;
        p.set_speeds(vx, vz);
        // Marks the particle as single; surface_spray_behaviour then damps it at any speed.
        p.behaviour[5] = 1;
        p.width = 512;
        p.height = 358;
        p.timer = 255;
        p.speed_y = -50;
        create_particle(rdram, ctx, p, tag, group);
        return;
    }
    EmitterArgs e;
    e.source = {x, y, z};
    e.sprite = 42;
    e.colour = {255, 255, 255, 0};
    e.kind = spray;
    // Each speed is split into high and low byte, x before z, the order a particle's motion bytes
    // use: vx = 300 (0x012C) becomes 0x01, 0x2C.
    e.motion_base = {static_cast<uint32_t>(vx >> 8) & 0xFF, static_cast<uint32_t>(vx) & 0xFF,
                     static_cast<uint32_t>(vz >> 8) & 0xFF, static_cast<uint32_t>(vz) & 0xFF};
    e.width = 512;
    e.height = 358;
    e.life = 20;
    e.particle_timer = 255;
    e.speed_y = static_cast<uint32_t>(-50);
    e.speed_y_range = 200;
    e.flags = 0x09;
    e.interval = 1;
    e.launch_speed = 50;
    e.launch_offset = 20;
    create_emitter(rdram, ctx, e, tag, group);
}

// Fades, moves and then slows one spray particle. Returns 1 in r2 once timer and alpha are both 0,
// otherwise 0.
RECOMP_FUNC void surface_spray_behaviour(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const int32_t ticks = read_s32(rdram, emitter_particle_data::frame_ticks);
    int32_t alpha = load(rdram, p, ep::alpha);
    if (load(rdram, p, ep::timer) != 0) {
        // Alpha 0 with a running timer marks a particle that has not begun to fade in; its
        // starting timer is replaced by 200 to 224, which varies the lifetimes.
        if (alpha == 0) store(rdram, p, ep::timer, 200 + draw_u32(rdram, ctx) % 25);
        // At one tick per frame the alpha goes 64, 128, 192, 254.
        if (alpha != 254) alpha = std::min(254, alpha + 64 * ticks);
    } else {
        alpha = std::max(0, alpha - 16 * ticks);
    }
    store(rdram, p, ep::alpha, alpha);
    // The timer is loaded again because the fade-in branch may have just rewritten it. A finished
    // particle leaves before moving or drawing.
    if (load(rdram, p, ep::timer) == 0 && alpha == 0) {
        ctx->r2 = 1;
        return;
    }
    fn::particle_move_horizontal(rdram, ctx, into(p));
    const bool single = read_u8(rdram, p + 0x2F) != 0;
    const int32_t vx = load(rdram, p, ep::speed_x), vz = load(rdram, p, ep::speed_z);
    // Spray particles from the emitter are damped only while fast: speeds 45 and 0 (2025) are, 40
    // and 20 (2000) are not, so they keep a slow drift instead of stopping.
    if (single || vx * vx + vz * vz >= 2001) {
        const int32_t base = single ? 230 : 220;
        // The factor is out of 256. The remainder adds -31 to 31, giving 199 to 261 for a single
        // particle and 189 to 251 otherwise. x and z draw separately, x first, so the heading
        // wanders a little.
        particle_motion::scale(rdram, p + ep::speed_x, static_cast<uint32_t>(base + random_word(rdram, ctx) % 32));
        particle_motion::scale(rdram, p + ep::speed_z, static_cast<uint32_t>(base + random_word(rdram, ctx) % 32));
    }
    store(rdram, p, ep::speed_y, 0);
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_burst_spawn, 0x151700D8, 0),
    GAME_FUNC(surface_emitter_spawn, 0x15170500, 0),
    GAME_FUNC(surface_spray_behaviour, 0x151707E0, 0),
    GAME_FUNC(particle_spark_burst, 0x151709B4, 0),
    GAME_FUNC(rect_edge_burst, 0x151717FC, 0),
    GAME_FUNC(particle_ring_burst, 0x151718F0, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern makes the table visible to
// other translation units.
extern const FunctionTable particle_burst_functions = functions;

} // namespace game
