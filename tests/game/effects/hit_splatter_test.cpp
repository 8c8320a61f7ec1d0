// The hit frame from points and a direction, and the splatter of a hit:
// origin effect, spray, chunks and marks, with their draws in order.
#include <gtest/gtest.h>

#include <deque>

#include "emitter_fixture.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/geometry.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/debris.h"
#include "game/debris_effects/landing.h"
#include "game/debris_effects/random_effects.h"
#include "game/effects/hit_splatter.h"
#include "game/effects/particles.h"

namespace {

using game::vaddr;
namespace hs = game::hit_splatter_data;
using test::Point;

class HitSplatter : public test::EmitterFixture {
protected:
    static constexpr vaddr from = 0x80640000, to = 0x80640010, direction = 0x80640020;

    struct Ray {
        uint32_t hit;
        int32_t index;
        float distance;
    };

    void SetUp() override {
        EmitterFixture::SetUp();
        neighbours.fake_all(game::fn::effect_template_random_b, game::fn::effect_burst_random,
                            game::fn::debris_chunk_spawn, game::fn::splat_on_surface);
        // px = the radius, pz = the angle.
        neighbours.fake(game::fn::polar_to_xz, [this](uint8_t*, recomp_context*) {
            const auto call = neighbours.calls_to(game::fn::polar_to_xz).back();
            write_f32(call.address("x"), call.f32("radius"));
            write_f32(call.address("z"), float(call.u32("angle")));
        });
        neighbours.fake(game::fn::vec3_perpendicular_basis, [this](uint8_t*, recomp_context* c) {
            const auto call = neighbours.calls_to(game::fn::vec3_perpendicular_basis).back();
            const Point d = point_at(call.address("direction"));
            write_point(call.address("u"), {1, 0, 0});
            write_point(call.address("w"), {0, 1, 0});
            c->r2 = d == Point{0, 0, 0} ? 0 : 1;
        });
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t*, recomp_context* c) {
            const Ray ray = rays.empty() ? Ray{0, 0, 0} : rays.front();
            if (!rays.empty()) rays.pop_front();
            const auto call = neighbours.calls_to(game::fn::col_segment_test).back();
            write_point(call.address("out_x"), {9, 9, 9});
            write_f32(call.address("out_distance"), ray.distance);
            write_u32(call.address("out_object"), static_cast<uint32_t>(ray.index));
            c->r2 = ray.hit;
        });
        // Scenery index 1 fails the flag test.
        neighbours.fake(game::fn::dbobj_flag_test, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.calls_to(game::fn::dbobj_flag_test).back().u32("index") == 1 ? 0 : 1;
        });
        for (vaddr a = 0x800A4634; a <= 0x800A464C; a += 4) write_f32(a, 1.0f);
        write_f32(hs::mark_reach, 50.0f);
        write_u8(game::particle_globals::multiplayer_flag, 1);
        write_point(from, {1, 2, 3});
        write_point(to, {1, 2, 13});
        write_point(direction, {0, 0, 1});
    }
    void splatter(vaddr a, vaddr b, vaddr d, uint32_t variant = 1) {
        call(game::hit_splatter, a, b, d, variant, 21u, 1u);
    }
    std::vector<uint32_t> made() {
        std::vector<uint32_t> v;
        for (const auto& c : neighbours.calls()) {
            if (c.vram == game::fn::effect_template_random_b.address || c.vram == game::fn::effect_burst_random.address
                || c.vram == game::fn::debris_chunk_spawn.address || c.vram == game::fn::splat_on_surface.address) {
                v.push_back(c.vram);
            }
        }
        return v;
    }

    std::deque<Ray> rays;
};

TEST_F(HitSplatter, AllFourPartsInTheirDrawOrder) {
    rays = {{0, 0, 0}, {1, 1, 10}, {1, 2, 50}, {1, -1, 10}};  // miss, flag test, too far, a mark
    draws().script_unit({0.5f});
    // Shade 158, setting 16, four spray bursts, four chunks, four rays;
    // every other draw 0.
    draws().script_u32({3, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    draws().script_u32({1, 0, 0, 0, 0, 0, 0});
    std::vector<Point> chunk_velocities;
    neighbours.fake(game::fn::debris_chunk_spawn, [&](uint8_t*, recomp_context*) {
        chunk_velocities.push_back(point_at(neighbours.last(game::fn::debris_chunk_spawn).address("velocity")));
    });
    splatter(from, from, direction);
    EXPECT_EQ(draws().order(), "RUU" "U" "RURRRUU" "RURRRUU" "RURRRUU" "RURRRUU"
                               "U" "URURU" "URURU" "URURU" "URURU"
                               "U" "UR" "UR" "UR" "URRUU");

    const auto origin = neighbours.calls_to(game::fn::effect_template_random_b).at(0);
    EXPECT_EQ(point_at(origin.address("position")), (Point{1, 2, 3}));
    EXPECT_EQ(game::float_bits(origin.f32("size")), game::float_bits(288.0f));
    EXPECT_EQ(origin.u32("alpha"), 158u);
    EXPECT_EQ(origin.u32("lifetime"), 16u);
    EXPECT_EQ(origin.u32("material"), 1u);  // variant
    EXPECT_EQ(origin.u32("tag"), 21u);

    const auto spray = neighbours.calls_to(game::fn::effect_burst_random);
    ASSERT_EQ(spray.size(), 4u);
    EXPECT_EQ(spray[0].u32("colour_set"), 1u);
    EXPECT_EQ(point_at(spray[0].address("position")), (Point{1, 2, 3}));
    EXPECT_EQ(game::float_bits(spray[0].f32("scalar_e")), game::float_bits(0.0f));  // drawn, and multiplied by 0.0
    EXPECT_EQ(spray[0].u32("value_f"), 46u);
    EXPECT_EQ(spray[0].u32("value_g"), 5u);
    EXPECT_EQ(spray[0].u32("tag"), 21u);

    const auto chunks = neighbours.calls_to(game::fn::debris_chunk_spawn);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(point_at(chunks[0].address("position")), (Point{1, 2, 3}));
    EXPECT_EQ(chunks[0].u32("lit"), 1u);   // two kept floats, then lit
    EXPECT_EQ(chunks[0].u32("material"), 1u);   // chunk kind: the variant
    EXPECT_EQ(chunks[0].address("contact"), 0u);   // no floor contact
    EXPECT_EQ(chunks[0].u32("header_1c"), 16u);
    EXPECT_EQ(chunks[0].u32("tag"), 21u);
    // Angle 0 and radius 6 on the fake's polar pair (x the radius, z the
    // angle): the side vector's whole length, none of the up vector.
    EXPECT_EQ(chunk_velocities.at(0), (Point{6, 0, 0}));

    const auto rays_cast = neighbours.calls_to(game::fn::col_segment_test);
    ASSERT_EQ(rays_cast.size(), 4u);
    EXPECT_EQ(rays_cast[0].f32("x"), 1.0f);  // from the end point, in f12
    EXPECT_EQ((std::vector<float>{rays_cast[0].f32("dx"), rays_cast[0].f32("dy"), rays_cast[0].f32("dz")}),
              (std::vector<float>{0, 0, 100}))
        << "a hundred along the direction, no side at radius 0";
    EXPECT_EQ(game::float_bits(rays_cast[0].f32("max_distance")), game::float_bits(0.0f));  // no length limit
    const auto marks = neighbours.calls_to(game::fn::splat_on_surface);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].u32("kind"), 1u);
    EXPECT_EQ(point_at(marks[0].address("position")), (Point{9, 9, 9}));
    EXPECT_EQ(marks[0].words({"alpha", "lifetime", "render", "lit", "drip", "tag", "group"}),
              (std::vector<uint32_t>{100, 100, 1, 1, 1, 21, 1}));
}

// Every word a spray burst, a chunk and a mark take from a draw or a
// game-data float, at values that tell each base from its range and each
// modulus from its neighbour's.
TEST_F(HitSplatter, DrawsAndFloatsReachTheirWords) {
    const std::pair<vaddr, float> floats[] = {
        {hs::spray_speed_range, 3.0f},     {hs::spray_speed, 0.5f},   {hs::spray_scale_rate, 1.75f},
        {hs::spray_kept, 0.875f},          {hs::chunk_parameter_range, 6.0f}, {hs::chunk_parameter, 2.5f},
    };
    for (auto [at, value] : floats) write_f32(at, value);
    rays = {{1, 3, 10}};  // the first ray marks, the others miss
    // The velocities share one slot of the routine's frame: read at the call.
    std::vector<Point> sprayed, thrown;
    neighbours.fake(game::fn::effect_burst_random, [&](uint8_t*, recomp_context*) {
        sprayed.push_back(point_at(neighbours.last(game::fn::effect_burst_random).address("velocity")));
    });
    neighbours.fake(game::fn::debris_chunk_spawn, [&](uint8_t*, recomp_context*) {
        thrown.push_back(point_at(neighbours.last(game::fn::debris_chunk_spawn).address("velocity")));
    });
    // Origin; the first spray burst (speed 0.25, radius 0.5, size 0.75,
    // gravity draw 0.5), three of 0; the first chunk (radius 0.5, parameter
    // 0.375), three of 0; the first mark (radius 0, size 0.625).
    draws().script_unit({0.5f, 0.25f, 0.5f, 0.75f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0.5f, 0.375f, 0, 0, 0, 0, 0, 0, 0, 0.625f, 0, 0});
    draws().script_u32({3, 9, 0, 0, 40, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 17, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 200, 150, 0, 0});
    splatter(from, from, direction);
    EXPECT_EQ(draws().unused(), 0u);

    const auto spray = neighbours.calls_to(game::fn::effect_burst_random).at(0);
    EXPECT_EQ(sprayed.at(0), (Point{25 * 1.25f, 0, 100 * 1.25f}))
        << "speed 0.5 + 0.25 x 3.0 on a hundred along the direction and 25 across";
    EXPECT_EQ((std::vector<float>{spray.f32("size"), spray.f32("scalar_d"), spray.f32("drag")}),
              (std::vector<float>{180.0f, 1.75f, 0.875f}));
    EXPECT_EQ((std::vector<uint32_t>{spray.u32("lifetime"), spray.u32("alpha")}),
              (std::vector<uint32_t>{30 + 40 % 31, 100 + 300 % 156}));

    const auto chunk = neighbours.calls_to(game::fn::debris_chunk_spawn).at(0);
    EXPECT_EQ(thrown.at(0), (Point{7, 0, 0})) << "radius 6 + 0.5 x 2 across";
    EXPECT_EQ(game::float_bits(chunk.f32("scalar_b")), game::float_bits(0.0f));
    EXPECT_EQ(chunk.f32("scale"), 2.5f + 0.375f * 6.0f);
    EXPECT_EQ((std::vector<uint32_t>{chunk.u32("lifetime"), chunk.u32("shade"), chunk.u32("history"),
                                     chunk.u32("second_motion"), chunk.u32("header_1e"), chunk.u32("creation_word")}),
              (std::vector<uint32_t>{8 + 17 % 6, 255, 4 + 7 % 3, 0, 15, 0}));
    EXPECT_EQ((std::vector<float>{chunk.f32("landing_a"), chunk.f32("landing_b")}), (std::vector<float>{1.0f, 1.0f}));

    const auto marks = neighbours.calls_to(game::fn::splat_on_surface);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].f32("size"), 25.0f + 16.0f * 0.625f);
    EXPECT_EQ((std::vector<uint32_t>{marks[0].u32("alpha"), marks[0].u32("lifetime")}),
              (std::vector<uint32_t>{100 + 200 % 156, 100 + 150 % 101}));
}

// A spray burst's velocity and a mark's ray add the direction's hundred, the
// side term and the up term one after the other, on a frame whose vectors
// and polar pair make the groupings come out apart.
TEST_F(HitSplatter, SprayAndRaysAddTheirTermsInTurn) {
    const Point d{0.37f, -0.21f, 0.9f}, side{0.83f, 0.11f, -0.35f}, up{-0.29f, 0.93f, 0.17f};
    write_point(direction, d);
    neighbours.fake(game::fn::vec3_perpendicular_basis, [&](uint8_t*, recomp_context* c) {
        const auto call = neighbours.calls_to(game::fn::vec3_perpendicular_basis).back();
        write_point(call.address("u"), side);
        write_point(call.address("w"), up);
        c->r2 = 1;
    });
    std::vector<Point> sprayed;
    neighbours.fake(game::fn::effect_burst_random, [&](uint8_t*, recomp_context*) {
        sprayed.push_back(point_at(neighbours.last(game::fn::effect_burst_random).address("velocity")));
    });
    // Each ray beside the polar pair it was built from (a miss each time).
    std::vector<std::pair<Point, Point>> rays_cast;
    neighbours.fake(game::fn::col_segment_test, [&](uint8_t*, recomp_context* c) {
        const auto ray = neighbours.last(game::fn::col_segment_test);
        const auto pair = neighbours.calls_to(game::fn::polar_to_xz).back();
        rays_cast.push_back({{ray.f32("dx"), ray.f32("dy"), ray.f32("dz")}, {pair.f32("radius"), float(pair.u32("angle")), 0}});
        c->r2 = 0;
    });
    // The origin effect; the first spray burst's speed 1.3, angle 77 and
    // radius 26.5, then three more bursts and four chunks of 0 draws; three
    // rays at angles 13, 200 and 41 and radii 140 x 0.61, 0.23 and 0.87.
    draws().script_unit({0.5f, 0.3f, 0.53f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0.61f, 0.23f, 0.87f});
    draws().script_u32({0, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        13, 200, 41});
    splatter(from, from, direction);
    EXPECT_EQ(draws().unused(), 0u);
    ASSERT_FALSE(sprayed.empty());
    const auto in_turn = [](const Point& a, const Point& b, const Point& c) {
        return Point{a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z};
    };
    const auto scaled = [](const Point& a, float k) { return Point{a.x * k, a.y * k, a.z * k}; };
    const Point ahead = scaled(d, 100.0f), across = scaled(side, 0.53f * 50.0f), above = scaled(up, 77.0f);
    const Point last_two{across.x + above.x, across.y + above.y, across.z + above.z};
    ASSERT_NE(in_turn(ahead, across, above), in_turn(ahead, last_two, Point{0, 0, 0}));
    EXPECT_EQ(sprayed[0], scaled(in_turn(ahead, across, above), 1.0f + 0.3f));
    ASSERT_EQ(rays_cast.size(), 3u);
    for (const auto& [ray, pair] : rays_cast) {
        const Point a = scaled(side, pair.x), b = scaled(up, pair.y);
        ASSERT_NE(in_turn(ahead, a, b), in_turn(ahead, Point{a.x + b.x, a.y + b.y, a.z + b.z}, Point{0, 0, 0})) << pair.y;
        EXPECT_EQ(ray, in_turn(ahead, a, b)) << pair.y;
    }
}

TEST_F(HitSplatter, RoomFlagClearDrawsNothingForMarks) {
    write_u8(game::particle_globals::multiplayer_flag, 0);
    draws().script_u32({0, 0, 0});
    splatter(from, to, 0);
    EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 0u);
    EXPECT_EQ(draws().order().size(), std::string("RUU" "U").size() + 4 * 7 + 1 + 4 * 5);
    // The direction from the points is normalised: the spray leaves along +z.
    const auto spray = neighbours.calls_to(game::fn::effect_burst_random).at(0);
    EXPECT_EQ(point_at(spray.address("position")), (Point{1, 2, 13}));
}

TEST_F(HitSplatter, FrameDecidesWhatComes) {
    const vaddr zero = 0x80640030;
    write_point(zero, {0, 0, 0});
    struct Case {
        const char* name;
        vaddr a, b, d;
        size_t effects, chunks;
    } cases[] = {
        {"no points", 0, 0, direction, 0, 0},
        {"one point, no direction", from, 0, 0, 0, 0},
        {"one point and a direction", 0, to, direction, 1, 4},
        {"a zero direction", from, to, zero, 1, 0},
    };
    write_u8(game::particle_globals::multiplayer_flag, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        draws().script_u32({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        splatter(c.a, c.b, c.d);
        EXPECT_EQ(neighbours.count(game::fn::effect_template_random_b), c.effects);
        EXPECT_EQ(neighbours.count(game::fn::effect_burst_random), 4 * c.effects);
        EXPECT_EQ(neighbours.count(game::fn::debris_chunk_spawn), c.chunks);
    }
}

} // namespace
