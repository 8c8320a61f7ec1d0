/*
 * Spawns ground sprites from a parameter block built on the stack, and updates them while they
 * live. One emitter drops a sprite at a random point around its centre and re-arms its object's
 * timer. The other saves up fractions of a sprite over time and places sprites on the side of a
 * ring that faces the camera, noting the ring angle in each. The cull routine later compares that
 * angle with the camera's bearing and cuts the life of sprites no longer facing it. A further
 * routine shrinks and lifts a sprite and reports when it has become too small.
 */
#include "game/behaviours/block1/ground_sprite_emitters.h"

#include "burst_kit.h"
#include "game/tables.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/angles.h"
#include "game/hud/angles.h"

namespace game {

namespace {

namespace gs = ground_sprite_emitters;
using block1_bursts::Fill;

namespace at {
inline constexpr vaddr frame_time = 0x800BE9A4;
} // namespace at

float rom(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// The parameters both emitters leave alike.
void fixed_params(const Fill& p, int16_t life, uint32_t byte_2c, uint32_t handler_2e, uint32_t tail, uint32_t motion) {
    p.h(0x20, 0x6231);
    p.h(0x22, 0x1A4D);
    p.h(0x24, life);
    p.bytes(0x26, {0, 0, 0, 255});
    p.h(0x2A, 1);
    p.bytes(0x2C, {static_cast<int32_t>(byte_2c), 255, static_cast<int32_t>(handler_2e), 1});
    p.w(0x30, tail);
    p.b(0x34, static_cast<int32_t>(motion));
}

// Two bytes of the emitting object are passed on with the parameters. The result is the new
// sprite's address, or 0 when there is none.
uint32_t spawn(uint8_t* rdram, recomp_context* ctx, vaddr params, vaddr o) {
    return U32(fn::ground_sprite_effect(rdram, ctx, ptr(params), 10u, 1u, 0u, uint32_t{read_u8(rdram, o + 0x0C)},
                                        uint32_t{read_u8(rdram, o + 0x01)}));
}

// The camera's bearing from the origin against a ring angle.
float bearing_gap(uint8_t* rdram, recomp_context* ctx, float ex, float ez, float angle) {
    const float bearing = fn::atan2f_positive(rdram, ctx, ex, ez);
    return fn::angle_difference(rdram, ctx, bearing, angle);
}

vaddr eye(uint8_t* rdram, recomp_context* ctx) {
    return U32(fn::camera_eye_position(rdram, ctx, read_u32(rdram, gs::current_view_index)));
}

} // namespace

RECOMP_FUNC void ground_sprite_scatter_tick(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr q = o + 0x28;  // centre x, centre z, radius, height
    StackFrame frame(rdram, ctx, 0x70);
    // The angle is one byte, so a full turn is 256 steps, and the 64 taken off for the x part is a
    // quarter turn.
    const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
    const float sa = block1_bursts::S(rdram, ctx, static_cast<int32_t>(a) - 64), ca = block1_bursts::S(rdram, ctx, static_cast<int32_t>(a));
    // The distance is a share of the radius: a unit draw of 0.5 with a radius of 80 gives 40.
    const float d = draw_unit(rdram, ctx) * read_f32(rdram, q + 8);
    const int16_t life = static_cast<int16_t>(draw_range(rdram, ctx, 100, 200));
    // s scales the fields at 0x0C and 0x14, t those at 0x10, 0x18 and 0x1C, so each group keeps
    // its proportions while the two groups vary apart. A draw of 0.5 gives a factor of 1.25.
    const float s = draw_unit(rdram, ctx) * 0.5f + 1.0f;
    const float t = draw_unit(rdram, ctx) * 0.5f + 1.0f;
    const Fill p(rdram, frame.at(0x20), gs::params_size);
    p.f(0x00, read_f32(rdram, q) + d * sa);
    p.f(0x04, read_f32(rdram, q + 12));
    p.f(0x08, read_f32(rdram, q + 4) + d * ca);
    p.f(0x0C, s * rom(rdram, 0x800A02AC));
    p.f(0x10, t * rom(rdram, 0x800A02B4));
    p.f(0x14, s * rom(rdram, 0x800A02B0));
    p.f(0x18, t * rom(rdram, 0x800A02B8));
    p.f(0x1C, t * rom(rdram, 0x800A02BC));
    fixed_params(p, life, 255, 0, 0, 15);
    p.f(0x38, 0.0f);
    p.copy(0x3C, 0x800A02A8);
    p.copy(0x40, 0x800A02A0);
    p.copy(0x44, 0x800A02A4);
    spawn(rdram, ctx, p.base, o);
    // As the expire handler, the re-armed timer makes the object fire again.
    write_u16(rdram, o + 0x0E, static_cast<uint16_t>(draw_range(rdram, ctx, 25, 50)));
}

RECOMP_FUNC void view_ring_sprite_emitter(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // The gain is proportional to the frame time, so the rate of sprites does not hang on the
    // frame rate. Each whole unit pays for one attempt.
    float acc = read_f32(rdram, o + 0x28) + draw_unit(rdram, ctx) * 20.0f * rom(rdram, 0x800A02C0) *
                                                read_f32(rdram, at::frame_time) * rom(rdram, 0x800A02C4);
    write_f32(rdram, o + 0x28, acc);
    // The sum is stored before this return, so a fraction carries over to the next call: 0.9 plus
    // a gain of 0.3 gives 1.2, one attempt, and 0.2 left. The negated test also leaves on a NaN,
    // which would fail a plain comparison.
    if (!(acc > 1.0f)) return;
    StackFrame frame(rdram, ctx, 0x80);
    const vaddr e = eye(rdram, ctx);
    const float ex = read_f32(rdram, e), ez = read_f32(rdram, e + 8);
    // Compares the squared distance, which saves a square root, so the limit is a squared distance
    // too.
    if (!(ex * ex + ez * ez > rom(rdram, 0x800A02C8))) {
        // Near the axis no side faces the camera: the attempts are used up.
        while (acc > 1.0f) acc -= 1.0f;
        write_f32(rdram, o + 0x28, acc);
        return;
    }
    const float k = rom(rdram, 0x800A02E0);
    const Fill p(rdram, frame.at(0x20), gs::params_size);
    const vaddr xz = frame.at(0x68);
    // These three fields are the same for every sprite of this call and are set once; the loop
    // rewrites the others for each sprite it makes.
    p.f(0x04, gs::ring_height);
    p.copy(0x40, 0x800A02CC);
    p.copy(0x44, 0x800A02D0);
    while (acc > 1.0f) {
        const float a = draw_unit(rdram, ctx) * rom(rdram, 0x800A02DC) + rom(rdram, 0x800A02D8);
        // An angle too far from the camera's bearing makes no sprite but still uses up its unit
        // below, so a call can make fewer sprites than attempts.
        if (bearing_gap(rdram, ctx, ex, ez, a) < rom(rdram, 0x800A02D4)) {
            const float r = draw_unit(rdram, ctx) * rom(rdram, 0x800A02E4) + rom(rdram, 0x800A02E8);
            fn::polar_to_xz_rad(rdram, ctx, a, r, into(xz), into(xz + 4));
            // The coordinates are moved as raw words, which keeps their float bits unchanged.
            p.w(0x00, read_u32(rdram, xz));
            p.w(0x08, read_u32(rdram, xz + 4));
            const float f1 = (draw_unit(rdram, ctx) * rom(rdram, 0x800A02EC) + rom(rdram, 0x800A02F0)) * k;
            const float f2 = (draw_unit(rdram, ctx) * rom(rdram, 0x800A02FC) + rom(rdram, 0x800A0300)) * k;
            const int16_t life = static_cast<int16_t>(draw_range(rdram, ctx, 50, 150));
            p.f(0x38, draw_unit(rdram, ctx) * 500.0f * k);
            const uint32_t byte = static_cast<uint32_t>(draw_range(rdram, ctx, 100, 155));
            p.f(0x0C, rom(rdram, 0x800A02F4) * f1);
            p.f(0x10, rom(rdram, 0x800A0304) * f2);
            p.f(0x14, rom(rdram, 0x800A02F8) * f1);
            p.f(0x18, rom(rdram, 0x800A0308) * f2);
            p.f(0x1C, rom(rdram, 0x800A030C) * f2);
            fixed_params(p, life, byte, 20, 4, 25);
            const vaddr sprite = spawn(rdram, ctx, p.base, o);
            // A failed spawn has no record to write to. The stored angle is what
            // view_ring_sprite_cull reads back later.
            if (sprite != 0) write_f32(rdram, sprite + gs::ring_angle, a);
        }
        acc -= 1.0f;
    }
    write_f32(rdram, o + 0x28, acc);
}

RECOMP_FUNC void sprite_shrink_rise_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float shrink = read_f32(rdram, s + gs::shrink);
    const float a = read_f32(rdram, s + gs::size_a), b = read_f32(rdram, s + gs::size_b);
    // Each call takes away a share of the current size, not a fixed amount: with shrink 0.1, 50
    // becomes 45 and then 40.5.
    const float na = a - a * shrink, nb = b - b * shrink;
    write_f32(rdram, s + gs::size_a, na);
    write_f32(rdram, s + gs::size_b, nb);
    // The height moves by the old speed plus half the lift times the time squared, and the speed
    // is updated after that. With speed 10, lift 4 and time 0.5 the sprite rises 5.5 and the speed
    // becomes 12.
    const float t = read_f32(rdram, at::frame_time), lift = read_f32(rdram, s + gs::lift), v = read_f32(rdram, s + gs::rise_speed);
    // The rise is summed whole before it joins the height.
    write_f32(rdram, s + gs::height, read_f32(rdram, s + gs::height) + (v * t + 0.5f * lift * t * t));
    write_f32(rdram, s + gs::rise_speed, v + lift * t);
    // The result is 0 as soon as either size is below 10; a size of exactly 10 still gives 1.
    ctx->r2 = na < 10.0f || nb < 10.0f ? 0 : 1;
}

RECOMP_FUNC void view_ring_sprite_cull(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    ctx->r2 = 1;
    // A sprite with a life under 6 is left as it is, with no camera lookup.
    if (read_s16(rdram, s + gs::sprite_life) < 6) return;
    StackFrame frame(rdram, ctx, 24);
    const vaddr e = eye(rdram, ctx);
    const float ex = read_f32(rdram, e), ez = read_f32(rdram, e + 8);
    // Near the axis the first test decides alone and the bearing is not worked out.
    const bool cut = ex * ex + ez * ez < rom(rdram, 0x800A0310) ||
                     bearing_gap(rdram, ctx, ex, ez, read_f32(rdram, s + gs::ring_angle)) > rom(rdram, 0x800A0314);
    if (cut) write_u16(rdram, s + gs::sprite_life, static_cast<uint16_t>(gs::cut_life));
    // r2 is set again because the calls in between share this context and can leave their own
    // results in it.
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ground_sprite_scatter_tick, 0x150C29F0, 528),
    GAME_FUNC(view_ring_sprite_emitter, 0x150C2C00, 972),
    GAME_FUNC(sprite_shrink_rise_update, 0x150C2FCC, 192),
    GAME_FUNC(view_ring_sprite_cull, 0x150C308C, 212),
};
} // namespace

extern const FunctionTable ground_sprite_emitter_functions = functions;

} // namespace game
