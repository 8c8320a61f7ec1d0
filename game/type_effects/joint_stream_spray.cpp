/*
 * Throws loose pieces off a joint stream and lets the stream's points change the objects they
 * reach. joint_stream_emit adds to chunk_owed and particle_owed in the stream's tail and calls the
 * chunk or particle routine once that debt passes one. Each of the two picks a table row by the
 * kind in the tail, draws random values from it, creates one piece per turn and pays one off the
 * debt, so the fraction waits for the next call. The conversion routine stands apart: it tests the
 * stream's points, newest first, against objects of three classes.
 */
#include <algorithm>
#include <array>

#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/type_effects/joint_effects.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_chunks.h"
#include "game/collision/height_queries.h"
#include "game/emitters/ambient_sets.h"
#include "game/gfx/leaf_maths.h"
#include "game/modes/sprite_objects.h"

namespace game {

namespace {
namespace js = joint_stream;
namespace jp = joint_stream_point;
namespace jd = joint_stream_data;
namespace lo = lit_object;
namespace lod = lit_object_desc;


Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

// Angles are bytes, 256 to a turn, so the mask wraps offsets: 10 less 64 becomes 202. The result
// arrives in f0, which the next call may overwrite, so it is copied out at once.
float sine(uint8_t* rdram, recomp_context* ctx, uint32_t a) {
    fn::cos_byte_angle(rdram, ctx, a & 0xFF);
    return ctx->f0.fl;
}

// A speed factor, then a point on the sphere of radius R around B: the
// piece flies from the stream's head toward it.
Vec3 direction_sample(uint8_t* rdram, recomp_context* ctx, vaddr s, vaddr row, Vec3 b) {
    // The gap to the sample is not normalised, so speed grows with distance: a factor of 2 and a
    // sample 30 units away give a vector 60 long. Taking 64 off an angle turns it by a quarter,
    // which supplies the matching sine or cosine for the sphere.
    const float f = read_f32(rdram, row + 4) + draw_unit(rdram, ctx) * read_f32(rdram, row + 8);
    const uint32_t a = U32(fn::rand_u32(rdram, ctx)) & 0xFF;
    const uint32_t e = U32(fn::rand_u32(rdram, ctx)) & 0xFF;
    const float r = read_f32(rdram, row), se = sine(rdram, ctx, e);
    const Vec3 p = add(b, {r * se * sine(rdram, ctx, a - 64), -r * sine(rdram, ctx, e - 64), r * se * sine(rdram, ctx, a)});
    return scale(sub(p, read_vec3(rdram, s + lo::position)), f);
}

// The pair is a signed base and an unsigned width, not a minimum and a maximum, and both ends can
// come up: base 10 and width 5 give a span of 6, so 10 to 15. The added one also keeps the divisor
// above zero when the width is 0.
int32_t halfword_range(uint8_t* rdram, recomp_context* ctx, vaddr pair) {
    const uint32_t span = U32(read_u16(rdram, pair + 2)) + 1;
    return read_s16(rdram, pair) + static_cast<int32_t>(U32(fn::rand_u32(rdram, ctx)) % span);
}

// Base and width again, as floats. A random number is used up even when the width is 0.
float float_range(uint8_t* rdram, recomp_context* ctx, vaddr pair) {
    return read_f32(rdram, pair) + draw_unit(rdram, ctx) * read_f32(rdram, pair + 4);
}

} // namespace

// The body runs before the debt is tested, so the caller must first check that chunk_owed is above
// 1. A debt of 2.5 makes two chunks and leaves 0.5, while a debt of exactly 2 makes one and leaves
// 1.
RECOMP_FUNC void joint_stream_chunks(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const Vec3 b = read_vec3(rdram, U32(ctx->r5));
    const vaddr t = load(rdram, s, lo::tail);
    const vaddr row = jd::chunk_table + 36 * U32(load(rdram, t, js::chunk_kind));
    StackFrame frame(rdram, ctx, 0x60 + lod::size + 64);
    // Descriptor, motion and options lie back to back, the last two 32 bytes each, so the single
    // loop below clears all three. It does so on each turn, and fields not written afterwards stay
    // zero.
    const vaddr desc = frame.at(0x60), motion = desc + lod::size, options = motion + 32;
    do {
        for (uint32_t i = 0; i < lod::size + 64; i += 4) write_u32(rdram, desc + i, 0);
        // The draws share one random sequence, so reordering these lines changes which pieces come
        // out of the same sequence.
        const Vec3 v = direction_sample(rdram, ctx, s, row, b);
        const int32_t parts = halfword_range(rdram, ctx, row + 0x20);
        const int32_t life = halfword_range(rdram, ctx, row + 0x1C);
        const float first = float_range(rdram, ctx, row + 0x0C);
        const float second = float_range(rdram, ctx, row + 0x14);
        write_vec3(rdram, desc + lod::position, read_vec3(rdram, s + lo::position));
        store(rdram, desc, lod::timer, static_cast<int16_t>(life));
        store(rdram, desc, lod::flags, 1);
        store(rdram, desc, lod::part_count, static_cast<uint8_t>(parts));
        write_f32(rdram, motion, first);
        write_vec3(rdram, motion + 4, v);
        write_f32(rdram, motion + 0x10, second);
        write_bytes(rdram, motion + 0x18, std::array<uint8_t, 4>{40, 10, 255, 130}.data(), 4);
        const uint32_t words[6] = {0, 1, 0x00160600, 3, 16, 128};
        for (uint32_t i = 0; i < 6; i++) write_u32(rdram, options + 4 * i, words[i]);
        write_u32(rdram, options + 0x18, 32);
        write_u8(rdram, options + 0x1D, 9);
        fn::lit_model_chunk_create(rdram, ctx, into(desc), ptr(motion), 0u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u,
                                   ptr(options), nullptr, uint32_t{load(rdram, s, listed_object::tag)},
                                   uint32_t{load(rdram, s, listed_object::group)});
        store(rdram, t, js::chunk_owed, load(rdram, t, js::chunk_owed) - 1.0f);
    } while (load(rdram, t, js::chunk_owed) > 1.0f);
}

RECOMP_FUNC void joint_stream_particles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const Vec3 b = read_vec3(rdram, U32(ctx->r5));
    const vaddr t = load(rdram, s, lo::tail);
    // Rows are 24 bytes here against 36 for chunks, but both begin with radius, speed base and
    // speed width, which is why direction_sample can read either.
    const vaddr row = jd::particle_table + 24 * U32(load(rdram, t, js::particle_kind));
    StackFrame frame(rdram, ctx, 0x60 + 56);
    const vaddr tmpl = frame.at(0x60);
    do {
        for (uint32_t i = 0; i < 56; i += 4) write_u32(rdram, tmpl + i, 0);
        const Vec3 v = direction_sample(rdram, ctx, s, row, b);
        const int32_t h22 = halfword_range(rdram, ctx, row + 0x0C);
        const int32_t b2a = halfword_range(rdram, ctx, row + 0x10);
        const int32_t h24 = halfword_range(rdram, ctx, row + 0x14);
        const Vec3 head = read_vec3(rdram, s + lo::position);
        write_u32(rdram, tmpl + 0x00, jd::particle_model);
        // The template takes halfwords, so fractions are dropped toward zero: 12.9 becomes 12 and
        // -12.9 becomes -12. A velocity component smaller than one ends up as 0.
        write_u16(rdram, tmpl + 0x10, static_cast<uint16_t>(trunc_w_s(head.x)));
        write_u16(rdram, tmpl + 0x12, static_cast<uint16_t>(trunc_w_s(head.y)));
        write_u16(rdram, tmpl + 0x14, static_cast<uint16_t>(trunc_w_s(head.z)));
        write_u16(rdram, tmpl + 0x16, static_cast<uint16_t>(trunc_w_s(v.x)));
        // The y velocity sits at 0x20, away from x at 0x16 and z at 0x18.
        write_u16(rdram, tmpl + 0x20, static_cast<uint16_t>(trunc_w_s(v.y)));
        write_u16(rdram, tmpl + 0x18, static_cast<uint16_t>(trunc_w_s(v.z)));
        write_u8(rdram, tmpl + 0x1F, 0xFF);
        write_u16(rdram, tmpl + 0x22, static_cast<uint16_t>(h22));
        // One draw fills both halfwords, so they start equal.
        write_u16(rdram, tmpl + 0x24, static_cast<uint16_t>(h24));
        write_u16(rdram, tmpl + 0x26, static_cast<uint16_t>(h24));
        write_u16(rdram, tmpl + 0x28, 300);
        write_u8(rdram, tmpl + 0x2A, static_cast<uint8_t>(b2a));
        write_u32(rdram, tmpl + 0x2C, 0xFFFFFFFFu);
        write_u16(rdram, tmpl + 0x34, 18);
        fn::object_create_from_template56(rdram, ctx, ptr(tmpl), 0u, 0u, 0xFFFFFFFFu,
                                          uint32_t{load(rdram, s, listed_object::tag)},
                                          uint32_t{load(rdram, s, listed_object::group)});
        store(rdram, t, js::particle_owed, load(rdram, t, js::particle_owed) - 1.0f);
    } while (load(rdram, t, js::particle_owed) > 1.0f);
}

RECOMP_FUNC void joint_stream_convert_objects(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const vaddr t = load(rdram, s, lo::tail);
    const vaddr ch = load(rdram, t, js::character);
    ctx->r2 = 0;
    if (!in_ram(ch, character_record::size)) return;
    const vaddr player = read_u32(rdram, ch + 0x31C);
    if (!in_ram(player, 0x59)) return;
    // Any value but 1 ends the call with r2 still 0, and bit 0x100 of the character's halfword is
    // cleared on the way out.
    if (read_u8(rdram, player + 0x58) != 1) {
        write_u16(rdram, ch + 0x2F8, static_cast<uint16_t>(read_u16(rdram, ch + 0x2F8) & ~0x100u));
        return;
    }
    // A floor of 1 keeps the modulo below from dividing by zero. The live count is held one short
    // of the capacity, so a capacity of 1 yields no points to test.
    const int capacity = std::max<int>(load(rdram, s, lo::part_count), 1);
    const vaddr points = load(rdram, s, lo::parts);
    const int count = std::min<int>(read_u8(rdram, s + lo::live), capacity - 1);
    const int next = read_u8(rdram, s + lo::end_part) % capacity;
    for (uint32_t c = 0; c < 3; c++) {
        object_walk(rdram, ctx, 0, read_u8(rdram, jd::convert_classes + c), [&](vaddr o) {
            const Vec3 q = read_vec3(rdram, o + 0x98);
            for (int i = 0; i < count; i++) {
                // Adding the capacity after the first modulo brings negative positions back into
                // the ring: with capacity 8, next 1 and i 3, the sum is -3, which becomes slot 5.
                const vaddr p = points + js::point_size * U32(((next - 1 - i) % capacity + capacity) % capacity);
                const Vec3 d = sub(read_vec3(rdram, p + jp::pos), q);
                const float size = load(rdram, p, jp::size);
                // Squares are compared, so no root is needed. A point of size 40 gives 1600 + 900
                // = 2500 and reaches objects closer than 50 units.
                if (!(d.x * d.x + d.y * d.y + d.z * d.z < size * size + 900.0f)) continue;
                fn::ambient_asset_slot_load(rdram, ctx, 5u);
                fn::object_move_to_class(rdram, ctx, into(o), 24u);
                write_u8(rdram, o + 0xED, 5);
                write_u16(rdram, o + 0x92, 9);
                write_f32(rdram, o + 0xB8, 40.0f);
                write_f32(rdram, o + 0xA8, 40.0f);
                write_f32(rdram, o + 0xB4, 0.0f);
                // This word is read after the load of slot 5 above, so the object gets the value
                // that stands once the load has returned.
                write_u32(rdram, o + 0x94, read_u32(rdram, jd::slot5_geometry));
                const int32_t h = S32(fn::col_height_nearest(rdram, ctx, trunc_w_s(q.x), trunc_w_s(q.y), trunc_w_s(q.z),
                                                             nullptr));
                write_f32(rdram, o + 0xC8, static_cast<float>(h));
                write_u8(rdram, o + 0x91, 4);
            }
        });
    }
    // Reports that the search ran, even if it found no object to change.
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(joint_stream_convert_objects, 0x1519897C, 740),
    GAME_FUNC(joint_stream_chunks, 0x15198D88, 804),
    GAME_FUNC(joint_stream_particles, 0x151990AC, 776),
};
} // namespace

// A const at namespace scope is local to its file by default; extern gives this table external
// linkage.
extern const FunctionTable joint_stream_spray_functions = functions;

} // namespace game
