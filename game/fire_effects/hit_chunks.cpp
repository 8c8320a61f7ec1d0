/*
 * Builds the chunks, drops and sparks thrown off when something is hit. The main routine obtains a
 * set of hit points and axes, then runs up to three independent loops that randomise a launch
 * vector and hand it to a spawner. Sparks share one base look, which is written into a cleared
 * template before the varying fields are added. The remaining functions spawn a single effect or
 * spray from values their caller supplies, apart from a small type test.
 */
#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/fire_effects/impact_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/template_effects.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/effects/hit_splatter.h"
#include "game/effects/piece_landing.h"

namespace game {

namespace {

namespace hit_chunk_data {
// These are rdram addresses of constants, not the constants themselves, so they must go through
// read_f32 or read_u32 at the point of use.
inline constexpr vaddr chunk_radius = 0x800AAACC, chunk_value_scale = 0x800AAAD0, chunk_value_base = 0x800AAAD4;
inline constexpr vaddr drop_speed = 0x800AAADC, drop_lift_scale = 0x800AAAE0, drop_lift_base = 0x800AAAE4;
// The two tail values are copied as raw words, which preserves their bits without any float
// conversion.
inline constexpr vaddr spark_tail = 0x800AAAE8, spark_lift = 0x800AAAEC, template_tail = 0x800AAAF0;
inline constexpr vaddr burst_lift_min = 0x800AAAF4, burst_lift_range = 0x800AAAF8, burst_tail = 0x800AAAFC;
} // namespace hit_chunk_data
namespace hd = hit_chunk_data;


// The look both spark makers share.
void spark_look(uint8_t* rdram, vaddr t, vaddr position) {
    // Clears the whole template, so it has to run before a caller writes its own fields. Lifetime,
    // alpha, sizes, velocity, lift, flags and the byte at 0x62 are left for the caller.
    zero_words(rdram, t, effect_template::size / 4);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u8(rdram, t + 0x08, 81);
    write_u8(rdram, t + 0x09, 3);
    const uint8_t colours[7] = {226, 178, 96, 255, 57, 15, 0};
    // Seven bytes fill 0x14 to 0x1A and stop just short of 0x1B, where both callers put the alpha.
    for (uint32_t i = 0; i < 7; i++) write_u8(rdram, t + 0x14 + i, colours[i]);
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 108);
    write_u16(rdram, t + 0x1E, 20);
    write_u16(rdram, t + 0x20, 12);
    write_u16(rdram, t + 0x22, 1);
    write_f32(rdram, t + 0x24, 1.0f);
    write_vec3(rdram, t + 0x30, read_vec3(rdram, position));
    write_u8(rdram, t + 0x60, 8);
    write_u8(rdram, t + 0x61, 6);
    write_u8(rdram, t + 0x63, 0xFF);
    write_u8(rdram, t + 0x64, 0xFF);
}

// Combines two axes, with x weighting the first and z the second. For a = (1, 0, 0), b = (0, 0,
// 1), x = 3 and z = 4 the result is (3, 0, 4).
Vec3 along(const Vec3& a, float x, const Vec3& b, float z) { return {a.x * x + b.x * z, a.y * x + b.y * z, a.z * x + b.z * z}; }

} // namespace

// The three flags switch chunks, drops and sparks separately, but the opening template effect
// plays whenever the hit frame can be built. Chunks and that effect use point o0; drops and sparks
// use o1.
RECOMP_FUNC void hit_effect_chunks(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5), d = U32(ctx->r6);
    const bool drops = (U32(ctx->r7) & 0xFF) != 0, chunks = (arg_word(rdram, ctx, 4) & 0xFF) != 0,
               sparks = (arg_word(rdram, ctx, 5) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 6) & 0xFF, group = arg_word(rdram, ctx, 7);
    StackFrame frame(rdram, ctx, 0x40 + effect_template::size + 0x10);
    const vaddr o0 = frame.at(0x00), o1 = frame.at(0x0C), n = frame.at(0x18), t1 = frame.at(0x24), t2 = frame.at(0x30);
    const vaddr work = frame.at(0x3C), t = frame.at(0x40 + 0x10);
    // The perpendiculars stay zero when the direction has none.
    zero_words(rdram, o0, 0x3C / 4);
    // A zero result ends the function before any random number is drawn or any effect is spawned.
    if (fn::hit_frame_build(rdram, ctx, into(o0), into(o1), into(n), into(t1), into(t2), ptr(a), ptr(b), ptr(d)) == 0) return;

    const float r1 = draw_unit(rdram, ctx);
    const uint32_t r2 = draw_u32(rdram, ctx), r3 = draw_u32(rdram, ctx);
    // The ranges are 155 to 255 for the second value and 15 to 22 for the third.
    fn::effect_template_random_b(rdram,ctx,ptr(o0),168.0f + 24.0f * r1,155 + r2 % 101,15 + (r3 & 7),1u,tag,group);

    const Vec3 u = read_vec3(rdram, t1), w = read_vec3(rdram, t2), normal = read_vec3(rdram, n);
    if (chunks) {
        // Gives 5 to 7 chunks: a draw of 8 leaves remainder 2 and so 7.
        const uint32_t count = 5 + draw_u32(rdram, ctx) % 3;
        for (uint32_t i = 0; i < count; i++) {
            const float radius = (60.0f + 33.0f * draw_unit(rdram, ctx)) * read_f32(rdram, hd::chunk_radius);
            const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
            fn::polar_to_xz(rdram, ctx, angle, radius, into(work), into(work + 4));
            // Both polar components are read as arguments before write_vec3 overwrites work.
            // Writing the vector piece by piece would destroy the second component, at work + 4,
            // while it was still needed.
            write_vec3(rdram, work, along(u, read_f32(rdram, work), w, read_f32(rdram, work + 4)));
            const float ra = draw_unit(rdram, ctx);
            const uint32_t s0 = draw_u32(rdram, ctx), s1 = draw_u32(rdram, ctx);
            const float rb = draw_unit(rdram, ctx);
            draw_u32(rdram, ctx);  // drawn and not used
            // s0 gives 18 to 26 and s1 gives 100 to 255. The draws above are separate statements
            // to hold their order.
            fn::debris_chunk_spawn(rdram, ctx, ptr(o0), ptr(work),
                                   ra * read_f32(rdram, hd::chunk_value_scale) + read_f32(rdram, hd::chunk_value_base),
                                   18 + s0 % 9, 100 + s1 % 156, 4.0f + 4.0f * rb, 3u, 0u, 1.0f, 1.0f, 1u, 1u, nullptr, 16u,
                                   15u, 0u, tag, group);
        }
    }
    if (drops) {
        const uint32_t count = 5 + draw_u32(rdram, ctx) % 6;
        for (uint32_t i = 0; i < count; i++) {
            // The launch vector is the hit normal times this speed, so drops differ in speed but
            // not in direction. A draw of 0.5 gives 275 before scaling.
            const float speed = (200.0f + 150.0f * draw_unit(rdram, ctx)) * read_f32(rdram, hd::drop_speed);
            write_vec3(rdram, work, {normal.x * speed, normal.y * speed, normal.z * speed});
            const float ra = draw_unit(rdram, ctx);
            // s1 is drawn before s0, the reverse of the chunk loop. Tidying the order would swap
            // the values behind the 5 to 15 and 100 to 255 ranges.
            const uint32_t s1 = draw_u32(rdram, ctx), s0 = draw_u32(rdram, ctx);
            const float rb = draw_unit(rdram, ctx);
            fn::drop_effect_create(rdram, ctx, ptr(o1), ptr(work), 1u,
                                   ra * read_f32(rdram, hd::drop_lift_scale) + read_f32(rdram, hd::drop_lift_base),
                                   5 + s1 % 11, 100 + s0 % 156, 80.0f + 60.0f * rb, 0u, 1.0f, 1.0f, 1u, nullptr, 1u, 0u, tag,
                                   group);
        }
    }
    if (sparks) {
        const uint32_t count = 3 + draw_u32(rdram, ctx) % 7;
        // Done once for 3 to 9 sparks. The loop reuses the template and rewrites just the fields
        // that vary.
        spark_look(rdram, t, o1);
        write_u8(rdram, t + 0x62, 16);
        for (uint32_t i = 0; i < count; i++) {
            const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
            // Negating 0 to 63 yields zero or a negative pitch, passed in unsigned form: 5 becomes
            // 0xFFFFFFFB.
            const uint32_t pitch = static_cast<uint32_t>(-static_cast<int32_t>(draw_u32(rdram, ctx) & 0x3F));
            const float length = 2.0f + 7.0f * draw_unit(rdram, ctx);
            fn::dir_from_angles(rdram, ctx, yaw, pitch, length, into(t + 0x48));
            // The product is negative before scaling: a draw of 0 gives -197 and a draw of 0.5
            // gives -138.5.
            write_f32(rdram, t + 0x54, (117.0f * draw_unit(rdram, ctx) - 197.0f) * read_f32(rdram, hd::spark_lift));
            uint32_t flags = 0x0080D207;
            // Bits 0x80 and 0x40 are clear in the base value, so two separate draws produce four
            // possible combinations.
            if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
            if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
            write_u32(rdram, t + 0x58, flags);
            write_u8(rdram, t + 0x1B, static_cast<uint8_t>(190 + draw_u32(rdram, ctx) % 66));
            write_u16(rdram, t + 0x0A, static_cast<uint16_t>(44 + draw_u32(rdram, ctx) % 45));
            // One draw feeds both size fields, which keeps them equal; drawing twice would make
            // them differ.
            const float size = 77.0f + 122.0f * draw_unit(rdram, ctx);
            write_f32(rdram, t + 0x28, size);
            write_f32(rdram, t + 0x2C, size);
            const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 4u, tag, group));
            // Written after creation because it belongs to the live effect, and only if one was
            // returned.
            if (e != 0) write_u32(rdram, e + 0xA8, read_u32(rdram, hd::spark_tail));
        }
    }
}

// Spawns one spark-like effect and returns its address in r2, or 0 if none was made. Lift, tail
// and size arrive as raw words and are stored unchanged, so they must not be converted as
// integers.
RECOMP_FUNC void effect_template_random(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4), velocity = U32(ctx->r5);
    const uint32_t lift = U32(ctx->r6), tail = U32(ctx->r7);
    const uint32_t alpha = arg_word(rdram, ctx, 4) & 0xFF;
    // Narrowing to a signed 16-bit value makes 0xFFFF compare equal to -1, the special case
    // handled below.
    const int16_t lifetime = static_cast<int16_t>(arg_word(rdram, ctx, 5) & 0xFFFF);
    const uint32_t size = arg_word(rdram, ctx, 6);
    const bool flag = (arg_word(rdram, ctx, 7) & 0xFF) != 0;
    const vaddr floor = arg_word(rdram, ctx, 8);
    const uint32_t tag = arg_word(rdram, ctx, 9) & 0xFF, group = arg_word(rdram, ctx, 10);
    StackFrame frame(rdram, ctx, effect_template::size);
    const vaddr t = frame.at(0);
    uint32_t flags = 0x0080C206;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    // A lifetime of -1 leaves bit 0 clear, and the template then carries 300 in place of the
    // lifetime. Any other value sets the bit and is stored as given.
    if (lifetime != -1) flags |= 1;
    spark_look(rdram, t, position);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(lifetime == -1 ? 300 : lifetime));
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(alpha));
    write_u32(rdram, t + 0x28, size);
    write_u32(rdram, t + 0x2C, size);
    write_vec3(rdram, t + 0x48, read_vec3(rdram, velocity));
    write_u32(rdram, t + 0x54, lift);
    write_u32(rdram, t + 0x58, flags);
    write_u8(rdram, t + 0x62, flag ? 29 : 10);
    const vaddr e = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, ptr(floor), 16u, tag, group));
    if (e != 0) {
        write_u32(rdram, e + 0xA8, tail);
        write_u8(rdram, e + 0xB0, 1);
        write_u8(rdram, e + 0xB1, 0);
        write_u32(rdram, e + 0xB4, read_u32(rdram, hd::template_tail));
    }
    ctx->r2 = e;
}

// Fills a 60-byte settings record for effect_spray_ranges; only the position, floor, tag and group
// vary between calls.
RECOMP_FUNC void debris_spark_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4), floor = U32(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 60);
    const vaddr d = frame.at(0);
    zero_words(rdram, d, 60 / 4);
    write_u16(rdram, d + 0x00, 10);
    write_u16(rdram, d + 0x02, 4);
    // The record holds the address of the position, not a copy, so that vector must remain valid
    // during the call below.
    write_u32(rdram, d + 0x04, position);
    write_u16(rdram, d + 0x08, 0);
    // Stored as 0xFFE8, the 16-bit two's complement form of -24.
    write_u16(rdram, d + 0x0A, static_cast<uint16_t>(-24));
    write_u16(rdram, d + 0x0C, 255);
    write_u16(rdram, d + 0x0E, 25);
    write_f32(rdram, d + 0x10, 5.0f);
    write_f32(rdram, d + 0x14, 7.0f);
    // Reading and writing these as words carries the constants across bit for bit.
    write_u32(rdram, d + 0x18, read_u32(rdram, hd::burst_lift_min));
    write_u32(rdram, d + 0x1C, read_u32(rdram, hd::burst_lift_range));
    write_u32(rdram, d + 0x20, read_u32(rdram, hd::burst_tail));
    write_u8(rdram, d + 0x24, 190);
    write_u8(rdram, d + 0x25, 65);
    write_u16(rdram, d + 0x26, 200);
    write_u16(rdram, d + 0x28, 150);
    write_f32(rdram, d + 0x2C, 96.0f);
    write_f32(rdram, d + 0x30, 109.0f);
    write_f32(rdram, d + 0x34, 1.0f);
    write_u32(rdram, d + 0x38, floor);
    fn::effect_spray_ranges(rdram, ctx, ptr(d), tag, group);
}

// swept_burst_settings works out the start, velocity and other drop values, which are read back
// from the frame to create a single drop. The end point is an output that call requires, but it is
// not used afterwards.
RECOMP_FUNC void hit_jitter_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5), va = U32(ctx->r6), vb = U32(ctx->r7);
    const float time = arg_float(rdram, ctx, 4);
    const vaddr source = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 56);
    const vaddr start = frame.at(0), end = frame.at(12), velocity = frame.at(24), lift = frame.at(36), life = frame.at(40),
                alpha = frame.at(44), size = frame.at(48);
    // The 56 bytes cover all seven outputs, so one left unwritten would be read back as zero.
    zero_words(rdram, start, 56 / 4);
    fn::swept_burst_settings(rdram, ctx, ptr(a), ptr(b), ptr(va), ptr(vb), time, ptr(source), into(start), into(end),
                             into(velocity), into(lift), into(life), into(alpha), into(size));
    // The lifetime is read as signed and widened, so a stored 0xFFFF is passed as 0xFFFFFFFF and
    // not 65535. Tag and group come from single bytes of source, which must therefore be a valid
    // address.
    fn::drop_effect_create(rdram, ctx, ptr(start), ptr(velocity), 1u, read_f32(rdram, lift),
                           static_cast<uint32_t>(static_cast<int32_t>(read_s16(rdram, life))),
                           uint32_t{read_u8(rdram, alpha)}, read_f32(rdram, size), 0u, 1.0f, 1.0f, 1u, nullptr, 1u, 0u,
                           uint32_t{read_u8(rdram, source + 0x0C)}, uint32_t{read_u8(rdram, source + 0x01)});
}

// Returns 0 for the three listed types and 1 for the rest. The character address is read without a
// null test.
RECOMP_FUNC void char_type_not_90_116_122(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t type = read_u8(rdram, U32(ctx->r4) + 0x04);
    ctx->r2 = (type == 90 || type == 116 || type == 122) ? 0 : 1;
}

namespace {
// Address and byte length again chain from entry to entry: 0x151C5E74 + 208 is 0x151C5F44.
const GameFunction functions[] = {
    GAME_FUNC(hit_effect_chunks, 0x151C577C, 1784),
    GAME_FUNC(hit_jitter_burst, 0x151C5E74, 208),
    GAME_FUNC(effect_template_random, 0x151C5F44, 604),
    GAME_FUNC(debris_spark_burst, 0x151C61A0, 240),
    GAME_FUNC(char_type_not_90_116_122, 0x151C6290, 64),
};
} // namespace

extern const FunctionTable hit_chunk_functions = functions;

} // namespace game
