// Decals: creation (class, size, quad, lights), the creators that lay the
// quad flat or fit it to a triangle, the update with its opposite end
// sense, frame clamps and fades, the draw's two triangles through the real
// render-state cache, the messages and the destroy routines.
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/behaviours/common/vectors.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/shadows.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "decal_fixture.h"
#include "support/library_copies.h"

namespace {

using game::vaddr;
namespace dc = game::decal;
namespace df = game::decal_flags;
namespace dd = game::decal_data;
namespace lb = game::object_light_block;
namespace qv = game::quad_vertex;

using Words = std::vector<uint32_t>;

// Base for the suites below. It creates decals through the game's own routine, and the suites that
// need no creation call the routine under test on `decal` directly.
class Decals : public test::DecalFixture {
protected:
    // Emulated address where a test writes three floats for `create` to pass as the light's
    // position.
    static constexpr vaddr light_point = 0x80610200;

    // The base set-up has to run first, because it prepares the memory that the template is
    // written into. The sprite is set here so that created decals refer to `sprite_index`.
    void SetUp() override {
        DecalFixture::SetUp();
        set_template(dc::sprite, sprite_index);
    }
    // The fixed arguments come back in the checks: 5 and 6 as the motion and end kinds, 0x77 as
    // the light block's parameter, 0x1A5 as the tag and 1 as the request. `tail` is the number of
    // bytes added after the 176-byte decal. The result is the new object's address, or 0 when the
    // heap is full.
    vaddr create(uint32_t lights = 0, vaddr light_position = 0, uint32_t tail = 8, vaddr quad_colours = colours) {
        return U32(call(game::decal_create, source, quad_colours, 5u, 6u, 0u, lights, 0x77u, light_position, tail,
                        0x1A5u, 1u));
    }
    // Floats travel as raw bits because the arguments are passed as plain 32-bit words.
    static uint32_t f(float v) { return game::float_bits(v); }
};

TEST_F(Decals, CreateChoosesClassSizeAndFillsTheObject) {
    // The flag alone decides the class: 74 with it, 27 without. The size is 176 plus the tail, so
    // a tail of 24 asks for 200 bytes.
    for (uint32_t flags : {df::class_74, 0u}) {
        SCOPED_TRACE(flags);
        neighbours.clear_calls();
        set_template(dc::flags, flags);
        ASSERT_EQ(create(0, 0, 24), decal);
        const auto made = neighbours.calls_to(game::fn::object_create);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ((test::declared_words(made[0].raw(), 4)), (Words{flags ? 74u : 27u, 1, 176 + 24, 1}));
        // Only the low byte of the tag arrives: 0x1A5 is passed and 0xA5 is seen by the allocator.
        EXPECT_EQ((Words{made[0].u32("tag"), made[0].u32("request")}), (Words{0xA5, 1}));
    }

    // Word k of the ten is filled with the byte k + 1, so the last one, at offset 36, is
    // 0x0A0A0A0A. A copy that stopped short would miss that value. The sprite and flags lie inside
    // the template and must be set again after the fill, since the pattern would otherwise choose
    // them.
    for (uint32_t i = 0; i < 40; i += 4) write_u32(source + i, 0x01010101 * (i / 4 + 1));
    set_template(dc::sprite, sprite_index);
    set_template(dc::flags, 0u);
    // Each corner's colours take five halfwords, 10 bytes. Corner 1 holds 0x110 to 0x114, and the
    // vertex gets 0x10111213: the low bytes of the first four, with the fifth left out.
    for (uint32_t n = 0; n < 4; n++) {
        for (uint32_t c = 0; c < 5; c++) write_u16(colours + 10 * n + 2 * c, static_cast<uint16_t>(0x100 + 16 * n + c));
    }
    set_vec(light_point, 1.5f, 2.5f, 3.5f);
    test::watch_library_copies(neighbours);
    ASSERT_EQ(create(3, light_point), decal);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(decal + dc::template_at, source, 40)})
        << "the template goes in with memcpy; the light's point is three floats";
    EXPECT_EQ(read_u32(decal + dc::template_at + 36), 0x0A0A0A0Au) << "the whole template";
    EXPECT_EQ((Words{get(dc::motion), get(dc::end), get(dc::active), get(dc::word_14)}), (Words{5, 6, 1, 0}));
    Words st, rgba;
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr v = decal + dc::quad + qv::size * i;
        st.push_back(read_u32(v + qv::s.offset));
        rgba.push_back(read_u32(v + qv::rgba.offset));
    }
    // Each word holds s in its upper half and t in its lower. The far edges are (32 - 1) * 64 =
    // 0x07C0 for s and (16 - 1) * 64 = 0x03C0 for t.
    EXPECT_EQ(st, (Words{0x00000000, 0x07C00000, 0x07C003C0, 0x000003C0})) << "32 x 16 sprite";
    EXPECT_EQ(rgba, (Words{0x00010203, 0x10111213, 0x20212223, 0x30313233}));
    const vaddr block = decal + dc::light_block;
    EXPECT_EQ((Words{read_u32(block + lb::count.offset), read_u32(block + lb::parameter.offset)}), (Words{3, 0x77}));
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 2u) << "viewports 0 and 1";
    // The slot for viewport 1 is filled and the one after it stays 0, which matches the two
    // allocations counted above.
    EXPECT_NE(read_u32(block + lb::arrays.offset + 4), 0u);
    EXPECT_EQ(read_u32(block + lb::arrays.offset + 8), 0u);
    EXPECT_NE(read_u32(block + lb::light_state.offset), 0u);
    EXPECT_EQ((std::vector<float>{read_f32(decal + dc::light_position), read_f32(decal + dc::light_position + 8)}),
              (std::vector<float>{1.5f, 3.5f}));

    // No colours given: the default QuadColors.
    write_u16(game::sprite_data::default_colors + 10, 0x00AA);  // corner 1: red, green
    // Corner 1 starts 10 bytes in, so these two halfwords are its first two channels. Their low
    // bytes, 0xAA and 0xBB, become the first two colour bytes of vertex 1.
    write_u16(game::sprite_data::default_colors + 12, 0x00BB);
    ASSERT_EQ(create(0, 0, 8, 0), decal);
    EXPECT_EQ(read_u16(decal + dc::quad + qv::size + qv::rgba.offset), 0xAABBu);

    // With no memory for the object the creator has to answer 0 rather than go on to fill a decal.
    heap_full = true;
    EXPECT_EQ(create(), 0u);
}

// Centre (100, 5, 200), half width 10, half length 20.
TEST_F(Decals, FlatCreatorsTurnTheQuadByTheAngle) {
    // With s and c as the angle's two factors, vertex 0 is (x + w s - h c, y, z + h s + w c). At s
    // 1, c 0 that is (110, 5, 220); at s 0, c -1 it is (120, 5, 190).
    struct Case {
        uint8_t angle;
        Quad want;
    };
    const Case cases[] = {
        {angle_zero, {{110, 5, 220}, {90, 5, 220}, {90, 5, 180}, {110, 5, 180}}},
        {angle_three_q, {{120, 5, 190}, {120, 5, 210}, {80, 5, 210}, {80, 5, 190}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.angle});
        // The fractions in the centre show where the rounding happens: 100.9 + 10 = 110.9 is cut
        // to 110 and 100.9 - 10 = 90.9 to 90. Height 5.7 becomes 5.
        ASSERT_EQ(U32(call(game::decal_create_flat, source, colours, 0u, 0u, f(100.9f), f(5.7f), f(200.2f), f(10),
                           f(20), uint32_t{c.angle}, 0u, 0u, 0x1A5u, 1u)),
                  decal);
        EXPECT_EQ(quad(), c.want);
    }
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 0u);

    // The lit form lights the decal from its own centre.
    ASSERT_EQ(U32(call(game::decal_free_lit, source, colours, 0u, 0u, f(100), f(5), f(200), f(10), f(20),
                       uint32_t{angle_zero}, 0u, 2u, 0x33u, 8u, 0x1A5u, 1u)),
              decal);
    EXPECT_EQ(quad(), cases[0].want);
    // The count was still 0 after the unlit creations, so both arrays belong to this lit decal,
    // one for each of two viewports.
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 2u);
    EXPECT_EQ(read_f32(decal + dc::light_position + 8), 200.0f);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_create).back().u32("size"), 176u + 8);

    heap_full = true;
    EXPECT_EQ(U32(call(game::decal_create_flat, source, colours, 0u, 0u, f(100), f(5), f(200), f(10), f(20), 0u, 0u,
                       0u, 0x1A5u, 1u)),
              0u);
}

// At a turned angle every corner takes the centre, then its width term,
// then its length term: at this centre vertex 0's x is 99.99999 and
// truncates to 99, where the two terms summed first would give 100.
TEST_F(Decals, FlatCornersAddTheirTermsToTheCentreInTurn) {
    constexpr uint8_t angle = 37;
    // The routine leaves its answer in f0, so it must be read before the next call overwrites it.
    // The second angle wraps within a byte: 37 - 64 = -27 becomes 229.
    call(game::cos_byte_angle, uint32_t{angle});
    const float s = ctx.f0.fl;
    call(game::cos_byte_angle, uint32_t{(angle - 64) & 0xFF});
    const float c = ctx.f0.fl;
    // The hexadecimal literal fixes every bit of x, about 109.61. The test depends on the last
    // bits of the sum, which a rounded decimal could change.
    const float x = 0x1.b6755cp+6f, y = 5.7f, z = 200.2f, w = 10, h = 20;
    ASSERT_EQ(U32(call(game::decal_create_flat, source, colours, 0u, 0u, f(x), f(y), f(z), f(w), f(h),
                       uint32_t{angle}, 0u, 0u, 0x1A5u, 1u)),
              decal);
    // The four products are made once in single precision, so the expected corners and the
    // rejected grouping differ only in the order of their additions.
    const float ws = w * s, hc = h * c, hs = h * s, wc = w * c;
    const auto corner = [](float cx, float cy, float cz) {
        return Corner{static_cast<int16_t>(cx), static_cast<int16_t>(cy), static_cast<int16_t>(cz)};
    };
    const Quad want = {corner(x + ws - hc, y, z + hs + wc), corner(x - ws - hc, y, z + hs - wc),
                       corner(x - ws + hc, y, z - hs - wc), corner(x + ws + hc, y, z - hs + wc)};
    // These two asserts guard the premise. If both groupings truncated to the same number, the
    // final comparison would pass whichever order the creator used.
    ASSERT_EQ(want[0][0], 99);
    ASSERT_EQ(static_cast<int16_t>(x + (ws - hc)), 100) << "the grouping the corners must not take";
    EXPECT_EQ(quad(), want);
}

TEST_F(Decals, SurfaceCreatorsFitOrDestroy) {
    triangle({0, 0, 0, 10, 0, 0, 0, 0, 10});  // level ground
    // Both the triangle and the placement go in here, and the lit form also takes two lights. Only
    // the triangle varies between calls, so a different result comes from the surface alone.
    const auto on_surface = [this](vaddr tri) {
        return U32(call(game::decal_on_surface, source, 5u, 6u, tri, f(100), f(5), f(200), f(10), f(20),
                        uint32_t{angle_zero}, 0u, 2u, 0x33u, 8u, 0x1A5u, 1u));
    };
    ASSERT_EQ(on_surface(packed), decal);
    // The triangle lies at height 0 but the decal keeps its centre's height of 5: the triangle
    // gives the tilt, not the position.
    for (const Corner& v : quad()) EXPECT_EQ(v[1], 5) << "on the plane through the centre";
    EXPECT_EQ(read_f32(decal + dc::light_position), 100.0f);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    EXPECT_EQ(get(dc::motion), 5u);

    // A degenerate triangle: the new decal is destroyed again.
    triangle({5, 0, 5, 5, 0, 5, 0, 0, 10});
    // The first two corners are the same point, so the triangle has no first edge. The object is
    // allocated before the fit is tried, which is why failure needs a destroy call and not just a
    // 0 result.
    neighbours.clear_calls();
    EXPECT_EQ(on_surface(packed), 0u);
    ASSERT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_destroy)[0].address("object"), decal);

    // The unlit forms; the last one ignores its second word.
    triangle({0, 0, 0, 10, 0, 0, 0, 0, 10});
    // Gathers what a creator leaves behind, namely the quad, the allocation request, both kinds
    // and the total number of calls, so that two creators can be compared in one go.
    const auto placed = [this](auto make) {
        // Old contents are overwritten first. Without this, a field that the creator never wrote
        // could still hold the right value from the decal made before it.
        fill(decal, 0x100, 0xEEEEEEEE);
        neighbours.clear_calls();
        EXPECT_EQ(make(), decal);
        const auto made = neighbours.calls_to(game::fn::object_create);
        EXPECT_EQ(made.size(), 1u);
        const Words create_words{made[0].u32("cls"), made[0].u32("group"), made[0].u32("size"), made[0].u32("tag"),
                                 made[0].u32("request")};
        return std::make_tuple(quad(), create_words, get(dc::motion), get(dc::end), neighbours.calls().size());
    };
    const auto at = placed([&] {
        return U32(call(game::decal_on_surface_at, source, 5u, 6u, packed, f(100), f(5), f(200), f(10), f(20),
                        uint32_t{angle_zero}, 0u, 8u, 0x1A5u, 1u));
    });
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 0u);
    // The fill pattern survives here, which proves that the unlit form does not write the position
    // at all, not even as zeros.
    EXPECT_EQ(read_u32(decal + dc::light_position), 0xEEEEEEEEu) << "no light position";
    EXPECT_EQ(std::get<1>(at), (Words{27, 1, 176 + 8, 0xA5, 1}));
    EXPECT_EQ(std::get<2>(at), 5u);
    // The ignored word is tried as zero, all ones and a real address. Equal tuples show that it
    // changes neither the result nor the number of calls.
    for (uint32_t ignored : {0u, 0xFFFFFFFFu, source}) {
        SCOPED_TRACE(ignored);
        EXPECT_EQ(placed([&] {
                      return U32(call(game::decal_on_surface_b, source, ignored, 5u, 6u, packed, f(100), f(5),
                                      f(200), f(10), f(20), uint32_t{angle_zero}, 0u, 8u, 0x1A5u, 1u));
                  }),
                  at);
    }
}

// Runs the fitting routine alone on the fixture's decal, with no object created first, so a failed
// fit can be seen without the creators' destroy step.
class DecalFit : public Decals {
protected:
    // `pointer` and `tri` are the two ways to name a triangle: `tri` is the packed one of nine
    // halfwords, `pointer` is handed to the gradient query. The answer is 1 when the quad was
    // written and 0 when there was no surface to fit.
    vaddr fit(vaddr pointer, vaddr tri, float x, float y, float z, float w, float h, uint32_t angle) {
        return U32(call(game::decal_fit_to_surface, decal, pointer, tri, f(x), f(y), f(z), f(w), f(h), angle));
    }
};

// Along a tilted face: every corner in the plane through the centre,
// opposite corners symmetric about it, the sides 2w and 2h long.
TEST_F(DecalFit, PackedTriangleSpansItsPlane) {
    triangle({0, 0, 0, 30, 10, 0, 0, 20, 40});
    // The length of this normal is sqrt(160000 + 1440000 + 360000) = 1400. Dividing by it turns
    // the dot product below into a distance from the plane; only its size is checked, so the
    // normal's sign does not matter.
    const float nx = 400, ny = -1200, nz = 600;  // (p0 - p1) x (p2 - p1)
    const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    for (uint32_t angle : {0u, 37u, 192u}) {
        SCOPED_TRACE(angle);
        ASSERT_EQ(fit(0, packed, 100, 50, 200, 10, 20, angle), 1u);
        const Quad q = quad();
        // Corners are stored as whole numbers, so they cannot lie exactly in the plane. Every
        // coordinate here is positive and loses less than 1, which moves a corner by less than
        // 1200 / 1400 = 0.86, within the 1.5 allowed.
        for (const Corner& v : q) {
            EXPECT_LE(std::abs((nx * (v[0] - 100) + ny * (v[1] - 50) + nz * (v[2] - 200)) / nl), 1.5f);
        }
        const int centre[3] = {100, 50, 200};
        // The exact sum of two opposite corners is twice the centre, such as 200 in x. When both
        // have fractions, truncation takes 1 off the sum, hence the tolerance.
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(q[0][i] + q[2][i], 2 * centre[i], 1);
            EXPECT_NEAR(q[1][i] + q[3][i], 2 * centre[i], 1);
        }
        const auto side = [&](int a, int b) {
            float s = 0;
            for (int i = 0; i < 3; i++) s += float(q[a][i] - q[b][i]) * float(q[a][i] - q[b][i]);
            return std::sqrt(s);
        };
        // The half sizes 10 and 20 give sides of 20 and 40. Truncation at both ends of a side
        // accounts for the slack.
        EXPECT_NEAR(side(0, 1), 20, 2);
        EXPECT_NEAR(side(1, 2), 40, 2);
    }
    // The quad turns with the angle: its width side (vertex 1 - vertex 0,
    // 2 hw (s U + s' V)) is s times the width side at angle 0 (2 hw U) plus
    // s' times half its length side (vertex 0 - vertex 3, 2 hl V), s =
    // byte_angle_cos of the angle and s' that of the angle - 64.
    ASSERT_EQ(fit(0, packed, 100, 50, 200, 10, 20, 0), 1u);
    // This copy must be taken before the loop, since each fit overwrites the same four vertices.
    const Quad flat = quad();
    for (uint32_t angle : {16u, 64u}) {
        SCOPED_TRACE(angle);
        ASSERT_EQ(fit(0, packed, 100, 50, 200, 10, 20, angle), 1u);
        const Quad q = quad();
        // A full turn is 256 units. At 64, s is 0 and s' is 1, so the width side becomes half the
        // old length side: 40 long before, 20 now. The factors 0.5 and 2 are the ratios of the
        // half sizes 10 and 20 and must change with them.
        const double s = std::cos(2 * 3.14159265358979 * angle / 256), s2 = std::cos(2 * 3.14159265358979 * (angle - 64.0) / 256);
        for (int i = 0; i < 3; i++) {
            const double width = flat[1][i] - flat[0][i], length = flat[0][i] - flat[3][i];
            EXPECT_NEAR(q[1][i] - q[0][i], s * width + s2 * 0.5 * length, 3);
            // Its length side, 2 hl (-s' U + s V), turns the other way: s'
            // times twice the width side taken off s times the length side.
            EXPECT_NEAR(q[0][i] - q[3][i], s * length - s2 * 2.0 * width, 6);
        }
    }
    // The packed triangle is worked out from its own corners, so the faked gradient query must not
    // be reached.
    EXPECT_EQ(neighbours.count(game::fn::tri_plane_gradients), 0u);
}

TEST_F(DecalFit, SlopesShortenTheCornersAndLiftThem) {
    // The angle comes last with a default, so only the turned cases need to name one.
    struct Case {
        const char* what;
        float slope_x, slope_z, x, w;
        Quad want;
        uint8_t angle = angle_zero;
    };
    // Each offset is divided by sqrt(1 + slope * slope) of its own axis. In the last case vertex 0
    // starts with offsets 1.59 and 22.31; slopes 0.5 and -2 reduce them to 1.42 and 9.98, so 100.7
    // and 200.9 become 102.1 and 210.9, stored as 102 and 210.
    const Case cases[] = {
        {"level", 0, 0, 100.7f, 10, {{110, 5, 220}, {90, 5, 220}, {90, 5, 180}, {110, 5, 180}}},
        // Up along x: the x offsets shrink to 10 / sqrt 2 and y follows the
        // plane, truncated toward zero on both sides of it.
        {"rising along x", 1, 0, 100, 10, {{107, 12, 220}, {92, -1, 220}, {92, -1, 180}, {107, 12, 180}}},
        // No width: dx is 0 at every corner, so the steep x slope adds nothing.
        {"no offset along x", 3, 0, 100.7f, 0, {{100, 5, 220}, {100, 5, 220}, {100, 5, 180}, {100, 5, 180}}},
        // Turned by 16 (s = cos 22.5 degrees, s' = cos -67.5 degrees): every
        // corner has both offsets, each its own mix of hw and hl.
        {"turned, level", 0, 0, 100.7f, 10, {{102, 5, 223}, {83, 5, 215}, {99, 5, 178}, {117, 5, 186}}, 16},
        {"turned, rising along x", 1, 0, 100.7f, 10, {{101, 6, 223}, {88, -6, 215}, {99, 4, 178}, {112, 17, 186}}, 16},
        {"turned, on both slopes", 0.5f, -2, 100.7f, 10, {{102, -13, 210}, {85, -15, 207}, {99, 24, 190}, {115, 26, 194}}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The faked query reads these members when it is called, so they must be set before the
        // fit.
        slope_x = c.slope_x, slope_z = c.slope_z;
        ASSERT_EQ(fit(pointer_tri, 0, c.x, 5, 200.9f, c.w, 20, c.angle), 1u);
        EXPECT_EQ(quad(), c.want);
        // The pointer is passed on as the vertex source, with no packed triangle beside it.
        EXPECT_EQ((Words{neighbours.calls_to(game::fn::tri_plane_gradients).back().address("vertices"),
                         neighbours.calls_to(game::fn::tri_plane_gradients).back().address("triangle")}),
                  (Words{pointer_tri, 0}));
    }
}

TEST_F(DecalFit, NoSurfaceLeavesTheQuadAlone) {
    struct Case {
        const char* what;
        vaddr pointer, tri;
        bool plane;
        std::initializer_list<int16_t> corners = {0, 0, 0, 10, 0, 0, 0, 0, 10};
    };
    // In the third case the gradient query would succeed, yet the fit still fails. There is no
    // falling back from a bad packed triangle to the pointer one.
    const Case cases[] = {
        {"no triangle at all", 0, 0, false},
        {"a vertical plane", pointer_tri, 0, false},
        // The packed triangle decides the path, even with a pointer triangle.
        {"two equal corners", pointer_tri, packed, true, {5, 0, 5, 5, 0, 5, 0, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        triangle(c.corners);
        plane = c.plane;
        // The pattern covers all four vertices. Finding it whole afterwards means that the fit
        // decides on failure before it writes anything.
        fill(decal + dc::quad, 64, 0x5A5A5A5A);
        EXPECT_EQ(fit(c.pointer, c.tri, 100, 5, 200, 10, 20, 0), 0u);
        for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(decal + dc::quad + i), 0x5A5A5A5Au);
    }
}

// Corners on a line leave the vector across the edge zero, and a zero vector
// stays zero: the quad lies along the line, the fit made by the triangle
// routines themselves rather than by the surface sprites' axes, which refuse
// such a triangle.
TEST_F(DecalFit, PackedTriangleOnALineGivesAQuadAlongIt) {
    // These two fakes hand over to the real routines: the results are genuine, but the calls are
    // recorded and can be counted. The third is there so that its count can be shown to stay 0.
    neighbours.fake(game::fn::triangle_normal, [](uint8_t* r, recomp_context* c) { game::triangle_normal(r, c); });
    neighbours.fake(game::fn::vec3_normalize, [](uint8_t* r, recomp_context* c) { game::vec3_normalize(r, c); });
    neighbours.fake(game::fn::sprite_surface_axes);
    triangle({0, 0, 0, 5, 0, 5, 10, 0, 10});
    // 20 * 0.7071 = 14.14, so the ends lie at 85.86 and 114.14 in x, stored as 85 and 114. With no
    // width, vertices 0 and 1 coincide, as do 2 and 3.
    ASSERT_EQ(fit(0, packed, 100, 5, 200, 10, 20, angle_zero), 1u);
    // V = (p0 - p1) / |p0 - p1| = (-0.7071, 0, -0.7071); Hv = 20 V, Wv = 0.
    EXPECT_EQ(quad(), (Quad{{85, 5, 185}, {85, 5, 185}, {114, 5, 214}, {114, 5, 214}}));
    const auto normals = neighbours.calls_to(game::fn::triangle_normal);
    ASSERT_EQ(normals.size(), 1u);
    EXPECT_EQ(normals[0].address("triangle"), packed);
    EXPECT_EQ(normals[0].address("normal"), 0u) << "no normal asked for";
    // One call for the edge and one for the vector across it. The second gets a zero vector, which
    // has to come back as zero for the quad to collapse onto the line.
    EXPECT_EQ(neighbours.count(game::fn::vec3_normalize), 2u);
    EXPECT_EQ(neighbours.count(game::fn::sprite_surface_axes), 0u);
}

// Plants a motion handler and an end handler in the game's tables and lets each test choose their
// answers.
class DecalUpdate : public Decals {
protected:
    static constexpr vaddr motion_routine = 0x80700010, end_routine = 0x80700020;

    void SetUp() override {
        Decals::SetUp();
        // Motion kind 2 and end kind 1 lead to the planted routines. Both read the answers from
        // the members at the moment of the call, so a case can change them without planting again.
        plant_routine(dd::motion_handlers, 2, motion_routine, [this](uint8_t*, recomp_context* c) { c->r2 = motion_result; });
        plant_routine(dd::end_handlers, 1, end_routine, [this](uint8_t*, recomp_context* c) { c->r2 = end_result; });
        set(dc::active, 1u);
        set(dc::sprite, sprite_index);
    }
    // Calls are cleared first, so that the counts a test reads afterwards belong to this one
    // update. The answer is whether the decal was destroyed.
    bool update() {
        neighbours.clear_calls();
        call(game::decal_update, decal);
        return neighbours.count(game::fn::object_destroy) != 0;
    }
    // Both defaults keep the decal alive, although they differ: a motion handler keeps it with a
    // nonzero answer, an end handler with 0.
    gpr motion_result = 1, end_result = 0;
};

TEST_F(DecalUpdate, LifeHandlersAndTheEndSense) {
    set_frame(3, 0.5f);  // life counts down by the frame's ticks
    struct Case {
        const char* name;
        uint32_t flags;
        int16_t life;
        uint8_t motion, end;
        gpr motion_result, end_result;
        int16_t life_after;
        bool destroyed;
    };
    // Life has to fall below 0, not just reach it: 2 - 3 = -1 ends the decal while 3 - 3 = 0 keeps
    // it. Without the timed flag life is not counted down at all.
    const Case cases[] = {
        {"life runs out, no end kind; the motion handler still runs", df::timed, 2, 2, 0, 1, 0, -1, true},
        {"life left", df::timed, 3, 2, 0, 1, 0, 0, false},
        {"untimed life stays", 0, 0, 2, 0, 1, 0, 0, false},
        {"the motion handler ends it", 0, 5, 2, 0, 0, 0, 5, true},
        {"an end handler answering 0 keeps it", df::timed, 0, 0, 1, 1, 0, -3, false},
        {"an end handler answering 1 lets it go", df::timed, 0, 0, 1, 1, 1, -3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(dc::flags, c.flags);
        set(dc::life, c.life);
        set(dc::motion, c.motion);
        set(dc::end, c.end);
        motion_result = c.motion_result, end_result = c.end_result;
        EXPECT_EQ(update(), c.destroyed);
        EXPECT_EQ(get(dc::life), c.life_after);
        EXPECT_EQ(neighbours.count(motion_routine), c.motion != 0 ? 1u : 0u);
    }
    // A kept decal is asked again the next frame.
    end_result = 0;
    // The last case left the life at -3, so one more update of 3 ticks gives -6.
    EXPECT_FALSE(update());
    EXPECT_EQ(neighbours.count(end_routine), 1u);
    EXPECT_EQ(get(dc::life), -6);

    set(dc::active, 0u);
    set(dc::life, 0);
    // An inactive decal is skipped whole. The timed flag is still set from the last case, so a
    // life of 0 would otherwise have dropped to -3.
    EXPECT_FALSE(update());
    EXPECT_EQ(get(dc::life), 0);
}

TEST_F(DecalUpdate, FadesAndFrameCycle) {
    // Fade start 20, factor 25, levels 150: life 10 gives 250, kept; life 5
    // gives 125; a decal that is ending keeps its levels. Frames step by the
    // speed times the frame's 3 ticks.
    set_frame(3, 0.5f);
    set(dc::fade_start, 20);
    set(dc::fade_factor, 25);
    struct Fade {
        uint32_t flags;
        int16_t life;
        uint8_t alpha_after, colour_alpha_after;
    };
    // Both lives lie below the fade start of 20. The level becomes the smaller of itself and life
    // * factor: min(150, 250) = 150 and min(150, 125) = 125. The two flags act separately, and the
    // last row ends because 2 - 3 is below 0.
    const Fade fades[] = {
        {df::fade_alpha_level | df::fade_colour_alpha, 10, 150, 150},
        {df::fade_alpha_level | df::fade_colour_alpha, 5, 125, 125},
        {df::fade_colour_alpha, 5, 150, 125},
        {df::fade_alpha_level, 5, 125, 150},
        {df::fade_alpha_level | df::timed, 2, 150, 150},
    };
    for (const Fade& c : fades) {
        SCOPED_TRACE(c.life);
        set(dc::flags, c.flags);
        set(dc::life, c.life);
        set(dc::alpha_level, 150);
        set(dc::colour_alpha, 150);
        update();
        EXPECT_EQ((Words{get(dc::alpha_level), get(dc::colour_alpha)}), (Words{c.alpha_after, c.colour_alpha_after}));
    }

    struct Case {
        const char* name;
        uint32_t flags;
        uint8_t frames;
        int32_t position, speed, position_after, speed_after;
        bool destroyed;
    };
    // Positions count frames in units of 65536, so with 4 frames the last position is 262143.
    constexpr int32_t limit = 4 * 65536 - 1;
    // A step is speed * 3. Wrapping takes the limit itself off: 262133 + 90 = 262223, and 262223 -
    // 262143 = 80. Turning round mirrors the position and the speed: 10 - 90 = -80 becomes 80,
    // with speed 30. Where the decal ends, the overshot position is left as it is.
    const Case cases[] = {
        {"held on the last frame", df::stop_on_last_frame, 4, 262000, 0x8000, limit, 0, false},
        {"held on frame 0", df::stop_on_first_frame, 4, 100, -0x8000, 0, 0, false},
        {"ending wins over holding", df::end_past_last_frame | df::stop_on_last_frame, 4, limit - 10, 30,
         limit + 80, 30, true},
        {"wraps past the last frame", 0, 4, limit - 10, 30, 80, 30, false},
        {"turns round below 0", df::ping_pong, 4, 10, -30, 80, 30, false},
        {"ends below 0", df::end_below_first_frame, 4, 10, -30, -80, -30, true},
        // No frames: no cycle to wrap into, the step stands.
        {"a sprite without frames", 0, 0, 10, 30, 100, 30, false},
    };
    const vaddr header = game::effect_data::effect_sprites + game::effect_data::sprite_size * sprite_index;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(dc::flags, c.flags);
        // The frame count belongs to the sprite's header rather than to the decal, so each case
        // has to write it there.
        write_u8(header + game::effect_data::sprite_frames, c.frames);
        set(dc::frame_position, c.position);
        set(dc::frame_speed, c.speed);
        EXPECT_EQ(update(), c.destroyed);
        EXPECT_EQ(get(dc::frame_position), c.position_after);
        EXPECT_EQ(get(dc::frame_speed), c.speed_after);
    }
}

// Builds a display list in emulated memory and reads it back as words. The render-state cache is
// the real one, so what gets emitted also depends on what was drawn before.
class DecalDraw : public Decals {
protected:
    static constexpr vaddr list = 0x80680000;

    void SetUp() override {
        Decals::SetUp();
        set(dc::active, 1u);
        set(dc::sprite, sprite_index);
        set(dc::render_word, 0x00050002u);
        // These two words end up joined in the low half of the other-mode command: 0x10 | 0x200 =
        // 0x210.
        write_u32(game::effect_data::effect_render_modes + 16, 0x00000010);
        write_u32(game::effect_data::effect_render_modes + 20, 0x00000200);
        write_bytes(decal + dc::colour.offset, {200, 100, 50, 180});
        set(dc::alpha_level, 128);
        set(dc::grey_level, 90);
    }
    // The draw returns the address just past its last command, which gives the length of the list.
    // A draw that emits nothing returns its start, and the result is empty.
    Words draw(int16_t view = 0) {
        const vaddr end = U32(call(game::decal_draw, list, decal, static_cast<uint32_t>(int32_t{view})));
        Words words;
        for (vaddr a = list; a < end; a += 4) words.push_back(read_u32(a));
        return words;
    }
    // Each command is two words with the opcode in the top byte of the first, hence the step of 2.
    static Words opcodes(const Words& w) {
        Words ops;
        for (size_t i = 0; i < w.size(); i += 2) ops.push_back(w[i] >> 24);
        return ops;
    }
    // The colour routine's answer for this decal's colours, as RGBA bytes.
    uint32_t expected_colour(recomp_func_t* routine, uint32_t mode) {
        // The routine writes four halfwords two bytes apart, and their low bytes are packed into
        // one word. The colour, alpha and grey arguments repeat the values from SetUp and must be
        // changed together with them.
        constexpr vaddr out = 0x80630000;
        call(routine, out, out + 2, out + 4, out + 6, 200u, 100u, 50u, 180u, 255u, 255u, 255u, 128u, 90u, mode);
        uint32_t rgba = 0;
        for (uint32_t i = 0; i < 4; i++) rgba = rgba << 8 | (read_u16(out + 2 * i) & 0xFF);
        return rgba;
    }
};

TEST_F(DecalDraw, CommandsInOrder) {
    struct Case {
        const char* name;
        uint8_t sprite;
        uint32_t flags;
        Words ops, other_mode, geometry_set;
    };
    // Command n starts at word 2n, which the fixed indices below rely on: 0xFB at words 6 and 7,
    // 0xFA at 8 and 9, 0xEF at 12 and 13.
    const Case cases[] = {
        {"textured after a palette texture", sprite_index, 0,
         {0xD9, 0xD9, 0x7E, 0xFB, 0xFA, 0xFC, 0xEF, 0x01, 0x05, 0x05}, {0xEF08ACAF, 0x00000210},
         {0xD9FFFFFF, 0x00000001}},
        {"untextured: no palette mode", dc::untextured, 0,
         {0xD9, 0xD9, 0xE7, 0xFB, 0xFA, 0xFC, 0xEF, 0x01, 0x05, 0x05}, {0xEF082CAF, 0x00000210},
         {0xD9FFFFFF, 0x00000001}},
        {"culling and lighting", sprite_index, df::cull_front | df::cull_back | df::lit,
         {0xD9, 0xD9, 0x7E, 0xFB, 0xFA, 0xFC, 0xEF, 0x01, 0x05, 0x05}, {0xEF08ACAF, 0x00000210},
         {0xD9FFFFFF, 0x00020601}},
    };
    // This bit shows up in the textured cases' other mode, 0xEF08ACAF, and is absent from the
    // untextured one, 0xEF082CAF.
    write_u32(0x800D2C9C, 0x8000);
    set(dc::frame_position, 0x00030000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a reset the cache would leave out state that the case before had already set,
        // and the opcode lists would no longer match.
        game::render_state_cache_reset(rdram);
        neighbours.clear_calls();
        set(dc::sprite, c.sprite);
        set(dc::flags, c.flags);
        const Words w = draw();
        ASSERT_EQ(opcodes(w), c.ops);
        // The first command clears only the bits 0x600, the two culling bits; the next one sets
        // what the flags ask for. This way, culling from an earlier object cannot carry over.
        EXPECT_EQ((Words{w[0], w[1]}), (Words{0xD9FFF9FF, 0}));
        EXPECT_EQ((Words{w[2], w[3]}), c.geometry_set);
        EXPECT_EQ((Words{w[12], w[13]}), c.other_mode);
        EXPECT_EQ(w[8] & 0x00FFFF00, 0u) << "primitive colour at minimum level 0";
        // The last three commands load four vertices and draw two triangles. Vertex numbers are
        // doubled in them, so 00 02 04 means 0, 1, 2 and 00 04 06 means 0, 2, 3.
        EXPECT_EQ(Words(w.end() - 6, w.end()),
                  (Words{0x01004008, decal + dc::quad, 0x05000204, 0, 0x05000406, 0}));
    }
    // Calls are cleared for each case, so this and the light check below see only the last one.
    const auto texture = neighbours.calls_to(game::fn::rs_set_texture);
    ASSERT_EQ(texture.size(), 1u);
    EXPECT_EQ((Words{texture[0].u32("frame"), texture[0].u32("clamp_mode"), texture[0].u32("s_offset"),
                     texture[0].u32("t_offset"), texture[0].u32("selector"), texture[0].u32("retention")}),
              (Words{0x00030000, 2, 0, 0, sprite_index, 3}))
        << "frame, parameter 2, no offsets, sprite, load mode 3";
    const auto lights = neighbours.calls_to(game::fn::object_lights_emit);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ((Words{lights[0].address("block"), lights[0].address("position"), lights[0].u32("flags"),
                     lights[0].u32("light_word")}),
              (Words{decal + dc::light_block, decal + dc::light_position, 2, 0}));
}

// Colour modes 3 and 4 unless the template names its own; the emitted
// colours are the colour routines' answers for those modes.
TEST_F(DecalDraw, ColourModes) {
    struct Case {
        uint32_t flags;
        uint8_t prim_mode, env_mode;
        uint32_t want_prim, want_env;
    };
    // In the first row the template's modes 1 and 2 are present but ignored, as their flags are
    // off. In the last row the environment mode is 0 and is used as it stands: the flag decides,
    // not the value.
    const Case cases[] = {
        {0, 1, 2, 3, 4},
        {df::own_prim_mode | df::own_env_mode, 1, 2, 1, 2},
        {df::own_env_mode, 6, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        game::render_state_cache_reset(rdram);
        set(dc::flags, c.flags);
        set(dc::prim_mode, c.prim_mode);
        set(dc::env_mode, c.env_mode);
        const Words w = draw();
        // Pins the position of the environment command, so that words 7 and 9 really are the two
        // colours compared next.
        ASSERT_EQ(opcodes(w)[3], 0xFBu);
        EXPECT_EQ(w[9], expected_colour(game::func_151441A4, c.want_prim)) << "primitive";
        EXPECT_EQ(w[7], expected_colour(game::func_151442FC, c.want_env)) << "environment";
    }
    // If modes 3 and 1 gave the same colour, the comparisons above would pass whichever mode the
    // draw had picked.
    EXPECT_NE(expected_colour(game::func_151441A4, 3), expected_colour(game::func_151441A4, 1))
        << "the fixture's colours tell the modes apart";
}

TEST_F(DecalDraw, ViewMaskAndLightWord) {
    set(dc::flags, df::view_masked | df::pass_light_word);
    set(dc::view_mask, 0x02);
    set(dc::light_word, 0x1234u);
    // The mask holds one bit per viewport: 0x02 has bit 1 set, so viewport 1 shows the decal and
    // viewport 0 does not.
    EXPECT_TRUE(draw(0).empty());
    EXPECT_EQ(neighbours.count(game::fn::object_lights_emit), 0u) << "nothing at all for a hidden viewport";
    EXPECT_FALSE(draw(1).empty());
    const auto lights = neighbours.calls_to(game::fn::object_lights_emit);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ((Words{lights[0].u32("viewport"), lights[0].u32("light_word")}), (Words{1, 0x1234}));

    set(dc::active, 0u);
    // Viewport 1 drew the decal a moment ago, so only the cleared active field can explain the
    // empty list.
    EXPECT_TRUE(draw(1).empty());
}

TEST_F(Decals, MessagesAndDestroy) {
    constexpr vaddr data = 0x80640000, message_routine = 0x80700200;
    // The routine is reached through a pointer in game memory, so its address has to be stored
    // there as well as faked.
    write_u32(dd::message_routine, message_routine);
    neighbours.fake(message_routine);
    call(game::decal_message, decal, data, 0x2Au);
    ASSERT_EQ(neighbours.calls().size(), 1u);
    EXPECT_EQ((Words{neighbours.calls()[0].args, neighbours.calls()[0].args + 3}), (Words{decal, data, 0x2A}));

    // Destroy and free by behaviour kind, from their own tables (which lie
    // two entries apart in the game's data).
    for (uint32_t k = 0; k < 2; k++) {
        // Only entries 0 and 1 are planted. With the tables two entries apart, a third entry in
        // the first one would land on the start of the second.
        plant_routine(dd::behaviour_table_a, k, 0x80700300 + 4 * k, [](uint8_t*, recomp_context*) {});
        plant_routine(dd::behaviour_table_b, k, 0x80700400 + 4 * k, [](uint8_t*, recomp_context*) {});
    }
    struct Case {
        uint32_t flags;
        uint8_t kind;
        vaddr destroy, free;
    };
    // Without the behaviour flag the stored kind of 1 is ignored and entry 0 is used in both
    // tables.
    const Case cases[] = {
        {df::behaviour, 1, 0x80700304, 0x80700404},
        {0, 1, 0x80700300, 0x80700400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        set(dc::flags, c.flags);
        set(dc::behaviour_kind, c.kind);
        neighbours.clear_calls();
        call(game::decal_kind_destroy, decal);
        call(game::decal_kind_free, decal);
        ASSERT_EQ(neighbours.calls().size(), 2u);
        EXPECT_EQ((Words{neighbours.calls()[0].vram, neighbours.calls()[1].vram}), (Words{c.destroy, c.free}));
        EXPECT_EQ(neighbours.calls()[0].args[0], decal);
    }

    // The light arrays and state go to the heap's sweep three frames on
    // (tag 4), then the decal is retired or unlinked and freed.
    const std::pair<recomp_func_t*, vaddr> destroys[] = {{game::decal_destroy_retire, game::fn::object_retire.address},
                                                         {game::decal_destroy_free,
                                                          game::fn::object_unlink_free.address}};
    for (auto [destroy, then] : destroys) {
        neighbours.clear_calls();
        ASSERT_EQ(create(2), decal);
        const vaddr block = decal + dc::light_block;
        // Both addresses are read before the destroy call, while the decal is still known to hold
        // them.
        const vaddr array = read_u32(block + lb::arrays.offset + 4), state = read_u32(block + lb::light_state.offset);
        call(destroy, decal);
        // The word just before a heap block carries its tag in the top byte, so the tag can be
        // read without going through the heap's own routines.
        EXPECT_EQ(read_u32(array - 4) >> 24, 4u);
        EXPECT_EQ(read_u32(state - 4) >> 24, 4u);
        EXPECT_EQ(neighbours.count(then), 1u);
    }
    call(game::decal_message_none, decal, data, 0x2Au);  // does nothing, and does not fail
}

} // namespace
