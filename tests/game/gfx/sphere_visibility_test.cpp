#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/frame.h"
#include "game/gfx/sphere_visibility.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "support/console_fixture.h"

namespace {

using game::float_bits;

constexpr game::vaddr record = 0x80200000;
constexpr game::vaddr view = 0x80201000;
const float nan = std::numeric_limits<float>::quiet_NaN();

// A view with a 90-degree field both ways and near distance 1. Its matrix
// permutes the axes, so a test that reads the wrong element fails: view
// x = world Y, view y = world Z, view z = world X - 10.
class SphereVisibility : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        const float m[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -10, 1};
        for (int i = 0; i < 16; i++) write_f32(view + 4 * i, m[i]);
        write_f32(game::near_plane, 1.0f);
        const float c = std::sqrt(0.5f);
        // Inside a plane when n·p >= 0: left x >= z, right x <= -z, and the
        // same for y below and above.
        const float planes[12] = {c, 0, -c, -c, 0, -c, 0, c, -c, 0, -c, -c};
        for (int i = 0; i < 12; i++) write_f32(record + game::viewport_record::plane_left + 4 * i, planes[i]);
        // Cone factors of their own, so a swap or a factor on the wrong side
        // changes which spheres the depth test keeps.
        write_f32(game::view_cone_x, 1.25f);
        write_f32(game::view_cone_y, 0.75f);
    }

    struct Sphere {
        float x, y, z;  // the centre in view space
        float r, rv, far;
    };

    int32_t in_view(const Sphere& s) {
        return static_cast<int32_t>(call(game::sphere_in_view, record, view, float_bits(s.z + 10), float_bits(s.x),
                                         float_bits(s.y), float_bits(s.r), float_bits(s.rv), float_bits(s.far)));
    }
    int32_t view_depth(const Sphere& s) {
        return static_cast<int32_t>(call(game::sphere_view_depth, view, float_bits(s.z + 10), float_bits(s.x),
                                         float_bits(s.y), float_bits(s.r), float_bits(s.rv), float_bits(s.far)));
    }
};

TEST_F(SphereVisibility, InView) {
    struct Row {
        Sphere s;
        int32_t expected;
        const char* why;
    };
    const Row rows[] = {
        {{0, 0, -10, 1, 1, 100}, -10, "straight ahead: the view z"},
        {{0, 0, -1.5f, 1, 1, 100}, -2, "depth 1.5 rounds to even: negative"},
        {{0, 0, -1, 0, 0, 100}, -1, "radius 0 exactly at the near distance"},
        {{0, 0, -0.9f, 0, 0, 100}, 0, "nearer than near"},
        {{0, 0, 0.3f, 2, 2, 100}, 1, "a z that rounds to 0 gives 1"},
        {{0, 0, 5, 10, 10, 100}, 5, "behind the eye but reaching the near distance"},
        {{-30, 0, 5, 10, 10, 100}, 0, "behind the eye and beyond the left plane"},
        {{0, 0, -112, 10, 10, 100}, 0, "wholly beyond far"},
        {{0, 0, -108, 10, 10, 100}, -108, "reaching back inside far"},
        {{-11.5f, 0, -10, 1, 1, 100}, 0, "left of the left plane by more than r"},
        {{-10.5f, 0, -10, 1, 1, 100}, -10, "left plane within r"},
        {{11.5f, 0, -10, 1, 1, 100}, 0, "right"},
        {{0, 12, -10, 100, 1, 100}, 0, "above: the vertical radius counts, not r"},
        {{0, 12, -10, 1, 2, 100}, -10, "above within rv"},
        {{0, -12, -10, 1, 1, 100}, 0, "below"},
        {{0, 0, -10, 1, 1, nan}, -10, "a NaN in the depth test counts as inside"},
        {{0, 0, -10, nan, 1, 100}, 0, "a NaN radius passes the depth test and fails the sides"},
    };
    for (const Row& r : rows) EXPECT_EQ(in_view(r.s), r.expected) << r.why;
}

TEST_F(SphereVisibility, ViewDepth) {
    struct Row {
        Sphere s;
        float margin;  // the radius factor of the cone tests
        int32_t expected;
        const char* why;
    };
    const Row rows[] = {
        {{0, 0, -10, 1, 1, 100}, 1, 10, "straight ahead: the depth"},
        {{0, 0, -2.5f, 1, 1, 100}, 1, 2, "depth 2.5 rounds to even"},
        {{0, 0, 0.3f, 2, 2, 100}, 1, 0, "a depth that rounds to 0"},
        {{0, 0, -0.9f, 0, 0, 100}, 1, 0, "nearer than near"},
        {{0, 0, -112, 10, 10, 100}, 1, 0, "wholly beyond far"},
        // Horizontally (x - r') x 1.25 against e = 10 + r'; vertically (y - rv') x 0.75.
        {{9.5f, 0, -10, 1, 1, 100}, 1, 10, "right, inside the cone with the margin"},
        {{10.5f, 0, -10, 1, 1, 100}, 1, 0, "right, outside"},
        {{10.5f, 0, -10, 1, 1, 100}, 2, 10, "a larger margin widens the cone"},
        {{-10.5f, 0, -10, 1, 1, 100}, 1, 0, "left"},
        {{0, 14, -10, 1, 0, 100}, 1, 10, "below the top: 14 x 0.75 <= 11"},
        {{0, 15, -10, 1, 0, 100}, 1, 0, "above"},
        {{0, 15, -10, 3, 0, 100}, 1, 10, "the depth margin takes the horizontal radius"},
        {{0, 19, -10, 1, 2, 100}, 2, 10, "the margin widens the vertical radius too: (19 - 4) x 0.75 <= 12"},
        {{0, -15, -10, 1, 0, 100}, 1, 0, "below"},
        {{0, 0, -10, nan, 1, 100}, 1, 10, "a NaN radius never makes it outside"},
        {{0, 0, -10, 1, 1, nan}, 1, 10, "nor a NaN far distance"},
    };
    for (const Row& r : rows) {
        write_f32(game::sphere_cone_margin, r.margin);
        EXPECT_EQ(view_depth(r.s), r.expected) << r.why;
    }
}

TEST_F(SphereVisibility, DepthTestKeepsTheCalleeSavedFloats) {
    ctx.f20.u32l = 0x3F800000;
    ctx.f21.u32l = 0x40000000;
    write_f32(game::sphere_cone_margin, 1.0f);
    view_depth({0, 0, -10, 1, 1, 100});
    EXPECT_EQ(ctx.f20.u32l, 0x3F800000u);
    EXPECT_EQ(ctx.f21.u32l, 0x40000000u);
    // The shared exit restores them from t1 and t2.
    ctx.r9 = 0x11111111;
    ctx.r10 = 0x22222222;
    game::sphere_view_depth_return(rdram, &ctx);
    EXPECT_EQ(ctx.f20.u32l, 0x11111111u);
    EXPECT_EQ(ctx.f21.u32l, 0x22222222u);
}

} // namespace
