#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "behaviour_fixture.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/gfx/matrix.h"
#include "game/kernel/segment_library.h"
#include "support/joint_matrices.h"
#include "game/attach_effects/char_bounds.h"

namespace geometry_test {

using namespace game;
using test::expect_vec_near;

constexpr vaddr origin = 0x80200000, dir = origin + 0x10, centre = origin + 0x20;
constexpr vaddr hit1 = origin + 0x30, hit2 = origin + 0x40, t1 = origin + 0x50, t2 = origin + 0x54;

TEST_F(ObjectHelpers, RayAgainstSphereWritesBothCrossings) {
    auto ray = [&](float radius) {
        return call(ray_sphere_intersect, origin, dir, centre, float_bits(radius), hit1, hit2, t1, t2);
    };
    vec(centre, 0, 0, 10);
    struct Row {
        float oz, dz;
        uint32_t result;
        float t1, t2, hit1_z, hit2_z;
    };
    const Row rows[] = {
        {0, 1, 1, 8, 12, 8, 12},     // ahead
        {0, -1, 0, -8, -12, 8, 12},  // behind: written, but 0
        {10, 1, 1, 2, -2, 12, 8},    // from inside: the crossing ahead first
    };
    for (const Row& r : rows) {
        vec(origin, 0, 0, r.oz);
        vec(dir, 0, 0, r.dz);
        EXPECT_EQ(ray(2.0f), r.result) << r.oz << " " << r.dz;
        EXPECT_EQ(read_f32(t1), r.t1);
        EXPECT_EQ(read_f32(t2), r.t2);
        EXPECT_EQ(vec(hit1), (std::array<float, 3>{0, 0, r.hit1_z}));
        EXPECT_EQ(vec(hit2), (std::array<float, 3>{0, 0, r.hit2_z}));
    }
    // Tangent: one crossing, counted as a hit.
    vec(origin, 2, 0, 0);
    vec(dir, 0, 0, 1);
    EXPECT_EQ(ray(2.0f), 1u);
    EXPECT_EQ(read_f32(t1), 10.0f);
    EXPECT_EQ(read_f32(t2), 10.0f);
    // An oblique ray: b and q summed x and y first, then z, and the hits as
    // t x D + O. Summing y and z first moves every one of the six words by
    // one or two units in the last place.
    vec(origin, 0.75f, -3.0f, 1.0f);
    vec(dir, 2.0f / 7.0f, 3.0f / 7.0f, 6.0f / 7.0f);
    vec(centre, 2.0f, 4.5f, 6.5f);
    EXPECT_EQ(ray(7.0f), 1u);
    const auto bits_of = [&](vaddr v) {
        return std::array<uint32_t, 3>{read_u32(v), read_u32(v + 4), read_u32(v + 8)};
    };
    EXPECT_EQ(read_u32(t1), 0x403624C0u);
    EXPECT_EQ(read_u32(t2), 0x415B9B64u);
    EXPECT_EQ(bits_of(hit1), (std::array<uint32_t, 3>{0x3FC81500u, 0xBFE3E080u, 0x405C1F80u}));
    EXPECT_EQ(bits_of(hit2), (std::array<uint32_t, 3>{0x40957D5Eu, 0x4038781Au, 0x414C3C0Du}));
    vec(centre, 0, 0, 10);
    // A miss writes nothing.
    vec(origin, 3, 0, 0);
    vec(dir, 0, 0, 1);
    vec(hit1, 7, 7, 7);
    write_f32(t1, 7.0f);
    EXPECT_EQ(ray(2.0f), 0u);
    EXPECT_EQ(vec(hit1), (std::array<float, 3>{7, 7, 7}));
    EXPECT_EQ(read_f32(t1), 7.0f);
}

TEST_F(ObjectHelpers, SegmentReachesTheSphereOnlyWithinItsLength) {
    auto segment = [&](float radius, float length) {
        return call(segment_sphere_hit, origin, dir, centre, float_bits(radius), float_bits(length), hit1, hit2, t1, t2);
    };
    vec(centre, 0, 0, 10);
    vec(dir, 0, 0, 1);
    vec(origin, 0, 0, 0);
    EXPECT_EQ(segment(2.0f, 8.0f), 0u) << "the first crossing is not below the length";
    EXPECT_EQ(segment(2.0f, 8.5f), 1u);
    vec(origin, 0, 0, 10);
    EXPECT_EQ(segment(2.0f, 0.0f), 1u) << "from inside, whatever the length";
    vec(origin, 0, 0, 20);
    EXPECT_EQ(segment(2.0f, 100.0f), 0u) << "both behind";
    vec(origin, 0, 5, 0);
    EXPECT_EQ(segment(2.0f, 100.0f), 0u) << "a miss";
}

TEST_F(ObjectHelpers, SegmentAgainstACharacterScalesItsEllipsoid) {
    // Bounds: centre (0, 20, 10), radius 2, height 4; y is scaled by 1/2 so
    // the ellipsoid becomes a sphere of radius 2.
    const vaddr c = character_of_slot(2);
    store(rdram, c, character_record::bounds_b_ratio, 0.5f);
    store(rdram, c, character_record::bounds_b_ratio_inv, 2.0f);
    float radius = 2.0f, height = 4.0f;
    neighbours.fake(game::fn::char_bounds_b, [&](uint8_t* r, recomp_context* x) {
        const test::DeclaredCall received = neighbours.last(game::fn::char_bounds_b);
        write_vec3(r, received.address("centre"), {0, 20, 10});
        game::write_f32(r, received.address("radius"), radius);
        game::write_f32(r, received.address("height"), height);
    });
    const vaddr start = vec(scratch + 0x100, 0, 20, 0), seg = vec(scratch + 0x110, 0, 0, 30);
    const vaddr radius_out = scratch + 0x60, centre_out = scratch + 0x70;
    EXPECT_EQ(call(segment_char_hit, start, seg, c, hit1, hit2, radius_out, 0, centre_out), 1u);
    EXPECT_EQ(vec(hit1), (std::array<float, 3>{0, 20, 8}));
    EXPECT_EQ(vec(hit2), (std::array<float, 3>{0, 20, 12}));
    EXPECT_EQ(read_f32(radius_out), 2.0f);
    EXPECT_EQ(vec(centre_out), (std::array<float, 3>{0, 20, 10}));
    EXPECT_EQ(vec(seg), (std::array<float, 3>{0, 0, 30})) << "the caller's segment is not normalised";
    // Passing 3.5 above the centre: 1.75 after scaling, inside the radius.
    vec(start, 0, 23.5f, 0);
    EXPECT_EQ(call(segment_char_hit, start, seg, c, hit1, hit2, 0, 0, 0), 1u);
    EXPECT_NEAR(read_f32(hit1 + 4), 23.5f, 1e-5f);
    vec(start, 0, 24.5f, 0);
    EXPECT_EQ(call(segment_char_hit, start, seg, c, hit1, hit2, 0, 0, 0), 0u);
    // Too short, zero segment, zero bounds.
    vec(start, 0, 20, 0);
    vec(seg, 0, 0, 7);
    EXPECT_EQ(call(segment_char_hit, start, seg, c, hit1, hit2, 0, 0, 0), 0u);
    vec(seg, 0, 0, 0);
    EXPECT_EQ(call(segment_char_hit, start, seg, c, hit1, hit2, 0, 0, 0), 0u);
    vec(seg, 0, 0, 30);
    height = 0.0f;
    EXPECT_EQ(call(segment_char_hit, start, seg, c, hit1, hit2, 0, 0, 0), 0u);
}

void write_triangle(uint8_t* rdram, vaddr at, std::initializer_list<int16_t> coords) {
    uint32_t i = 0;
    for (int16_t v : coords) write_u16(rdram, at + 2 * i++, static_cast<uint16_t>(v));
}

TEST_F(ObjectHelpers, TriangleFrameFromEdgesUnnormalised) {
    const vaddr tri = scratch, in_plane = scratch + 0x20, edge = scratch + 0x30, normal = scratch + 0x40;
    write_triangle(rdram, tri, {0, 0, 0, 1, 0, 0, 1, 0, 1});
    EXPECT_EQ(call(triangle_normal, tri, in_plane, edge, normal), 1u);
    EXPECT_EQ(vec(normal), (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(vec(in_plane), (std::array<float, 3>{0, 0, -1}));
    EXPECT_EQ(vec(edge), (std::array<float, 3>{-1, 0, 0}));
    write_triangle(rdram, tri, {0, 0, 0, 4, 0, 0, 4, 0, 6});
    EXPECT_EQ(call(triangle_normal, tri, in_plane, edge, 0), 1u) << "no normal wanted";
    EXPECT_EQ(vec(in_plane), (std::array<float, 3>{0, 0, -96}));
    // Collinear corners: zero vectors, still 1.
    write_triangle(rdram, tri, {0, 0, 0, 1, 1, 1, 2, 2, 2});
    EXPECT_EQ(call(triangle_normal, tri, in_plane, edge, normal), 1u);
    EXPECT_EQ(vec(normal), (std::array<float, 3>{0, 0, 0}));
    // Any two equal corners: 0 and nothing written.
    for (auto corners : {std::initializer_list<int16_t>{5, 5, 5, 5, 5, 5, 1, 2, 3},
                         std::initializer_list<int16_t>{5, 5, 5, 1, 2, 3, 5, 5, 5},
                         std::initializer_list<int16_t>{1, 2, 3, 5, 5, 5, 5, 5, 5}}) {
        write_triangle(rdram, tri, corners);
        vec(in_plane, 9, 9, 9);
        vec(edge, 9, 9, 9);
        vec(normal, 9, 9, 9);
        EXPECT_EQ(call(triangle_normal, tri, in_plane, edge, normal), 0u);
        for (vaddr v : {in_plane, edge, normal}) EXPECT_EQ(vec(v), (std::array<float, 3>{9, 9, 9}));
    }
}

TEST_F(ObjectHelpers, PerpendicularBasisIsOrthonormal) {
    const vaddr d = scratch, u = scratch + 0x10, w = scratch + 0x20;
    // Along an axis: fixed axes whatever the sign.
    struct AxisRow {
        std::array<float, 3> d, u, w;
    };
    const AxisRow axes[] = {{{0, -5, 0}, {1, 0, 0}, {0, 0, 1}},
                            {{3, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                            {{0, 0, -0.5f}, {1, 0, 0}, {0, 1, 0}}};
    for (const AxisRow& r : axes) {
        vec(d, r.d[0], r.d[1], r.d[2]);
        EXPECT_EQ(call(vec3_perpendicular_basis, d, u, w), 1u);
        EXPECT_EQ(vec(u), r.u);
        EXPECT_EQ(vec(w), r.w);
    }
    // (2, 2, -2) is where the game's seed lies along d: a second seed still
    // gives two unit axes.
    for (std::array<float, 3> dir : {std::array<float, 3>{2, 2, -2}, std::array<float, 3>{1, 2, 3},
                                     std::array<float, 3>{0, 3, -4}, std::array<float, 3>{-1, 5, 0},
                                     std::array<float, 3>{7, 0, 0.5f}}) {
        vec(d, dir[0], dir[1], dir[2]);
        EXPECT_EQ(call(vec3_perpendicular_basis, d, u, w), 1u);
        const Vec3 dv{dir[0], dir[1], dir[2]}, uv = read_vec3(rdram, u), wv = read_vec3(rdram, w);
        EXPECT_NEAR(dot3(uv, uv), 1.0f, 1e-5f) << dir[0] << "," << dir[1] << "," << dir[2];
        EXPECT_NEAR(dot3(wv, wv), 1.0f, 1e-5f);
        EXPECT_NEAR(dot3(uv, dv), 0.0f, 1e-5f);
        EXPECT_NEAR(dot3(wv, dv), 0.0f, 1e-5f);
        EXPECT_NEAR(dot3(uv, wv), 0.0f, 1e-5f);
    }
    vec(d, 0, 0, 0);
    vec(u, 9, 9, 9);
    EXPECT_EQ(call(vec3_perpendicular_basis, d, u, w), 0u);
    EXPECT_EQ(vec(u), (std::array<float, 3>{9, 9, 9}));
}

// The products these routines' steps name go through the routines of the
// tables, so a replacement of vec3_cross, vec3_dot or vec3_normalize is
// reached from them: each call is recorded with the vectors it was handed
// (the real routine then runs).
TEST_F(ObjectHelpers, TheProductsGoThroughTheirRoutines) {
    // "routine (a) (b)": the vectors a product was handed (a normalisation has one).
    const auto text = [](const std::string& routine, const Vec3& a, const Vec3* b) {
        const auto v = [](const Vec3& x) {
            return "(" + std::to_string(x.x) + "," + std::to_string(x.y) + "," + std::to_string(x.z) + ")";
        };
        return routine + " " + v(a) + (b ? " " + v(*b) : "");
    };
    std::vector<std::string> seen;
    const auto watch = [&](const auto& routine, const std::string& name, bool two, test::Neighbours::Body run) {
        neighbours.fake(routine, [&seen, &text, name, two, run](uint8_t* r, recomp_context* c) {
            const Vec3 a = read_vec3(r, U32(c->r4)), b = two ? read_vec3(r, U32(c->r5)) : Vec3{};
            seen.push_back(text(name, a, two ? &b : nullptr));
            run(r, c);
        });
    };
    watch(fn::vec3_cross, "vec3_cross", true, [](uint8_t* r, recomp_context* c) { game::vec3_cross(r, c); });
    watch(fn::vec3_dot, "vec3_dot", true, [](uint8_t* r, recomp_context* c) { game::vec3_dot(r, c); });
    watch(fn::vec3_normalize, "vec3_normalize", false, [](uint8_t* r, recomp_context* c) { game::vec3_normalize(r, c); });
    const auto cross = [&](Vec3 a, Vec3 b) { return text("vec3_cross", a, &b); };
    const auto made = [&] { return std::exchange(seen, {}); };

    // The normal from the two edges, then the in-plane axis from the edge and the normal.
    const vaddr tri = scratch, in_plane = scratch + 0x20, edge = scratch + 0x30, normal = scratch + 0x40;
    write_triangle(rdram, tri, {0, 0, 0, 4, 0, 0, 4, 0, 6});
    ASSERT_EQ(call(triangle_normal, tri, in_plane, edge, normal), 1u);
    const Vec3 e1{-4, 0, 0}, n = cross3(e1, {0, 0, 6});  // (0, 24, -0)
    EXPECT_EQ(made(), (std::vector<std::string>{cross(e1, {0, 0, 6}), cross(e1, n)}));
    EXPECT_EQ(vec(normal), (std::array<float, 3>{0, 24, 0}));
    EXPECT_EQ(vec(in_plane), (std::array<float, 3>{0, 0, -96}));

    // Both crossings behind the origin, found by the dot product of the first hit's offset.
    vec(origin, 0, 0, 3);
    vec(dir, 0, 0, -1);
    vec(centre, 0, 0, 10);
    ASSERT_EQ(call(ray_sphere_intersect, origin, dir, centre, float_bits(2.0f), hit1, hit2, t1, t2), 0u);
    const Vec3 back{0, 0, -1};
    EXPECT_EQ(made(), (std::vector<std::string>{text("vec3_dot", {0, 0, 5}, &back)}));

    // Two cross products from the seed (1, 1, -1 - 2/3) built in u, then both
    // axes normalised in place.
    const vaddr d = scratch + 0x50, u = scratch + 0x60, w = scratch + 0x70;
    vec(d, 1, 2, 3);
    ASSERT_EQ(call(vec3_perpendicular_basis, d, u, w), 1u);
    const Vec3 seed{1, 1, -1.0f - 2.0f / 3.0f}, dv{1, 2, 3}, wv = cross3(seed, dv), uv = cross3(wv, dv);
    EXPECT_EQ(made(), (std::vector<std::string>{cross(seed, dv), cross(wv, dv), text("vec3_normalize", uv, nullptr),
                                                text("vec3_normalize", wv, nullptr)}));
}

TEST_F(ObjectHelpers, PointsPlacedByAPoseRecord) {
    // Record: a quarter turn about y, position (10, 20, 30).
    const vaddr pose = scratch;
    write_f32(pose, 0);
    write_f32(pose + 4, 90);
    write_f32(pose + 8, 0);
    write_u16(pose + 0x10, 10);
    write_u16(pose + 0x12, 20);
    write_u16(pose + 0x14, 30);
    const vaddr inputs = scratch + 0x40, outputs = scratch + 0x80;
    vec(inputs, 1, 0, 0);
    vec(inputs + 12, 0, 2, 0);
    call(point_rotate_by_angles_b, pose, inputs, outputs, 2);
    expect_vec_near(vec(outputs), {10, 20, 29}, 1e-5f, "x turns onto -z");
    expect_vec_near(vec(outputs + 12), {10, 22, 30}, 1e-5f);
    // The address-list form gives the same points.
    const vaddr in_list = scratch + 0xC0, out_list = scratch + 0xD0, out2 = scratch + 0xE0;
    write_u32(in_list, inputs + 12);
    write_u32(out_list, out2);
    call(point_rotate_by_angles, pose, in_list, out_list, 1);
    EXPECT_EQ(vec(out2), vec(outputs + 12));
    // Count 0 or below writes nothing.
    vec(outputs, 7, 7, 7);
    call(point_rotate_by_angles_b, pose, inputs, outputs, 0);
    call(point_rotate_by_angles_b, pose, inputs, outputs, -3);
    EXPECT_EQ(vec(outputs), (std::array<float, 3>{7, 7, 7}));
    // Three distinct angles in the record's order and the shorts' place:
    // each point is the matrix of those angles, translated, applied to it.
    write_f32(pose, 35);
    write_f32(pose + 4, -80);
    write_f32(pose + 8, 125);
    write_u16(pose + 0x10, static_cast<uint16_t>(-40));
    write_u16(pose + 0x12, 7);
    write_u16(pose + 0x14, 300);
    vec(inputs, 3, -5, 11);
    call(point_rotate_by_angles_b, pose, inputs, outputs, 1);
    const vaddr m = scratch + 0x200, want = scratch + 0x240;
    call(mtx_from_angles, m, float_bits(35.0f), float_bits(-80.0f), float_bits(125.0f));
    write_f32(m + 48, -40.0f);
    write_f32(m + 52, 7.0f);
    write_f32(m + 56, 300.0f);
    call(mtx_xform_point, m, float_bits(3.0f), float_bits(-5.0f), float_bits(11.0f), want, want + 4, want + 8);
    EXPECT_EQ(vec(outputs), vec(want));
}

TEST_F(ObjectHelpers, ScaledRotationMatricesInFixedPoint) {
    const vaddr out = scratch, floats = scratch + 0x100;
    // No turn: rows scaled (h, v, h), then the translation.
    call(mtx_fixed_rot_scale2_trans, out, float_bits(2.0f), float_bits(3.0f), 0, 0, 0, float_bits(1.5f),
         float_bits(-2.0f), float_bits(0.25f));
    call(util_mtx_fixed_to_float, floats, out);
    const test::Matrix expected = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 2, 0, 1.5f, -2, 0.25f, 1};
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(read_f32(floats + 4 * i), expected[i]) << i;
    // Turned by three distinct angles, in their order: the rows of the
    // rotation (not its columns) take the scales.
    const vaddr turned = scratch + 0x200, want = scratch + 0x300;
    call(mtx_fixed_rot_scale2_trans, out, float_bits(1.25f), float_bits(0.5f), float_bits(30.0f), float_bits(-50.0f),
         float_bits(110.0f), float_bits(7.0f), float_bits(-3.0f), float_bits(12.0f));
    call(mtx_from_angles, turned, float_bits(30.0f), float_bits(-50.0f), float_bits(110.0f));
    const float row_scale[3] = {1.25f, 0.5f, 1.25f};
    for (uint32_t row = 0; row < 3; row++) {
        for (uint32_t col = 0; col < 3; col++) {
            const vaddr e = turned + 16 * row + 4 * col;
            write_f32(e, read_f32(e) * row_scale[row]);
        }
    }
    write_f32(turned + 48, 7.0f);
    write_f32(turned + 52, -3.0f);
    write_f32(turned + 56, 12.0f);
    call(mtx_to_fixed, turned, want);
    for (uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(read_u32(out + i), read_u32(want + i)) << i;
    // Axis and row scales multiply per element.
    call(mtx_fixed_scaled_rotation, out, float_bits(2.0f), float_bits(3.0f), 0, 0, 0, float_bits(1.0f),
         float_bits(0.5f), float_bits(4.0f), float_bits(7.0f), float_bits(8.0f), float_bits(9.0f));
    call(util_mtx_fixed_to_float, floats, out);
    const test::Matrix scaled = {2, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 8, 0, 7, 8, 9, 1};
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(read_f32(floats + 4 * i), scaled[i]) << i;
    // The float form: rows scaled (s, t, s).
    call(rotation_from_angles_wrap, floats, float_bits(2.0f), float_bits(3.0f), 0, 0, 0, float_bits(4.0f),
         float_bits(5.0f), float_bits(6.0f));
    const test::Matrix wrapped = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 2, 0, 4, 5, 6, 1};
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(read_f32(floats + 4 * i), wrapped[i]) << i;
}

} // namespace geometry_test
