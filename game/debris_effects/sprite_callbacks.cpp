/*
 * Animates callback sprites and builds the standing quad that shows them. The two update routines
 * step byte phases by speed times the frame's ticks and store either a width and length or a pair
 * of scales; the quad routine multiplies these together, so each update shapes the same quad in
 * its own way. The ring emitter also releases particle bursts around the sprite. Updates return 1,
 * and the quad routine returns the address of its vertices or 0.
 */
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/ambient_effects.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/debris_effects/random_effects.h"

namespace game {

namespace {

namespace re = ring_emitter;
namespace sp = scale_pulse;
namespace cs = callback_sprite;
namespace sd = sprite_callback_data;


float rd(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
int32_t ticks(uint8_t* rdram) { return read_s32(rdram, character_frame::frame_ticks); }


// The game's byte-angle wave, with the argument the callers give it.
float wave(uint8_t* rdram, recomp_context* ctx, uint32_t angle) {
    // The mask lets callers subtract a quarter turn without a check: phase 0 less 64 wraps to 192.
    fn::cos_byte_angle(rdram, ctx, angle & 0xFF);
    return ctx->f0.fl;
}

// Rounds towards zero, so -3.7 becomes -3, and then keeps the low 16 bits.
int16_t whole(float v) { return static_cast<int16_t>(trunc_w_s(v)); }

} // namespace

RECOMP_FUNC void sprite_ring_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const int32_t n = ticks(rdram);
    // The byte cast wraps the phase after 256 steps: phase 250 with speed 4 over 3 ticks gives
    // 262, stored as 6.
    const uint8_t phase1 = static_cast<uint8_t>(load(rdram, s, re::phase1) + load(rdram, s, re::speed1) * n);
    const uint8_t phase2 = static_cast<uint8_t>(load(rdram, s, re::phase2) + load(rdram, s, re::speed2) * n);
    store(rdram, s, re::phase1, phase1);
    store(rdram, s, re::phase2, phase2);
    const float base = load(rdram, s, re::base);
    const float width = load(rdram, s, re::width_amplitude) * wave(rdram, ctx, phase1 - 64u) + base;
    const float length = load(rdram, s, re::height_amplitude) * wave(rdram, ctx, phase2 - 64u) + base;
    store(rdram, s, cs::width, width);
    store(rdram, s, cs::length, length);
    float acc = load(rdram, s, re::accumulator);
    // The accumulator carries the unspent fraction between frames, which keeps the emission rate
    // independent of frame length. A total of 2.4 releases two bursts and leaves 0.4; exactly 1.0
    // waits for a later frame.
    acc += (rd(rdram, sd::rate_base) + draw_unit(rdram, ctx) * rd(rdram, sd::rate_random)) *
           rd(rdram, character_frame::frame_time);
    const float mean = (width + length) * 0.5f;
    const float radius = mean * 500.0f, size = mean * rd(rdram, sd::size_per_factor);
    const Vec3 at = read_vec3(rdram, s + cs::position);
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr position = frame.at(0x40), velocity = frame.at(0x50);
    while (acc > 1.0f) {
        const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
        // The distance is drawn evenly along the radius, not over the area, so bursts gather
        // towards the middle.
        const float d = draw_unit(rdram, ctx) * radius;
        const float sx = wave(rdram, ctx, a), sz = wave(rdram, ctx, a - 64u);
        write_vec3(rdram, position, Vec3{at.x + sx * d, at.y - 3.5f, at.z + sz * d});
        write_vec3(rdram, velocity, Vec3{});
        const uint32_t life = 150 + draw_u32(rdram, ctx) % 51;
        // Each draw has its own statement or variable because C++ doesn't fix the order in which
        // call arguments are evaluated, and that order decides which random number goes where.
        const float u = draw_unit(rdram, ctx), v = draw_unit(rdram, ctx);
        // The life runs from 150 to 200, so the integer division 255 / life comes to 1 throughout
        // that range.
        fn::effect_burst_random(rdram, ctx, uint32_t{load(rdram, s, re::kind)}, ptr(position), ptr(velocity), size,
                                (u * 154.0f + rd(rdram, sd::resize_offset)) * rd(rdram, sd::resize_scale), 1.0f,
                                (v * 25.0f - 50.0f) * rd(rdram, sd::fall_scale), life, 155u, life, 255u / life, 1u,
                                uint32_t{read_u8(rdram, s + 0x0C)}, uint32_t{read_u8(rdram, s + 0x01)});
        acc -= 1.0f;
    }
    store(rdram, s, re::accumulator, acc);
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_scale_pulse(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const uint8_t phase = static_cast<uint8_t>(load(rdram, s, sp::phase) + load(rdram, s, sp::speed) * ticks(rdram));
    store(rdram, s, sp::phase, phase);
    const float w = wave(rdram, ctx, phase - 64u);
    // The wave is added to x and subtracted from y, so with amplitudes of the same sign the sprite
    // widens as it flattens. At w = 1 an x amplitude of 0.2 gives an x scale of 1.2.
    store(rdram, s, cs::x_scale, 1.0f + load(rdram, s, sp::x_amplitude) * w);
    store(rdram, s, cs::y_scale, rd(rdram, sd::pulse_y_base) - load(rdram, s, sp::y_amplitude) * w);
    ctx->r2 = 1;
}

RECOMP_FUNC void upright_billboard_quad(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const int16_t view = static_cast<int16_t>(ctx->r5);
    // No vertices this frame: v0 = 0.
    const auto none = [&] { ctx->r2 = 0; };
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr out = frame.at(0x10), fresh = frame.at(0x14);
    fn::frame_scratch_get(rdram, ctx, into(s + cs::scratch_slots), static_cast<int32_t>(view), cs::quad_bytes, into(out),
                          into(fresh));
    const vaddr half = read_u32(rdram, out);
    if (half == 0) return none();
    // A fresh block has both of its halves filled from the sprite's own vertices. Later frames
    // rewrite only the positions, so whatever else the vertices hold must be in place in each
    // half.
    if (read_u8(rdram, fresh) != 0) {
        const vaddr block = read_u32(rdram, s + cs::scratch_slots + 4 * static_cast<uint32_t>(view));
        copy_words(rdram, block, s + cs::vertices, cs::quad_bytes / 4);
        copy_words(rdram, block + cs::quad_bytes, s + cs::vertices, cs::quad_bytes / 4);
    }
    const float w = load(rdram, s, cs::width) * load(rdram, s, cs::x_scale);
    const float h = load(rdram, s, cs::length) * load(rdram, s, cs::y_scale);
    const float sn = rd(rdram, sd::yaw_sines + 4 * static_cast<uint32_t>(view));
    const float cn = rd(rdram, sd::yaw_cosines + 4 * static_cast<uint32_t>(view));
    const Vec3 p = read_vec3(rdram, s + cs::position);
    // The position is the middle of the bottom edge, and the quad is 2w wide. With p.x 100, cn 1,
    // sn 0, w 20 and h 50, the corners stand at x 120, 80, 80 and 120, the last two raised by 50.
    // Only the yaw turns them, so the quad stays upright.
    const Vec3 corners[4] = {{p.x + cn * w, p.y, p.z - sn * w},
                             {p.x - cn * w, p.y, p.z + sn * w},
                             {p.x - cn * w, p.y + h, p.z + sn * w},
                             {p.x + cn * w, p.y + h, p.z - sn * w}};
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = half + 16 * i;
        write_u16(rdram, v, static_cast<uint16_t>(whole(corners[i].x)));
        write_u16(rdram, v + 2, static_cast<uint16_t>(whole(corners[i].y)));
        write_u16(rdram, v + 4, static_cast<uint16_t>(whole(corners[i].z)));
        // Vertices are 16 bytes apart; the 8 bytes after this halfword are left as copied.
        write_u16(rdram, v + 6, 0);
    }
    ctx->r2 = reg_of(half);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_ring_emitter_update, 0x151DA368, 832),
    GAME_FUNC(sprite_scale_pulse, 0x151DADA0, 136),
    GAME_FUNC(upright_billboard_quad, 0x151DAE28, 476),
};
} // namespace

extern const FunctionTable sprite_ring_callback_functions = functions;

} // namespace game
