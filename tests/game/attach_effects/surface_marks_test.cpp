// Surface marks around a point over a recording ray test and mark maker,
// with the real scenery flag test: hits below, at and beyond the reach,
// misses, and the draws a ray that leaves no mark does not make.
#include "piece_burst_fixture.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/landing.h"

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
            game::write_u32(r, received.address("out_object"), 0xFFFFFFFF);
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

} // namespace surface_marks_test
