// Surface marks around a point over a recording ray test and mark maker,
// with the real scenery flag test: hits below, at and beyond the reach,
// misses, and the draws a ray that leaves no mark does not make.
#include "piece_burst_fixture.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/landing.h"
#include "game/gfx/dbobj.h"

namespace surface_marks_test {

using game::float_bits;

class SurfaceMarks : public PieceBurstFixture {
protected:
    void SetUp() override {
        PieceBurstFixture::SetUp();
        // The ray meets the level's own geometry at `distance` (or misses).
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::col_segment_test);
            if (!hits) {
                c->r2 = 0;
                return;
            }
            for (uint32_t i = 0; i < 3; i++) game::write_f32(r, game::arg_word(r, c, 8 + i), 1.0f + i);
            game::write_f32(r, received.address("out_distance"), distance);
            game::write_u32(r, received.address("out_object"), index);
            c->r2 = 1;
        });
        neighbours.fake(game::fn::splat_on_surface);
        write_u32(record + 0x00, 2);  // two rays
        put_f(record + 0x1C, 50.0f);  // reach
        put_f(record + 0x20, 3.0f);
        put_h(record + 0x28, 40);
        write_u8(record + 0x2C, 6);
    }
    bool hits = true;
    float distance = 0.0f;
    uint32_t index = 0xFFFFFFFF;  // the level's own geometry
};

TEST_F(SurfaceMarks, OnlyHitsBelowTheReachLeaveMarks) {
    struct Case {
        const char* name;
        bool hits;
        float distance;
        size_t marks;
        const char* draws;
    };
    const Case cases[] = {
        {"below the reach", true, 49.5f, 2, "U" "UURUU" "UURUU"},
        {"at exactly the reach", true, 50.0f, 0, "U" "UU" "UU"},
        {"beyond it", true, 80.0f, 0, "U" "UU" "UU"},
        {"no hit", false, 0.0f, 0, "U" "UU" "UU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        draws->clear();
        hits = c.hits;
        distance = c.distance;
        call(game::splat_below_point, record, 0x1FEu, 8u);
        EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 2u);
        EXPECT_EQ(neighbours.count(game::fn::splat_on_surface), c.marks);
        EXPECT_EQ(draws->order(), c.draws);
    }
}

TEST_F(SurfaceMarks, MarksGetTheirSizeShadeLifeAndHitPoint) {
    write_u32(record + 0x00, 1);
    distance = 10.0f;
    draws->script_u32({0, 0, 0, 155, 0});
    call(game::splat_below_point, record, 0x1FEu, 8u);
    const auto c = neighbours.calls_to(game::fn::splat_on_surface).at(0);
    const auto ray = neighbours.calls_to(game::fn::col_segment_test).at(0);
    EXPECT_EQ(c.u32("kind"), 6u);
    EXPECT_EQ(c.u32("alpha"), 255u) << "100 + 155";
    EXPECT_EQ(c.address("triangle"), ray.address("out_vertices")) << "the hit triangle";
    EXPECT_EQ(c.address("position"), ray.address("out_x")) << "the hit point";
    EXPECT_EQ(
        (std::vector<uint32_t>{c.u32("lifetime"), c.u32("render"), c.u32("lit"), c.u32("drip"), c.u32("tag"), c.u32("group")}),
        (std::vector<uint32_t>{40, 1, 1, 1, 0xFE, 8}));
    EXPECT_EQ(ray.f32("max_distance"), 0.0f) << "no length limit";
}

// Each ray starts at the origin along dir_from_angles(yaw, pitch, 100): the
// yaw from the first draw and the yaw range, the pitch from the second and the
// pitch range; a fake answering its own words shows each reaching the ray.
TEST_F(SurfaceMarks, EachRayLeavesTheOriginAlongItsDrawnAngles) {
    neighbours.fake(game::fn::dir_from_angles, [this](uint8_t*, recomp_context*) {
        const auto c = neighbours.last(game::fn::dir_from_angles);
        game::write_vec3(rdram, c.address("out"), {float(c.u32("yaw")), float(c.u32("pitch")), c.f32("length")});
    });
    write_u32(record + 0x00, 1);
    game::write_vec3(rdram, record + 0x08, {12.5f, -7.25f, 3.75f});
    put_h(record + 0x14, 10);  // yaw 10 + a % 21
    put_h(record + 0x16, 20);
    put_h(record + 0x18, 30);  // pitch 30 + b % 41
    put_h(record + 0x1A, 40);
    hits = false;
    draws->script_u32({0, 47, 95});
    call(game::splat_below_point, record, 0x1FEu, 8u);
    const auto ray = neighbours.calls_to(game::fn::col_segment_test).at(0);
    EXPECT_EQ((std::vector<float>{ray.f32("x"), ray.f32("y"), ray.f32("z")}),
              (std::vector<float>{12.5f, -7.25f, 3.75f}))
        << "from the origin";
    EXPECT_EQ((std::vector<float>{ray.f32("dx"), ray.f32("dy"), ray.f32("dz")}),
              (std::vector<float>{10.0f + 47 % 21, 30.0f + 95 % 41, 100.0f}))
        << "yaw, pitch, length";
}

// Level geometry and scenery with bit 7 of byte +111 take marks; other
// scenery does not.
TEST_F(SurfaceMarks, OnlyMarkedSceneryTakesMarks) {
    constexpr vaddr scenery = 0x80620000;
    write_u32(game::dbobjs, scenery);
    write_u32(record + 0x00, 1);
    distance = 10.0f;
    struct Case {
        const char* name;
        uint32_t index;
        uint8_t flags;
        size_t marks;
    };
    const Case cases[] = {
        {"the level's own geometry", 0xFFFFFFFF, 0x00, 1},
        {"scenery with bit 7", 3, 0x80, 1},
        {"scenery without it", 3, 0x7F, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        index = c.index;
        write_u8(scenery + 3 * game::dbobj::size + game::dbobj::state, c.flags);
        call(game::splat_below_point, record, 0x1FEu, 8u);
        EXPECT_EQ(neighbours.count(game::fn::splat_on_surface), c.marks);
    }
}

} // namespace surface_marks_test
