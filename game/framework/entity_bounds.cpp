/*
 * Builds the bounding boxes of a level's entities and the sets that group them for testing, and
 * loads a room's look points. entity_bounds_build computes every box first, then sorts entities
 * into always_tested and boxed, then gives each boxed entity the set of boxed entities it
 * overlaps. A bound record holds that 24-byte set, its count at 0x18 and three min and max pairs
 * from 0x1A. look_points_load works apart from this and shares only the level's heap.
 */
#include "game/framework/entity_bounds.h"

#include <cstdio>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/room_data.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/scripting/entity_volumes.h"

namespace game {

using namespace entity_bounds_data;

namespace {

constexpr uint32_t matrix_bytes = 64;
constexpr uint8_t never_tested = 0x04;
constexpr uint8_t always_test = 0x08;
constexpr uint32_t point_shape = 3;

struct Box {
    int16_t min[3], max[3];
};

Box read_box(uint8_t* rdram, vaddr bound) {
    Box b;
    for (uint32_t a = 0; a < 3; a++) {
        b.min[a] = read_s16(rdram, bound + 0x1A + 4 * a);
        b.max[a] = read_s16(rdram, bound + 0x1C + 4 * a);
    }
    return b;
}

// Ranges that only touch do not overlap: 0..10 and 10..20 give false. A range of zero length does
// not overlap itself either.
bool axis_overlaps(int32_t a_min, int32_t a_max, int32_t b_min, int32_t b_max) {
    return (a_min <= b_min && b_min < a_max) || (b_min < a_min && a_min < b_max);
}

bool overlaps(const Box& a, const Box& b) {
    for (uint32_t k = 0; k < 3; k++) {
        if (!axis_overlaps(a.min[k], a.max[k], b.min[k], b.max[k])) return false;
    }
    return true;
}

// A 192-bit set: three 64-bit words, entity n in bit n % 64 of word n / 64,
// each word stored high half first.
void set_bit(uint8_t* rdram, vaddr set, uint32_t n) {
    // Entity 40 is in the high half of word 0, at offset 0, bit 8; entity 70 is in the low half of
    // word 1, at offset 12, bit 6. has_bit has to use the same layout.
    const vaddr half = set + 8 * (n / 64) + ((n % 64) < 32 ? 4 : 0);
    write_u32(rdram, half, read_u32(rdram, half) | (1u << (n % 32)));
}

bool has_bit(uint8_t* rdram, vaddr set, uint32_t n) {
    const vaddr half = set + 8 * (n / 64) + ((n % 64) < 32 ? 4 : 0);
    return ((read_u32(rdram, half) >> (n % 32)) & 1) != 0;
}

void clear_set(uint8_t* rdram, recomp_context* ctx, vaddr set) {
    fn::bzero(rdram, ctx, into(set), 24);
}

} // namespace

RECOMP_FUNC void entity_bounds_build(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entities = U32(ctx->r4);
    const uint32_t count = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 32);
    const vaddr records = heap::alloc(rdram, ctx, {count * bound_size, heap::Owner::level, heap::Align::mode1});
    write_u32(rdram, bounds, records);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr e = entities + room_data::entity_size * i;
        fn::entity_dir_from_angles(rdram, ctx, into(e));
        fn::entity_bounds_compute(rdram, ctx, ptr(e), into(records + bound_size * i));
    }
    // The sets hold 192 entities; the ones past them take part in no set.
    const uint32_t in_sets = count < set_capacity ? count : set_capacity;
    if (count > set_capacity) {
        std::fprintf(stderr, "[game] level entities: %u in the room, the trigger pass tests the first %u\n", count, set_capacity);
    }
    const auto flags = [&](uint32_t i) { return read_u8(rdram, entities + room_data::entity_size * i + 0x16); };
    const auto shape = [&](uint32_t i) { return read_u8(rdram, entities + room_data::entity_size * i + 0x15) & 3u; };
    clear_set(rdram, ctx, always_tested);
    for (uint32_t i = 0; i < in_sets; i++) {
        // Points and entities with flag 0x08 go into this set, unless flag 0x04 is set, which
        // keeps an entity out of both sets. The conditions for the two sets exclude each other.
        if ((shape(i) == point_shape || (flags(i) & always_test) != 0) && (flags(i) & never_tested) == 0) set_bit(rdram, always_tested, i);
    }
    clear_set(rdram, ctx, boxed);
    for (uint32_t i = 0; i < in_sets; i++) {
        if (shape(i) != point_shape && (flags(i) & (always_test | never_tested)) == 0) set_bit(rdram, boxed, i);
    }
    for (uint32_t i = 0; i < count; i++) {
        const vaddr bound = records + bound_size * i;
        write_u8(rdram, bound + 0x18, 0);
        // An entity outside the boxed set gets a count of 0 and its set bytes are not written, so
        // the count has to be checked before the set is used.
        if (i >= in_sets || !has_bit(rdram, boxed, i)) continue;
        clear_set(rdram, ctx, bound);
        const Box box = read_box(rdram, bound);
        uint32_t n = 0;
        for (uint32_t j = 0; j < in_sets; j++) {
            // j also takes the value of i, so a box with some extent on each axis counts itself.
            // The count is at most 192 and fits its byte.
            if (!has_bit(rdram, boxed, j) || !overlaps(box, read_box(rdram, records + bound_size * j))) continue;
            set_bit(rdram, bound, j);
            n++;
        }
        write_u8(rdram, bound + 0x18, static_cast<uint8_t>(n));
    }
}

// A point's box is just its position. Other shapes start as a cube from -1 to 1, which is scaled
// and, except for shape 1, turned; the box is then taken round the eight corners.
RECOMP_FUNC void entity_bounds_compute(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const vaddr bound = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x20 + 2 * matrix_bytes + 16);
    const vaddr m = frame.at(0x20);
    const vaddr t = m + matrix_bytes;
    const vaddr out = t + matrix_bytes;
    const uint32_t shape = read_u8(rdram, e + 0x15) & 3;
    int32_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (shape != point_shape) {
        const float r = static_cast<float>(read_s16(rdram, e + 0x06));
        if (shape == 1) {
            fn::mtx_scale(rdram, ctx, into(m), r, r, r);
        } else {
            const float h = static_cast<float>(read_s16(rdram, e + 0x08)) / 2.0f;
            const float depth = shape == 2 ? static_cast<float>(read_s16(rdram, e + 0x0A)) : r;
            // Lifts the cube so that its base lies at the entity. For a height of 100, h is 50,
            // and y runs from 0 to 2 before scaling and from 0 to 100 after it. Scaling first
            // would lift it by one unit only.
            fn::mtx_translate(rdram, ctx, into(m), 0.0f, 1.0f, 0.0f);
            fn::mtx_scale(rdram, ctx, into(t), r, h, depth);
            fn::mtx_mul(rdram, ctx, ptr(m), ptr(t), into(m));
            fn::mtx_from_angles(rdram, ctx, into(t), read_f32(rdram, e + 0x0C), read_f32(rdram, e + 0x10), 0.0f);
            fn::mtx_mul(rdram, ctx, ptr(m), ptr(t), into(m));
        }
        for (uint32_t v = 0; v < 8; v++) {
            // Bits 0, 1 and 2 of v choose the signs of x, y and z; v 5 is the corner (1, -1, 1).
            const auto corner = [&](uint32_t bit) { return (v & bit) != 0 ? 1.0f : -1.0f; };
            fn::mtx_xform_point(rdram, ctx, ptr(m), corner(1), corner(2), corner(4), into(out), into(out + 4), into(out + 8));
            for (uint32_t a = 0; a < 3; a++) {
                const float c = read_f32(rdram, out + 4 * a);
                // lo and hi start at 0, so the box contains the entity's position, and a corner
                // cannot be both below lo and above hi. The casts cut towards zero: a corner at
                // 10.7 gives 10.
                if (c < static_cast<float>(lo[a])) lo[a] = static_cast<int32_t>(c);
                else if (c > static_cast<float>(hi[a])) hi[a] = static_cast<int32_t>(c);
            }
        }
    }
    for (uint32_t a = 0; a < 3; a++) {
        const int32_t p = read_s16(rdram, e + 2 * a);
        write_u16(rdram, bound + 0x1A + 4 * a, static_cast<uint16_t>(p + lo[a]));
        write_u16(rdram, bound + 0x1C + 4 * a, static_cast<uint16_t>(p + hi[a]));
    }
}

RECOMP_FUNC void look_points_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 40);
    const vaddr source_word = frame.at(0x20);
    write_u32(rdram, source_word, 0);
    // The load returns a byte count and a source record is six floats, so the division drops any
    // partial record.
    const uint32_t n = U32(fn::asset_load_into(rdram, ctx, into(source_word), 3u, 12u, room, 3u)) / 24;
    const vaddr table = heap::alloc(rdram, ctx, {look_point_size * n, heap::Owner::level, heap::Align::mode1});
    write_u32(rdram, look_points, table);
    write_u32(rdram, look_point_count, n);
    const vaddr source = read_u32(rdram, source_word);
    // Toward zero as the console converts, for any float the data holds.
    const auto whole = [](float f) { return static_cast<uint16_t>(trunc_w_s(f)); };
    for (uint32_t k = 0; k < n; k++) {
        float f[6];
        for (uint32_t i = 0; i < 6; i++) f[i] = read_f32(rdram, source + 24 * k + 4 * i);
        const vaddr entry = table + look_point_size * k;
        for (uint32_t i = 0; i < 3; i++) write_u16(rdram, entry + 2 * i, whole(f[i]));
        write_u16(rdram, entry + 0x06, 0);
        const float squared = f[3] * f[3];
        // Converting a float of 2^32 or more to uint32_t is undefined in C++, so large squares
        // saturate. A NaN fails the comparison and saturates too.
        write_u32(rdram, entry + 0x08, squared < 4294967296.0f ? static_cast<uint32_t>(squared) : 0xFFFFFFFFu);
        write_u16(rdram, entry + 0x0C, whole(f[4]));
        // With f[0] at 100 and f[3] at 30, this word and the next are 130 and 70: the extent along
        // the first axis, upper end first.
        write_u16(rdram, entry + 0x0E, whole(f[3] + f[0]));
        write_u16(rdram, entry + 0x10, whole(f[0] - f[3]));
        write_u16(rdram, entry + 0x12, whole(f[5]));
    }
    if (source != 0) heap::free(rdram, ctx, source);
    ctx->r2 = n;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(look_points_load, 0x15004FE0, 0),
    GAME_FUNC(entity_bounds_build, 0x15017B20, 0),
    GAME_FUNC(entity_bounds_compute, 0x15017FA4, 0),
};
} // namespace

extern const FunctionTable entity_bounds_functions = functions;

} // namespace game
