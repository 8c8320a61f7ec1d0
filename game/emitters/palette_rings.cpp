// A burst of palette-coloured particles thrown up and out from a point, and
// the flat ground ring that expands under it: a class-5 template object
// filled from a compact ring descriptor and grown every frame.
#include <algorithm>

#include "game/attach_effects/burst_kit.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/emitters/level_effects.h"
#include "game/frame.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/effects/particles.h"
#include "game/modes/sprite_objects.h"

namespace game {

namespace {

namespace ringd = ring_descriptor;
namespace fpd = floor_particle_data;

inline constexpr uint32_t template_size = 56;

// The mask wraps negative angles into 0 to 255, so yaw - 64 is valid for any yaw and gives the
// same wave a quarter turn away.
float byte_sine(uint8_t* rdram, recomp_context* ctx, int32_t a) {
    fn::cos_byte_angle(rdram, ctx, static_cast<uint32_t>(a) & 0xFF);
    return ctx->f0.fl;
}

// The product is widened to 32 bits before the shift. 200 at intensity 128 gives 100; 255 at
// intensity 255 gives 254, so the top intensity still loses a little.
uint8_t scaled(uint8_t c, uint8_t intensity) { return static_cast<uint8_t>((uint32_t{c} * intensity) >> 8); }

} // namespace

// Expands the ring descriptor in r4 into a 56-byte template and creates an object from it, leaving
// the object's address in r2. A low byte of 1 in r5 means the position is three floats; otherwise
// it is read as 16-bit whole units with separate fraction bytes.
RECOMP_FUNC void object_create_tmpl56_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d = U32(ctx->r4);
    const bool floats = (U32(ctx->r5) & 0xFF) == 1;
    StackFrame frame(rdram, ctx, 0x20 + template_size);
    const vaddr t = frame.at(0x20);
    zero_words(rdram, t, template_size / 4);
    write_u32(rdram, t + 0x00, read_u32(rdram, ring_data::sprite_table));
    const int32_t g1 = read_s16(rdram, d + ringd::growth1), g2 = read_s16(rdram, d + ringd::growth2);
    // Both growth rates share one word, the first in the upper half: 52 and 60 become 0x0034003C.
    // ring_grow_hook splits such a word again.
    write_u32(rdram, t + 0x04, U32(g1) * 65536u + U32(g2));
    write_u16(rdram, t + 0x0E, 256);
    // Position: whole units and a 1/256 fraction per axis (x, z, y order).
    const uint32_t axes_fraction[3] = {0x1C, 0x1E, 0x1D};
    // Both offset tables are indexed x, y, z, so the template's swapped order is handled here
    // alone: y goes to 0x1E and z to 0x1D.
    const uint32_t desc_fraction[3] = {ringd::fraction_x, ringd::fraction_y, ringd::fraction_z};
    for (uint32_t k = 0; k < 3; k++) {
        uint16_t whole;
        uint8_t fraction;
        if (floats) {
            const float v = read_f32(rdram, d + ringd::position + 4 * k);
            whole = static_cast<uint16_t>(trunc_w_s(v));
            // Narrowing keeps the low eight bits, which are the fraction: 12.75 * 256 = 3264 =
            // 0xCC0, leaving 0xC0, or 192/256. The whole part above is 12.
            fraction = static_cast<uint8_t>(trunc_w_s(v * 256.0f));
        } else {
            whole = read_u16(rdram, d + ringd::position_int + 2 * k);
            fraction = read_u8(rdram, d + desc_fraction[k]);
        }
        write_u16(rdram, t + 0x10 + 2 * k, whole);
        write_u8(rdram, t + axes_fraction[k], fraction);
    }
    write_u16(rdram, t + 0x16, read_u16(rdram, d + ringd::copy_16));
    write_u16(rdram, t + 0x18, read_u16(rdram, d + ringd::copy_18));
    write_u8(rdram, t + 0x1F, 9);
    write_u16(rdram, t + 0x20, read_u16(rdram, d + ringd::copy_20));
    write_u16(rdram, t + 0x22, read_u16(rdram, d + ringd::copy_22));
    write_u16(rdram, t + 0x24, read_u16(rdram, d + ringd::size1));
    write_u16(rdram, t + 0x26, read_u16(rdram, d + ringd::size2));
    write_u16(rdram, t + 0x28, read_u16(rdram, d + ringd::end_counter));
    write_u8(rdram, t + 0x2A, read_u8(rdram, d + ringd::copy_2a));
    write_u8(rdram, t + 0x2B, read_u8(rdram, d + ringd::end_routine));
    // Intensity is applied to both colours here and is not itself stored in the template.
    const uint8_t intensity = read_u8(rdram, d + ringd::intensity);
    for (uint32_t k = 0; k < 3; k++) {
        write_u8(rdram, t + 0x2C + k, scaled(read_u8(rdram, d + ringd::colour1 + k), intensity));
        write_u8(rdram, t + 0x30 + k, scaled(read_u8(rdram, d + ringd::colour2 + k), intensity));
    }
    write_u8(rdram, t + 0x2F, read_u8(rdram, d + ringd::copy_2f));
    write_u16(rdram, t + 0x34, 1);
    ctx->r2 = reg_of(fn::object_create_from_template56(rdram, ctx, ptr(t), 0u, 0u, 0xFFFFFFFFu, 255u, 1u));
}

// Adds one step of growth per call, with no factor for frame time, then runs the ring's end
// routine if its counter has reached zero.
RECOMP_FUNC void ring_grow_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ring = U32(ctx->r4);
    const uint32_t growth = read_u32(rdram, ring + 0x14);
    // The sums are cut to 16 bits, so a rate stored as 0xFFFF acts as -1 and shrinks the ring.
    write_u16(rdram, ring + 0x34, static_cast<uint16_t>(read_u16(rdram, ring + 0x34) + (growth >> 16)));
    write_u16(rdram, ring + 0x36, static_cast<uint16_t>(read_u16(rdram, ring + 0x36) + (growth & 0xFFFF)));
    // The low four bits choose the end routine; 0 means the ring has none, and the table is not
    // read.
    const uint32_t end = read_u8(rdram, ring + 0x3B) & 0x0F;
    if (read_u16(rdram, ring + 0x38) != 0 || end == 0) return;
    const vaddr routine = read_u32(rdram, ring_data::end_table + 4 * end);
    if (routine != 0) {
        StackFrame frame(rdram, ctx, 24);
        call_address(rdram, ctx, routine, ring);
    }
}

// The first two floats come in f12 and f14, but the third comes as bits in an integer register, as
// the calling convention puts it. The particles are spawned first and the ring last, around the
// same point.
RECOMP_FUNC void palette_particle_ring(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    // The creator copies a whole template, so the ring lies past all of it.
    StackFrame frame(rdram, ctx, 0x20 + particle_template::size + ringd::size);
    const vaddr rec = frame.at(0x20), ring = rec + particle_template::size;
    zero_words(rdram, rec, particle_template::size / 4);
    write_u32(rdram, rec + 0x04, read_u32(rdram, fpd::burst_float));
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, rec + 0x1C + 4 * k, 1.0f);
    write_u32(rdram, rec + 0x4C, read_u32(rdram, fpd::burst_drag));
    write_u32(rdram, rec + 0x50, 0x29E8);
    write_u16(rdram, rec + 0x56, 4);
    write_u8(rdram, rec + 0x60, 255);
    write_u8(rdram, rec + 0x61, 1);
    write_u8(rdram, rec + 0x6A, 2);
    write_u16(rdram, rec + 0x72, 0x4000);
    // Three to ten particles.
    const uint32_t n = (draw_u32(rdram, ctx) & 7) + 3;
    for (uint32_t i = 0; i < n; i++) {
        const float size = draw_unit(rdram, ctx) * read_f32(rdram, fpd::burst_size_range) + read_f32(rdram, fpd::burst_size_min);
        for (uint32_t at : {0x00u, 0x08u, 0x0Cu}) write_f32(rdram, rec + at, size);
        const int32_t yaw = static_cast<int32_t>(draw_u32(rdram, ctx) & 0xFF);
        // The pitch runs from -16 to -47 before wrapping to a byte: a draw of 4 gives -20, which
        // is 236.
        const int32_t pitch = static_cast<int32_t>((0u - 16u - (draw_u32(rdram, ctx) & 31)) & 0xFF);
        const float speed = draw_unit(rdram, ctx) * 10.0f + 5.0f;
        const float d = draw_unit(rdram, ctx) * 20.0f;
        // The particle starts up to 20 units from the centre, at the centre's height. The same yaw
        // feeds this offset and the velocity below, so the two must keep using one draw.
        write_vec3(rdram, rec + 0x28, {x + d * byte_sine(rdram, ctx, yaw - 64), y, z + d * byte_sine(rdram, ctx, yaw)});
        write_vec3(rdram, rec + 0x34, burst_kit::byte_angle_direction(rdram, ctx, yaw, pitch, speed));
        // Life is drawn per particle, from 20 to 51, so the burst thins out gradually instead of
        // ending at once.
        write_u16(rdram, rec + 0x54, static_cast<uint16_t>((draw_u32(rdram, ctx) & 31) + 20));
        burst_kit::rotations(rdram, ctx, rec + 0x10);
        write_f32(rdram, rec + 0x40, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        write_f32(rdram, rec + 0x44, 25.0f - draw_unit(rdram, ctx) * 50.0f);
        // The fifth argument is 0: these particles need no extra bytes, as no floor height is
        // stored with them.
        fn::particle_spawn_simple(rdram, ctx, ptr(rec), 3u, 255u, 0u, tag, group);
    }
    zero_words(rdram, ring, ringd::size / 4);
    write_vec3(rdram, ring + ringd::position, {x, y, z});
    write_u16(rdram, ring + ringd::size1, 500);
    write_u16(rdram, ring + ringd::size2, 500);
    // The two rates are drawn separately, each from 50 to 65, so the ring can become slightly
    // oval. At 50 and 65, ten steps turn 500 by 500 into 1000 by 1150.
    write_u16(rdram, ring + ringd::growth1, static_cast<uint16_t>((draw_u32(rdram, ctx) & 15) + 50));
    write_u16(rdram, ring + ringd::growth2, static_cast<uint16_t>((draw_u32(rdram, ctx) & 15) + 50));
    // The remainder gives 0 to 200, so the stored value lies between 300 and 500.
    write_u16(rdram, ring + ringd::copy_20, static_cast<uint16_t>(draw_u32(rdram, ctx) % 201 + 300));
    write_u16(rdram, ring + ringd::end_counter, 600);
    for (uint32_t c : {ringd::colour1, ringd::colour2})
        fn::random_palette_color(rdram, ctx, 1u, into(ring + c), into(ring + c + 1), into(ring + c + 2));
    write_u8(rdram, ring + ringd::intensity, 255);
    write_u8(rdram, ring + ringd::copy_2f, 255);
    write_u8(rdram, ring + ringd::copy_2a, 10);
    // The 1 matches the float position written above; another value would make the creator read
    // the integer fields, which are zero here.
    fn::object_create_tmpl56_wrap(rdram, ctx, ptr(ring), 1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(palette_particle_ring, 0x1518B6B0, 992),
    GAME_FUNC(object_create_tmpl56_wrap, 0x1518CA80, 552),
    GAME_FUNC(ring_grow_hook, 0x1518CCA8, 120),
};
} // namespace

extern const FunctionTable palette_ring_functions = functions;

} // namespace game
