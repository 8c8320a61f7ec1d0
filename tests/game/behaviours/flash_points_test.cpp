// The flash point table: the fans of rays round the burst markers' facings,
// their hits drawn towards the origin on the real collision, the empty
// points of missed rays, and the handler object that flashes at them.
#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/flash_points.h"
#include "game/collision/segment_test.h"
#include "game/gfx/matrix.h"
#include "entity_setup_fixture.h"
#include "game/modes/object_lists.h"

namespace {

using game::float_bits;
namespace at = game::behaviours_at;
namespace fp = game::flash_point_data;

game::vaddr point_at(uint32_t row, uint32_t i) { return fp::flash_points + fp::row_size * row + fp::point_size * i; }

TEST_F(LevelEntitySetup, FlashPointsFanRoundEachMarkersFacing) {
    const uint8_t facings[3] = {134, 0, 200};
    for (uint32_t r = 0; r < 3; r++) write_u8(fp::burst_markers + 16 * r + 12, facings[r]);
    std::vector<std::array<float, 3>> rays;
    neighbours.fake(game::fn::col_segment_test, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::col_segment_test);
        rays.push_back({received.f32("dx"), received.f32("dy"), received.f32("dz")});
        EXPECT_EQ(received.f32("x"), 0.0f);
        EXPECT_EQ(received.f32("y"), 300.0f);
        c->r2 = 0;
    });
    std::vector<std::pair<int32_t, int32_t>> angles;  // what each point's draws should give
    for (uint32_t r = 0; r < 3; r++) {
        for (uint32_t i = 0; i < 10; i++) {
            const uint32_t spread = i == 9 ? 12 : i;
            draws->script_u32({13 * (i + 1) + spread, 0x30 + (i + 1)});  // U % 13, then U & 15
            angles.push_back({static_cast<int32_t>(spread) + facings[r] - 134, static_cast<int32_t>(i + 1) - 10});
        }
    }
    // Each direction is computed from four byte-angle cosines, never by a
    // replacement of dir_from_angles (whose rule it shares).
    neighbours.fake(game::fn::dir_from_angles,
                    [](uint8_t* r, recomp_context* c) { game::write_vec3(r, U32(c->r7), {7, 7, 7}); });
    size_t cosines = 0;
    neighbours.fake(game::fn::cos_byte_angle, [&cosines](uint8_t* r, recomp_context* c) {
        cosines++;
        game::cos_byte_angle(r, c);
    });
    call(game::flash_points_init);
    EXPECT_EQ(draws->order(), std::string(60, 'U'));
    EXPECT_EQ(cosines, 4u * 30);
    ASSERT_EQ(rays.size(), 30u);
    for (uint32_t n = 0; n < 30; n++) {
        SCOPED_TRACE(n);
        const vaddr out = 0x80630000;
        call(game::dir_from_angles, static_cast<uint32_t>(angles[n].first), static_cast<uint32_t>(angles[n].second),
             float_bits(10.0f), out);
        EXPECT_EQ(rays[n], (std::array<float, 3>{read_f32(out), read_f32(out + 4), read_f32(out + 8)}));
    }
    // Row 0 (facing 134) spans azimuths 0 .. 12; row 1 (facing 0) -134 .. -122.
    EXPECT_EQ(angles[0].first, 0);
    EXPECT_EQ(angles[9].first, 12);
    EXPECT_EQ(angles[10].first, -134);
    EXPECT_EQ(angles[19].first & 0xFF, 134);
}

TEST_F(LevelEntitySetup, FlashPointsPullHitsTowardsTheOriginAndLeaveMissesEmpty) {
    enter(game::fn::col_segment_test.address, game::col_segment_test);
    // Not a half: pulled by K, not moved a fraction K of the way back.
    write_f32(fp::hit_pull, 0.75f);
    for (uint32_t r = 0; r < 3; r++) write_u8(fp::burst_markers + 16 * r + 12, 134);
    for (uint32_t n = 0; n < 30; n++) game::write_vec3(rdram, point_at(n / 10, n % 10), {9, 9, 9});
    // Even points tilt down 5 steps and meet the floor; odd points are
    // level (pitch 0) or tilted up 10 steps and meet nothing.
    for (uint32_t n = 0; n < 30; n++) draws->script_u32({n % 13, n % 2 == 0 ? 15u : (n % 4 == 1 ? 10u : 0u)});
    call(game::flash_points_init);
    for (uint32_t n = 0; n < 30; n++) {
        SCOPED_TRACE(n);
        const game::Vec3 p = game::read_vec3(rdram, point_at(n / 10, n % 10));
        if (n % 2 == 1) {
            EXPECT_EQ((std::array<float, 3>{p.x, p.y, p.z}), (std::array<float, 3>{0, 0, 0}));
            continue;
        }
        const vaddr out = 0x80630000;
        call(game::dir_from_angles, n % 13, 5u, float_bits(10.0f), out);
        const game::Vec3 d = game::read_vec3(rdram, out);
        const float t = -300.0f / d.y;
        EXPECT_EQ(p.y, 75.0f) << "the floor at y = 0, (0 - 300) x 0.75 + 300";
        EXPECT_NEAR(p.x, t * d.x * 0.75f, 0.05f);
        EXPECT_NEAR(p.z, t * d.z * 0.75f, 0.05f);
    }
}

TEST_F(LevelEntitySetup, FlashPointsStartTheirHandlerObject) {
    neighbours.fake(game::fn::col_segment_test, 0);
    call(game::flash_points_init);
    const vaddr o = only_object(0);
    ASSERT_NE(o, 0u);
    EXPECT_EQ(timer(o), 300);
    EXPECT_EQ(std::vector<int>({static_cast<int8_t>(read_u8(o + 0x10)), read_u8(o + 0x11),
                                static_cast<int8_t>(read_u8(o + 0x12)), read_u8(o + 0x13), read_u8(o + 0x0D)}),
              std::vector<int>({-1, 7, -1, 0, 0}));
    EXPECT_EQ(read_u8(o + 0x0C), 255u);
    EXPECT_EQ(std::vector<uint16_t>({read_u16(o + 0x28), read_u16(o + 0x2A), read_u16(o + 0x2C)}),
              std::vector<uint16_t>({20, 50, 0}));
    EXPECT_EQ(game::heap::data_size(rdram, o) - 0x28 < 16, true) << "a 6-byte payload";

    // No object: the table is still written.
    destroy(o);
    neighbours.fake(game::fn::object_create, 0);
    game::write_vec3(rdram, point_at(2, 9), {1, 1, 1});
    call(game::flash_points_init);
    EXPECT_EQ(read_f32(point_at(2, 9)), 0.0f);
    EXPECT_TRUE(objects(0).empty());
}

} // namespace
