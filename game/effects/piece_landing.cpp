// Thrown pieces that mark the floor where they land, and ribbons that throw
// bursts out of the segment they sweep.
#include "game/effects/piece_landing.h"

#include "game/behaviours/common/random.h"
#include "game/effects/emitters.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/kit.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/landing.h"
#include "effect_kit.h"
#include "particle_kit.h"

namespace game {

namespace {

namespace pt = particle_template;
namespace pr = particle;
namespace pl = piece_landing_data;
using effect_kit::V3;

// Read from the piece or the emitter, so that a mark or drop carries the same tag and group as the
// object that made it.
constexpr uint32_t object_tag = 0x0C, object_group = 0x01;  // ListedObject bytes

// What sets the two kinds of landing mark apart. The spread is used as a modulus, so 101 gives
// lifetimes of 80 to 180 and 144 gives 80 to 223. It must never be zero.
struct MarkLook {
    vaddr size_base, size_range;
    uint32_t lifetime_spread;
    bool clears_scale_x;
};
constexpr MarkLook mark_a{pl::mark_size_base, pl::mark_size_range, 101, true};
constexpr MarkLook mark_b{pl::mark_size_base_b, pl::mark_size_range_b, 144, false};

// Shared by both landing callbacks. The floor height and the triangle come from the stack, and the
// result is 1 whether or not a mark is made.
void bounce_and_mark(uint8_t* rdram, recomp_context* ctx, const MarkLook& look) {
    const vaddr particle = U32(ctx->r4), body = particle + pr::body;
    const float floor = arg_float(rdram, ctx, 4);
    const vaddr triangle = arg_word(rdram, ctx, 5);
    // Done before the test for a mark, so pieces that leave none still bounce.
    particle_kit::floor_bounce(rdram, particle, floor);
    ctx->r2 = 1;
    // The body's second scale value serves here as a selector: no_mark stops, zero picks kind 0,
    // and anything else picks kind 1.
    const float selector = read_f32(rdram, body + pt::scale + 4);
    if (selector == pl::no_mark) return;
    const uint32_t kind = selector == 0.0f ? 0 : 1;
    // Drawn only once a mark is certain, so unmarked landings don't advance the random sequence.
    const float x1 = draw_unit(rdram, ctx);
    const uint32_t u1 = draw_u32(rdram, ctx), u2 = draw_u32(rdram, ctx);
    // The random size is multiplied by the mean of the piece's width and height: 2 by 4 gives a
    // factor of 3.
    const float size = (read_f32(rdram, look.size_base) + x1 * read_f32(rdram, look.size_range)) *
                       (load(rdram, body, pt::width) + load(rdram, body, pt::height)) * 0.5f;
    {
        StackFrame frame(rdram, ctx, 12);
        const vaddr point = frame.at(0);
        // The mark takes the piece's x and z but the floor's height, so it lies on the floor
        // wherever the bounce has put the piece.
        effect_kit::write_v3(rdram, point, {read_f32(rdram, body + pt::position), floor,
                                            read_f32(rdram, body + pt::position + 8)});
        fn::splat_on_surface(rdram, ctx, kind, size, 100 + u1 % 101, ptr(triangle), ptr(point),
                             80 + u2 % look.lifetime_spread, 1u, 1u, 0u,
                             uint32_t{read_u8(rdram, particle + object_tag)},
                             uint32_t{read_u8(rdram, particle + object_group)});
    }
    // Reached only after a mark was made, and only for the first look; a piece that leaves no mark
    // keeps its value.
    if (look.clears_scale_x) write_f32(rdram, body + pt::scale, 0.0f);
    ctx->r2 = 1;
}

} // namespace

RECOMP_FUNC void piece_floor_bounce(uint8_t* rdram, recomp_context* ctx) {
    bounce_and_mark(rdram, ctx, mark_a);
}

RECOMP_FUNC void piece_floor_bounce_b(uint8_t* rdram, recomp_context* ctx) {
    bounce_and_mark(rdram, ctx, mark_b);
}

// Picks one speed for the emitter's whole life: a draw of 0.5 gives 605 times the scale.
// swept_burst_settings reads it back from the same field.
RECOMP_FUNC void segment_burst_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4);
    const float speed = (50.0f * draw_unit(rdram, ctx) + 580.0f) * read_f32(rdram, pl::burst_speed_scale);
    store(rdram, emitter, ribbon_emitter::value, speed);
    ctx->r2 = 1;
}

// Words 0 to 3 are the two end points and their rates, 4 is the time as float bits, 5 the emitter,
// and 6 to 12 the addresses of the results.
RECOMP_FUNC void swept_burst_settings(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[13];
    for (unsigned i = 0; i < 13; i++) a[i] = arg_word(rdram, ctx, i);
    const float time = bits_float(a[4]);
    // Each end is moved along its rate: an x of 10 with a rate of 4 and a time of 0.5 gives 12.
    const V3 out_a = effect_kit::read_v3(rdram, a[0]) + effect_kit::read_v3(rdram, a[2]) * time;
    const V3 out_b = effect_kit::read_v3(rdram, a[1]) + effect_kit::read_v3(rdram, a[3]) * time;
    effect_kit::write_v3(rdram, a[6], out_a);
    effect_kit::write_v3(rdram, a[7], out_b);
    // Points from the first end to the second and isn't normalised, so a segment twice as long
    // throws twice as fast.
    effect_kit::write_v3(rdram, a[8], (out_b - out_a) * load(rdram, a[5], ribbon_emitter::value));
    write_f32(rdram, a[9], (217.0f * draw_unit(rdram, ctx) - 456.0f) * read_f32(rdram, pl::burst_gravity_scale));
    // Gives 30 to 60. The byte below gets 100 to 255, the most it can hold.
    write_u16(rdram, a[10], static_cast<uint16_t>(30 + draw_u32(rdram, ctx) % 31));
    write_u8(rdram, a[11], static_cast<uint8_t>(100 + draw_u32(rdram, ctx) % 156));
    write_f32(rdram, a[12], 35.0f * draw_unit(rdram, ctx) + 40.0f);
}

// Has swept_burst_settings fill a stack block, then makes one drop from it and returns that drop.
RECOMP_FUNC void segment_burst_step(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[6];
    for (unsigned i = 0; i < 6; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr emitter = a[5];
    StackFrame frame(rdram, ctx, 52);
    // Three vectors of 12 bytes and four words fill the 52 bytes. s2 is written as a halfword and
    // s3 as a byte at the start of their words, so they must be read back at those same widths.
    const vaddr out_a = frame.at(0), out_b = out_a + 12, velocity = out_a + 24, s1 = out_a + 36, s2 = out_a + 40,
                s3 = out_a + 44, s4 = out_a + 48;
    fn::swept_burst_settings(rdram, ctx, ptr(a[0]), ptr(a[1]), ptr(a[2]), ptr(a[3]), bits_float(a[4]), ptr(emitter), into(out_a),
                             into(out_b), into(velocity), into(s1), into(s2), into(s3), into(s4));
    ctx->r2 = reg_of(fn::drop_effect_create(rdram, ctx, ptr(out_a), ptr(velocity), 0u, read_f32(rdram, s1),
                                            U32(read_s16(rdram, s2)), uint32_t{read_u8(rdram, s3)}, read_f32(rdram, s4),
                                            0u, 1.0f, 1.0f, 1u, nullptr, 1u, 0u,
                                            uint32_t{read_u8(rdram, emitter + object_tag)},
                                            uint32_t{read_u8(rdram, emitter + object_group)}));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(segment_burst_init, 0x15137E10, 0),
    GAME_FUNC(segment_burst_step, 0x15137E60, 0),
    GAME_FUNC(swept_burst_settings, 0x15137F30, 0),
    GAME_FUNC(piece_floor_bounce, 0x151389A8, 0),
    GAME_FUNC(piece_floor_bounce_b, 0x15139578, 0),
};
} // namespace

extern const FunctionTable piece_landing_functions = functions;

} // namespace game
