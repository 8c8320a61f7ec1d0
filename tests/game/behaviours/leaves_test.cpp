/*
 * Exercises small game routines by planting their inputs in emulated memory, calling them through
 * the fixture and reading back the return value and the memory they wrote. Expected values are
 * worked out in the tests themselves, with inputs sitting on limits, ties, empty ranges and null
 * outputs. Calls within a test share memory, registers and scripted draws, so later expectations
 * often build on what earlier ones left behind. The collision query is replaced by a fake that
 * answers from planted hit records, while the routine under test does its own filtering and
 * choosing.
 */
#include <cmath>
#include <limits>

#include "behaviour_fixture.h"
#include "game/behaviours/block1/bitfield_swap.h"
#include "game/behaviours/block2/ground_tint.h"
#include "game/behaviours/block2/table_callbacks.h"
#include "game/behaviours/block4/external_routines.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/gfx/view_setup.h"
#include "support/joint_matrices.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"

namespace leaves_test {

using namespace game;

TEST_F(ObjectHelpers, BitFieldSwapRewritesExactlyTheRegion) {
    using namespace bitfield_swap_data;
    const vaddr start = 0x80300000, end = start + region_size;
    auto fill = [&](vaddr from, vaddr to) {
        // Values vary with the address, so a halfword taken from the wrong place shows up as a
        // mismatch. The fill reaches 64 bytes past both ends, which is how a write outside the
        // region is caught.
        for (vaddr a = from; a < to; a += 2) write_u16(a, static_cast<uint16_t>((a * 40503u) >> 7));
    };
    fill(start - 64, end + 64);
    write_u64(moved_mask, 0x03E003E003E003E0ull);
    write_u64(kept_mask, 0x03E103E103E103E1ull);
    std::vector<uint16_t> before;
    for (vaddr a = start - 64; a < end + 64; a += 2) before.push_back(read_u16(a));
    call(bitfield_swap_region, 0x12345678, start);
    size_t i = 0;
    for (vaddr a = start - 64; a < end + 64; a += 2, i++) {
        const uint16_t v = before[i];
        // The middle 5-bit field copied up and down, bit 0 kept, and no bit
        // crossing into the neighbouring halfword.
        const uint16_t rewritten = static_cast<uint16_t>((v & 0x03E1) | ((v & 0x03E0) << 5) | ((v & 0x03E0) >> 5));
        const uint16_t expected = a >= start && a < end ? rewritten : v;
        if (read_u16(a) != expected) {
            ADD_FAILURE() << std::hex << "at 0x" << a << ": 0x" << read_u16(a) << ", expected 0x" << expected;
            // One report is enough: a wrong mask or shift would otherwise fail at nearly every
            // halfword of the region.
            break;
        }
    }
    // No moved bits: the kept mask alone; all kept: nothing changes.
    write_u64(moved_mask, 0);
    // With nothing moved, each doubleword is simply ANDed with the kept mask: 0x1122334455667788
    // becomes 0x1122000055660000.
    write_u64(kept_mask, 0xFFFF0000FFFF0000ull);
    write_u64(start, 0x1122334455667788ull);
    write_u64(start + 8, 0x99AABBCCDDEEFF00ull);
    call(bitfield_swap_range, start, start + 16);
    EXPECT_EQ(read_u64(start), 0x1122000055660000ull);
    EXPECT_EQ(read_u64(start + 8), 0x99AA0000DDEE0000ull);
    write_u64(kept_mask, ~0ull);
    call(bitfield_swap_range, start, start + 16);
    EXPECT_EQ(read_u64(start), 0x1122000055660000ull);
    // Doublewords as the console holds them, the high word first: a field at
    // bits 27-31 moves up across bit 32 and down, and a mask of the high word
    // alone keeps only its bits.
    write_u32(moved_mask, 0);
    // Traced for the first doubleword: the low word 0x9ABCDEF0 under the mask gives 0x98000000. Up
    // 5 that is 0x13 in the high word, which joins the kept 0x5678 as 0x567B; down 5 it is
    // 0x04C00000 in the low word. Swapped word order would lose the carry across bit 32.
    write_u32(moved_mask + 4, 0xF8000000);
    write_u32(kept_mask, 0x0000FFFF);
    write_u32(kept_mask + 4, 0);
    write_u32(start, 0x12345678);
    write_u32(start + 4, 0x9ABCDEF0);
    write_u32(start + 8, 0x0F0F0F00);
    write_u32(start + 12, 0x70000000);
    call(bitfield_swap_range, start, start + 16);
    EXPECT_EQ(std::vector<uint32_t>({read_u32(start), read_u32(start + 4), read_u32(start + 8), read_u32(start + 12)}),
              std::vector<uint32_t>({0x0000567B, 0x04C00000, 0x00000F0E, 0x03800000}));
    // The first step runs before any test: an empty range still takes one.
    write_u64(kept_mask, 0);
    // One step covers 16 bytes, so the doubleword just past it is the guard. The moved mask is
    // still set from above, but the words left at start have no bits under it, so both doublewords
    // come out as zero.
    write_u64(start + 16, 0xFFull);
    call(bitfield_swap_range, start, start);
    EXPECT_EQ(read_u64(start), 0u);
    EXPECT_EQ(read_u64(start + 8), 0u);
    EXPECT_EQ(read_u64(start + 16), 0xFFull);
}

TEST_F(ObjectHelpers, TableCallbacksAnswerOne) {
    // A different value in each of the 16 words, so a copy that skips or reorders words can't
    // pass.
    for (uint32_t i = 0; i < 64; i += 4) write_u32(identity_fixed_matrix + i, 0xA0000000 + i);
    EXPECT_EQ(call(matrix_identity_callback, scratch, 0x55), 1u);
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(scratch + i), 0xA0000000 + i);

    const vaddr object = scratch + 0x100, first = scratch + 0x300, second = scratch + 0x400;
    // The source byte is reached through two pointers: object + 0x170 leads to the first block,
    // whose word at 0x14 leads to the second, whose byte at 0x2F is scaled into object + 0x70.
    write_u32(object + 0x170, first);
    write_u32(first + 0x14, second);
    struct Row {
        uint8_t source;
        float factor;
        uint8_t expected;
    };
    // The product is truncated and then cut to 8 bits, not rounded or clamped: 150 x 2 = 300 is
    // stored as 44, and 100 x 0.999 = 99.9 as 99.
    const Row rows[] = {{77, 1.0f, 77}, {150, 2.0f, 44}, {100, 0.999f, 99}, {255, 0.0f, 0}};
    for (const Row& r : rows) {
        write_u8(second + 0x2F, r.source);
        write_f32(block2_callback_data::byte_scale, r.factor);
        EXPECT_EQ(call(byte_scale_callback, object), 1u);
        EXPECT_EQ(read_u8(object + 0x70), r.expected) << int{r.source} << " x " << r.factor;
    }
}

TEST_F(ObjectHelpers, GroundTintBands) {
    using namespace ground_tint_data;
    const vaddr r = scratch, g = scratch + 4, b = scratch + 8;
    auto tint = [&](float z) {
        // Under the MIPS O32 convention a leading float argument travels in f12, so z is set there
        // as well as passed as the first argument word.
        ctx.f12.fl = z;
        call(ground_tint_at_z, float_bits(z), r, g, b);
        return std::array<float, 3>{read_f32(r), read_f32(g), read_f32(b)};
    };
    // Above 0 the data is not read: white even with non-numbers planted.
    for (vaddr k : {white_band_end, dark_band_rate, brown_band_offset, brown_band_rate})
        write_f32(k, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(tint(0.001f), (std::array<float, 3>{255, 255, 255}));
    write_f32(white_band_end, -1000.0f);
    write_f32(dark_band_rate, 0.001f);
    write_f32(brown_band_offset, 1000.0f);
    write_f32(brown_band_rate, 0.01f);
    EXPECT_EQ(tint(0.0f), (std::array<float, 3>{255, 255, 255})) << "0 is the first darkening band's start";
    // Half way down the band t is 0.5, giving 213.5, 198.5 and 168.5. The comparison is exact, so
    // these expressions must keep the same float steps as the routine.
    const float t = 500.0f * 0.001f;
    EXPECT_EQ(tint(-500.0f), (std::array<float, 3>{255 - 83 * t, 255 - 113 * t, 255 - 173 * t}));
    EXPECT_EQ(tint(-1000.0f), (std::array<float, 3>{172, 142, 82})) << "the limit itself: the brown band";
    // Depth below the limit times the rate: 100 x 0.01 is about 1, so the colour is near 122, 100,
    // 83. Red and green fall while blue rises. At the limit u is 0, and the colour equals the end
    // of the darkening band (255 - 83 = 172), so there is no jump.
    const float u = -(-1100.0f + 1000.0f) * 0.01f;
    EXPECT_EQ(tint(-1100.0f), (std::array<float, 3>{172 - 50 * u, 142 - 42 * u, 82 + u}));
}

// Builds the collision hit records that the floor search reads, each with its own triangle, and
// counts them so that the faked query can answer how many there are.
class FloorHits {
public:
    static constexpr vaddr vertices = 0x80310000, offsets = 0x80311000;

    // A hit of height h (world units) over a triangle of corners (x, z).
    void add(uint8_t* rdram, float height, std::array<std::array<int16_t, 2>, 3> corners) {
        // A record holds the height, a pointer to three vertex offsets and the vertex base. The
        // slot comes from count, so count may go up only after all addresses are worked out.
        const vaddr hit = block4_at::collision_hits + block4_at::collision_hit_size * count;
        const vaddr own_offsets = offsets + 16 * count;
        // Heights are fixed point with 8 fraction bits: 19.5 is stored as 4992.
        write_s32(rdram, hit, static_cast<int32_t>(height * 256));
        game::write_u32(rdram, hit + 4, own_offsets);
        game::write_u32(rdram, hit + 8, vertices);
        for (uint32_t k = 0; k < 3; k++) {
            // Byte offset of a 6-byte vertex, three to a hit: corner 1 of hit 2 is at 6 x 7 = 42.
            // x is its first halfword and z its third; the middle one is left unwritten. At 18
            // bytes a hit, 227 hits fit before the vertices run into the offsets.
            const uint32_t offset = 6 * (3 * count + k);
            game::write_u32(rdram, own_offsets + 4 * k, offset);
            game::write_u16(rdram, vertices + offset, static_cast<uint16_t>(corners[k][0]));
            game::write_u16(rdram, vertices + offset + 4, static_cast<uint16_t>(corners[k][1]));
        }
        count++;
    }
    uint32_t count = 0;

private:
    static void write_s32(uint8_t* rdram, vaddr a, int32_t v) { game::write_u32(rdram, a, static_cast<uint32_t>(v)); }
};

TEST_F(ObjectHelpers, NearestFloorCountsUpFacingSurfacesOnly) {
    FloorHits hits;
    std::vector<uint32_t> queried;
    neighbours.fake(game::fn::col_select_set);
    // hits is captured by reference, so records added later in the test are counted by the next
    // query.
    neighbours.fake(game::fn::coltree_query_point, [&](uint8_t*, recomp_context* x) {
        const test::DeclaredCall received = neighbours.last(game::fn::coltree_query_point);
        queried = {received.u32("x"), received.u32("z")};
        x->r2 = hits.count;
    });
    const vaddr out = scratch;
    auto nearest = [&](float x, float z, float y) {
        // The first two floats go in f12 and f14; y, the third argument, is passed as an integer
        // word.
        ctx.f12.fl = x;
        ctx.f14.fl = z;
        return call(nearest_floor_height, float_bits(x), float_bits(z), float_bits(y), out);
    };
    // Corner order decides the facing. From the first corner, z1 * x2 - x1 * z2 is 100 for up,
    // -100 for down and 0 for upright, whose corners lie on one line when seen from above.
    const std::array<std::array<int16_t, 2>, 3> up{{{0, 0}, {0, 10}, {10, 0}}}, down{{{0, 0}, {10, 0}, {0, 10}}};
    const std::array<std::array<int16_t, 2>, 3> upright{{{0, 0}, {5, 5}, {10, 10}}};
    write_f32(out, 99.0f);
    EXPECT_EQ(nearest(-3.7f, 8.9f, 0), 0u) << "over a gap";
    // The query takes whole units cut toward zero: -3.7 becomes -3, where rounding down would give
    // -4.
    EXPECT_EQ(queried, (std::vector<uint32_t>{U32(-3), 8}));
    EXPECT_EQ(neighbours.calls_to(game::fn::col_select_set).at(0).u32("set"), 0u);
    hits.add(rdram, 5.0f, down);
    hits.add(rdram, 6.0f, upright);
    // The down-facing hit is at exactly the asked height, so distance alone would have picked it.
    // With nothing found, the output keeps its earlier 99.
    EXPECT_EQ(nearest(1, 1, 5), 0u) << "down-facing and vertical surfaces never count";
    EXPECT_EQ(read_f32(out), 99.0f);
    hits.add(rdram, 20.0f, up);
    hits.add(rdram, 0.5f, up);   // 9.5 below
    hits.add(rdram, 19.5f, up);  // 9.5 above: a tie keeps the earlier
    hits.add(rdram, 12.0f, down);
    // Distances from 10 are 10, 9.5 and 9.5 for the up-facing hits; the down-facing one at 12 is
    // nearer but is passed over.
    EXPECT_EQ(nearest(1, 1, 10), 1u);
    EXPECT_EQ(read_f32(out), 0.5f);
    EXPECT_EQ(nearest(1, 1, 17), 1u);
    EXPECT_EQ(read_f32(out), 19.5f);
    // A floor 80 units away is still accepted, and the answer may lie above or below y.
    EXPECT_EQ(nearest(1, 1, 100), 1u);
    EXPECT_EQ(read_f32(out), 20.0f);
}

TEST_F(ObjectHelpers, ViewCullLimitsAreStrict) {
    // The identity: side x, up y, the camera looking along -z.
    test::write_float_matrix(rdram, scratch, test::translation_matrix(0, 0, 0));
    const vaddr edge_x = scratch + 0x40, edge_y = scratch + 0x44;
    // near and the two output addresses vary; the far distance stays 1000, with side factor 0.5
    // and up factor 2.
    auto outside = [&](float x, float y, float z, float near, vaddr ex, vaddr ey) {
        return call(func_1510AEE0, scratch, float_bits(x), float_bits(y), float_bits(z), float_bits(near),
                    float_bits(1000.0f), float_bits(0.5f), float_bits(2.0f), ex, ey);
    };
    struct Row {
        float x, y, z;
        uint32_t outside;
    };
    const Row rows[] = {
        {0, 0, -10, 0},      // at the near distance
        {0, 0, -9.99f, 1},
        {0, 0, -1000, 0},    // at the far distance
        {0, 0, -1000.1f, 1},
        {200, 0, -100, 0},   // on the side limit: 200 x 0.5 = 100
        {-201, 0, -100, 1},
        {0, 50, -100, 0},    // 50 x 2 = 100
        {0, -51, -100, 1},
    };
    for (const Row& r : rows) {
        // 7 can't be a result: for a point inside, the margins lie between 0 at the limit and 1 on
        // the axis.
        write_f32(edge_x, 7.0f);
        write_f32(edge_y, 7.0f);
        EXPECT_EQ(outside(r.x, r.y, r.z, 10.0f, edge_x, edge_y), r.outside) << r.x << " " << r.y << " " << r.z;
        if (r.outside) {
            EXPECT_EQ(read_f32(edge_x), 7.0f) << "written only for a point inside";
            EXPECT_EQ(read_f32(edge_y), 7.0f);
        }
        EXPECT_EQ(outside(r.x, r.y, r.z, 10.0f, 0, 0), r.outside) << "no outputs";
    }
    EXPECT_EQ(outside(0, 0, -100, 10.0f, edge_x, edge_y), 0u);
    EXPECT_EQ(read_f32(edge_x), 1.0f);
    EXPECT_EQ(read_f32(edge_y), 1.0f);
    // The margin is 1 - |side| x factor / depth: 1 - 95 / 100 = 0.05. Here one output is null
    // while the other must still be written.
    EXPECT_EQ(outside(190, 40, -100, 10.0f, edge_x, 0), 0u);
    EXPECT_NEAR(read_f32(edge_x), 0.05f, 1e-6f);
    // Behind the camera with a negative near distance: culled by the sides.
    EXPECT_EQ(outside(0, 0, 5, -100.0f, 0, 0), 1u);

    // Sixteen distinct entries: the point is the row vector (1, 2, 3, 1) times
    // the matrix, so side 30, up -23, depth -100 (the transposed reading
    // would put it 6 behind the camera).
    test::write_float_matrix(rdram, scratch, {2, -1, -1, 5, 3, -4, -2, 6, 4, 2, -3, 7, 10, -20, -86, 1});
    EXPECT_EQ(outside(1, 2, 3, 10.0f, edge_x, edge_y), 0u);
    EXPECT_NEAR(read_f32(edge_x), 1.0f - 15.0f / 100.0f, 1e-6f) << "|30| x 0.5";
    EXPECT_NEAR(read_f32(edge_y), 1.0f - 46.0f / 100.0f, 1e-6f) << "|-23| x 2";
}

TEST_F(ObjectHelpers, SmallQueriesAndEmptyHooks) {
    const vaddr ps = 0x80320000;
    EXPECT_EQ(call(player_controller_byte_7d), 0u) << "no player state";
    store(rdram, character_of_slot(0), character_record::player_state, ps);
    write_u8(ps + 0x7D, 0x42);
    EXPECT_EQ(call(player_controller_byte_7d), 0x42u);
    EXPECT_EQ(call(true_handler_a, 1, 2), 1u);
    EXPECT_EQ(call(true_handler_b, 1, 2), 1u);
    // A marker in the return register: a hook that set any result would overwrite it.
    ctx.r2 = 77;
    call(empty_hook_3, character_of_slot(0), 15, float_bits(250.0f));
    call(empty_shot_hook, float_bits(1.0f), float_bits(2.0f), float_bits(3.0f), 4);
    EXPECT_EQ(ctx.r2, 77u) << "the hooks answer nothing";
}

TEST_F(ObjectHelpers, RangeDrawsTakeOneDrawEvenOverNoRange) {
    draws->script_u32({17, 17, 17});
    // The draw is reduced modulo range + 1, so the range itself can come up: 100 + 17 % 6 = 105.
    EXPECT_EQ(draw_range(rdram, &ctx, 100, 5), 105);       // 17 % 6
    EXPECT_EQ(draw_range(rdram, &ctx, -10, 255), 7);       // 17 % 256
    // Capturing starts before the first range of -1, since range + 1 is then 0 and that call is
    // the one expected to log.
    testing::internal::CaptureStderr();
    EXPECT_EQ(draw_range(rdram, &ctx, 40, -1), 40) << "range -1: the base, no division";
    draws->script_u32({3});
    EXPECT_EQ(draw_range(rdram, &ctx, 40, -1), 40);
    const std::string log = testing::internal::GetCapturedStderr();
    // Two ordinary draws and two with range -1: the empty range still uses up a number, which
    // keeps later draws in step.
    EXPECT_EQ(draws->u32_draws(), 4u);
    // Needed before the next check, because find and rfind also agree, both npos, when nothing was
    // logged.
    EXPECT_NE(log.find("[game]"), std::string::npos);
    EXPECT_EQ(log.find("[game]"), log.rfind("[game]")) << "logged once";
}

} // namespace leaves_test
