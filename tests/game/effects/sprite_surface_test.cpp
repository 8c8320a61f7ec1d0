// Sprites lying on a surface: the half-axes from a triangle's plane or from
// its height gradients, and the creators that destroy the new sprite again
// when the triangle gives no basis.
#include <cmath>
#include <vector>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/frame.h"
#include "game/gfx/shadows.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "sprite_fixture.h"

namespace {

using game::vaddr;
namespace se = game::sprite_effect;
namespace ss = game::surface_sprite;
namespace qv = game::quad_vertex;

struct Vec {
    float x, y, z;
};

constexpr uint8_t angle_zero = 0;         // s 1, c 0
constexpr uint8_t angle_three_q = 192;    // s 0, c -1
constexpr vaddr axes = 0x80620000;
constexpr vaddr packed = 0x80620100;      // 18 bytes
constexpr vaddr pointer_tri = 0x80620200;

class SurfaceSprites : public test::SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        write_u8(source, sprite_index);
        neighbours.fake(game::fn::tri_plane_gradients, [this](uint8_t* r, recomp_context* c) {
            c->r2 = plane ? 1 : 0;
            if (!plane) return;
            const auto call = neighbours.calls_to(game::fn::tri_plane_gradients).back();
            game::write_f32(r, call.address("gx"), g1);
            game::write_f32(r, call.address("gz"), g2);
        });
    }

    void triangle(std::initializer_list<int16_t> coords) {
        uint32_t i = 0;
        for (int16_t v : coords) write_u16(packed + 2 * i++, static_cast<uint16_t>(v));
    }
    uint32_t surface_axes(uint32_t angle, float w, float h, uint32_t mode, vaddr pointer = pointer_tri,
                          vaddr tri = packed) {
        return U32(call(game::sprite_surface_axes, axes, angle, game::float_bits(w), game::float_bits(h), pointer, tri,
                        mode));
    }
    Vec axis(vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }
    static void expect_near(Vec v, Vec want) {
        EXPECT_NEAR(v.x, want.x, 1e-3);
        EXPECT_NEAR(v.y, want.y, 1e-3);
        EXPECT_NEAR(v.z, want.z, 1e-3);
    }
    vaddr spawn(uint32_t mode, vaddr tri, vaddr quad_colours = colours, uint32_t lights = 2) {
        return U32(call(game::sprite_spawn_at, source, quad_colours, 1u, 2u, 3u, 0u, uint32_t{angle_zero},
                        game::float_bits(10.0f), game::float_bits(20.0f), pointer_tri, tri, lights, 0x77u, mode, 8u,
                        0x1A5u, 1u));
    }

    bool plane = true;
    float g1 = 0, g2 = 0;
};

TEST_F(SurfaceSprites, GradientAxesLeanWithTheSlope) {
    const float k = 1 / std::sqrt(2.0f);
    struct Case {
        uint32_t angle;
        float g1, g2;
        Vec first, second;
    };
    const Case cases[] = {
        {angle_three_q, 0, 0, {-20, 0.5f, 0}, {0, 0.5f, 10}},
        {angle_zero, 0, 0, {0, 0.5f, 20}, {10, 0.5f, 0}},
        // Only the low 8 bits of the angle count.
        {256 + angle_three_q, 0, 0, {-20, 0.5f, 0}, {0, 0.5f, 10}},
        // Rising along x: the axis that runs along x climbs with it.
        {angle_zero, 1, 0, {0, 0.5f, 20}, {10 * k, 10 * k + 0.5f, 0}},
        {angle_three_q, 0, 1, {-20, 0.5f, 0}, {0, 10 * k + 0.5f, 10 * k}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle * 100 + c.g1 * 10 + c.g2);
        g1 = c.g1;
        g2 = c.g2;
        ASSERT_EQ(surface_axes(c.angle, 10, 20, 1), 1u);
        expect_near(axis(axes), c.first);
        expect_near(axis(axes + 12), c.second);
        EXPECT_EQ(neighbours.calls_to(game::fn::tri_plane_gradients).back().address("vertices"), pointer_tri);
        EXPECT_EQ(neighbours.calls_to(game::fn::tri_plane_gradients).back().address("triangle"), packed);
    }
}

// On a slope each product of a half size and the angle's cosine or sine
// takes its own factor k = |p| / √(p² + (p g)²), so that the axis keeps its
// length along the slope: across p k, up (p g) k, then 0.5. At a turned
// angle and slopes of 0.3 and -0.7 the bits show the grouping.
TEST_F(SurfaceSprites, GradientAxesTakeEachProductsOwnFactor) {
    constexpr uint32_t angle = 37;
    const float w = 10.3f, h = 21.7f;
    g1 = 0.3f;
    g2 = -0.7f;
    call(game::cos_byte_angle, angle);
    const float s = ctx.f0.fl;
    call(game::cos_byte_angle, (angle - 64) & 0xFF);
    const float c = ctx.f0.fl;
    struct Leg {
        float across, up;
    };
    const auto leg = [](float p, float g) {
        const float e = p * g, k = std::fabs(p) / std::sqrt(p * p + e * e);
        return Leg{p * k, e * k};
    };
    const Leg hc = leg(h * c, g1), hs = leg(h * s, g2), ws = leg(w * s, g1), wc = leg(w * c, g2);
    const std::vector<uint32_t> first = {game::float_bits(hc.across), game::float_bits(hc.up + hs.up + 0.5f),
                                         game::float_bits(hs.across)};
    const std::vector<uint32_t> second = {game::float_bits(ws.across), game::float_bits(ws.up - wc.up + 0.5f),
                                          game::float_bits(-wc.across)};
    // The product divided by √(1 + g²) first and the slope applied after
    // comes out otherwise here.
    const float divided = h * c / std::sqrt(1.0f + g1 * g1);
    ASSERT_NE(game::float_bits(divided), first[0]);
    ASSERT_NE(game::float_bits(divided * g1 + h * s / std::sqrt(1.0f + g2 * g2) * g2 + 0.5f), first[1]);

    ASSERT_EQ(surface_axes(angle, w, h, 1), 1u);
    const auto bits_at = [this](vaddr at) {
        return std::vector<uint32_t>{read_u32(at), read_u32(at + 4), read_u32(at + 8)};
    };
    EXPECT_EQ(bits_at(axes), first);
    EXPECT_EQ(bits_at(axes + 12), second);
}

// Mode 0 spans the triangle's own plane: with the in-plane vector A and
// the edge B of the triangle, angle 192 gives -w B and h A, and any angle
// gives axes of lengths w and h, square to each other, in the plane.
TEST_F(SurfaceSprites, TriangleAxesSpanThePlane) {
    triangle({0, 0, 0, 30, 10, 0, 0, 20, 40});  // a tilted face
    constexpr vaddr in_plane = 0x80620300, edge = in_plane + 12, normal = in_plane + 24;
    ASSERT_EQ(U32(call(game::triangle_normal, packed, in_plane, edge, normal)), 1u);
    const auto unit = [this](vaddr at) {
        const Vec v = axis(at);
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return Vec{v.x / l, v.y / l, v.z / l};
    };
    const Vec a = unit(in_plane), b = unit(edge), n = unit(normal);
    const auto dot = [](Vec p, Vec q) { return p.x * q.x + p.y * q.y + p.z * q.z; };

    ASSERT_EQ(surface_axes(angle_three_q, 10, 20, 0, 0), 1u) << "mode 0 needs no pointer triangle";
    expect_near(axis(axes), {-10 * b.x, -10 * b.y, -10 * b.z});
    expect_near(axis(axes + 12), {20 * a.x, 20 * a.y, 20 * a.z});

    for (uint32_t angle : {0u, 37u, 100u, 255u}) {
        SCOPED_TRACE(angle);
        ASSERT_EQ(surface_axes(angle, 10, 20, 0), 1u);
        const Vec first = axis(axes), second = axis(axes + 12);
        EXPECT_NEAR(std::sqrt(dot(first, first)), 10, 1e-2);
        EXPECT_NEAR(std::sqrt(dot(second, second)), 20, 1e-2);
        EXPECT_NEAR(dot(first, second), 0, 1e-2);
        EXPECT_NEAR(dot(first, n), 0, 1e-2);
        EXPECT_NEAR(dot(second, n), 0, 1e-2);
    }
    EXPECT_EQ(neighbours.count(game::fn::tri_plane_gradients), 0u);
}

TEST_F(SurfaceSprites, SpawnMakesABuilderTwelveSprite) {
    triangle({0, 0, 0, 10, 0, 0, 0, 0, 10});
    ASSERT_EQ(spawn(0, packed), sprite);
    const auto made = neighbours.calls_to(game::fn::object_create);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].u32("size"), 272u + 24 + 8) << "the axes come before the caller's tail";
    EXPECT_EQ((std::vector<uint32_t>{made[0].u32("tag"), made[0].u32("request")}), (std::vector<uint32_t>{0xA5, 1}));
    EXPECT_EQ(get(se::builder), ss::builder);
    EXPECT_EQ(get(se::motion), 1u);
    EXPECT_EQ(get(se::end), 3u);
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 2u) << "lights for viewports 0 and 1";
    EXPECT_NE(read_u32(sprite + ss::first_axis), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);

    // The unlit form: no light arrays, the same axes.
    neighbours.clear_calls();
    write_u32(sprite + ss::first_axis, 0);
    ASSERT_EQ(U32(call(game::sprite_effect_create_b, source, colours, 1u, 2u, 3u, 0u, uint32_t{angle_zero},
                       game::float_bits(10.0f), game::float_bits(20.0f), pointer_tri, packed, 0u, 8u, 0x1A5u, 1u)),
              sprite);
    EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 0u);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_create)[0].u32("size"), 272u + 24 + 8);
    EXPECT_NE(read_u32(sprite + ss::first_axis), 0u);

    // No colours given: the default QuadColors.
    write_u32(colours, 0x11223344);
    write_u32(game::sprite_data::default_colors, 0x55667788);
    const auto quad_colour = [this](vaddr quad_colours) {
        spawn(0, packed, quad_colours);
        return read_u32(sprite + se::quad + qv::rgba.offset);
    };
    EXPECT_EQ(quad_colour(0), quad_colour(game::sprite_data::default_colors));
    EXPECT_NE(quad_colour(0), quad_colour(colours));

    heap_full = true;
    neighbours.clear_calls();
    EXPECT_EQ(spawn(0, packed), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
}

TEST_F(SurfaceSprites, NoBasisDestroysTheNewSprite) {
    struct Case {
        const char* what;
        uint32_t mode;
        std::initializer_list<int16_t> corners;
        vaddr tri;
        bool plane;
    };
    const Case cases[] = {
        {"two equal corners", 0, {5, 0, 5, 5, 0, 5, 0, 0, 10}, packed, true},
        // The game reads a missing packed triangle in mode 0; here it gives no basis.
        {"no packed triangle", 0, {0, 0, 0, 10, 0, 0, 0, 0, 10}, 0, true},
        {"a vertical wall", 1, {0, 0, 0, 10, 0, 0, 0, 10, 0}, packed, false},
        {"no triangle at all", 2, {0, 0, 0, 10, 0, 0, 0, 0, 10}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        neighbours.clear_calls();
        triangle(c.corners);
        plane = c.plane;
        write_u32(axes, 0xDEADBEEF);
        EXPECT_EQ(surface_axes(angle_zero, 10, 20, c.mode, 0, c.tri), 0u);
        EXPECT_EQ(read_u32(axes), 0xDEADBEEFu) << "nothing written";
        EXPECT_EQ(spawn(c.mode, c.tri), 0u);
        const auto destroyed = neighbours.calls_to(game::fn::object_destroy);
        ASSERT_EQ(destroyed.size(), 1u);
        EXPECT_EQ(destroyed[0].address("object"), sprite);
    }
}

} // namespace
