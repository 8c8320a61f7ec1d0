// Pieces that bounce and mark the floor, and the bursts ribbons throw out of
// the segment they sweep.
#include <gtest/gtest.h>

#include <optional>

#include "game/debris_effects/drops.h"
#include "game/debris_effects/landing.h"
#include "game/effects/emitters.h"
#include "game/effects/piece_landing.h"
#include "game/frame.h"
#include "particle_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
using game::Vec3;
namespace pt = game::particle_template;
namespace pf = game::particle_flags;
namespace pl = game::piece_landing_data;

// Sets up one particle with round numbers and fakes the surface mark and drop effect, so a landing
// can be judged by the particle's fields and the recorded calls.
class PieceLanding : public test::ParticleFixture {
protected:
    static constexpr vaddr triangle = particle + 0x114;

    void SetUp() override {
        ParticleFixture::SetUp();
        // The random script is attached to the neighbours, so it is created once the base fixture
        // has been set up; the optional allows that delay.
        random.emplace(neighbours);
        neighbours.fake(game::fn::splat_on_surface);
        // The fixed return value lets the ribbon test see that the created effect is handed back.
        neighbours.fake(game::fn::drop_effect_create, 0x80650000);
        // The two mark routines get different base and range pairs, so using the other routine's
        // pair gives a wrong size.
        for (auto [at_, v] : {std::pair{pl::mark_size_base, 1.0f}, std::pair{pl::mark_size_range, 2.0f},
                              std::pair{pl::mark_size_base_b, 3.0f}, std::pair{pl::mark_size_range_b, 4.0f},
                              std::pair{pl::burst_speed_scale, 0.5f}, std::pair{pl::burst_gravity_scale, 0.25f}}) {
            write_f32(at_, v);
        }
        set(pt::radius, 5.0f);
        set(pt::rebound, 0.5f);
        set(pt::width, 10.0f);
        set(pt::height, 30.0f);
        set(pt::gravity, -2.0f);
        set(pt::flags, 0xFFu);
        // Height 100 is well away from the floor at 50, so a landing that failed to move the piece
        // would be noticed.
        set_vec(pt::position, {7, 100, 9});
        set_vec(pt::spin, {4, 8, 12});
        write_u8(particle + 0x0C, 33);  // tag
        write_u8(particle + 0x01, 1);   // group
    }

    // Runs a landing routine with a floor height and triangle, and requires it to return 1 every
    // time.
    void land(recomp_func_t* routine, float floor = 50.0f) {
        EXPECT_EQ(call(routine, particle, 0u, 0u, 0u, game::float_bits(floor), triangle), 1);
    }

    std::optional<test::RandomDraws> random;
};

// Rebound is 0.5, so a fall at -10 returns at 5, while one at -6 would return at 3 and settles
// instead. Scale y picks the mark separately: 0 gives kind 0, 1 gives kind 1, and 2 gives none,
// whether or not the piece settles.
TEST_F(PieceLanding, BouncesSettlesAndSelectsTheMark) {
    struct Case {
        float vy, scale_y;
        float vy_after;
        bool settled;
        int mark_kind;  // -1 none
    } cases[] = {
        {-10, 0.0f, 5, false, 0},
        {-6, 1.0f, 0, true, 1},
        {-10, 2.0f, 5, false, -1},
        {-6, 2.0f, 0, true, -1},
    };
    // A landing changes flags, gravity, velocity, spin and position, so the fields a case depends
    // on are written afresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vy " << c.vy << " scale y " << c.scale_y);
        neighbours.clear_calls();
        set(pt::flags, 0xFFu);
        set(pt::gravity, -2.0f);
        set_vec(pt::velocity, {2, c.vy, -4});
        set_vec(pt::spin, {4, 8, 12});
        set_vec(pt::scale, {1, c.scale_y, 1});
        land(game::piece_floor_bounce);
        // The piece is put one radius above the floor, 50 + 5, so that it rests on the surface and
        // not in it.
        EXPECT_EQ(vec(pt::position).y, 55.0f);
        const Vec3 v = vec(pt::velocity);
        EXPECT_EQ(v.y, c.vy_after);
        if (c.settled) {
            EXPECT_EQ(v.x, 0.0f);
            EXPECT_EQ(vec(pt::spin).z, 0.0f);
            EXPECT_EQ(get(pt::gravity), 0.0f);
            // The mask clears bits 0x01, 0x08, 0x20 and 0x40, turning 0xFF into 0x96; the other
            // bits must survive.
            EXPECT_EQ(get(pt::flags), 0xFFu & 0xFFFFFF96u);
        } else {
            // Sideways motion and spin lose half as well: 2 becomes 1, -4 becomes -2, and spin y
            // goes from 8 to 4.
            EXPECT_EQ(v.x, 1.0f);
            EXPECT_EQ(v.z, -2.0f);
            EXPECT_EQ(vec(pt::spin).y, 4.0f);
            EXPECT_EQ(get(pt::flags), 0xFFu);
        }
        const auto marks = neighbours.calls_to(game::fn::splat_on_surface);
        ASSERT_EQ(marks.size(), c.mark_kind < 0 ? 0u : 1u);
        if (c.mark_kind >= 0) {
            EXPECT_EQ(marks[0].u32("kind"), static_cast<uint32_t>(c.mark_kind));
        }
    }
}

// The mark: size from the routine's pair of floats, alpha and life from
// the two words, at (x, floor, z) on the piece's own triangle, in its tag
// and group; only the first routine clears scale x.
TEST_F(PieceLanding, MarkArguments) {
    // The size is a random factor times the mean of width and height, 20: the first routine gives
    // 2 x 20 = 40 and the second 5 x 20 = 100. Their lifetimes differ by the modulus: 80 + 48 =
    // 128 against 80 + 106 = 186.
    struct Case {
        recomp_func_t* routine;
        float size;
        uint32_t lifetime;
        float scale_x_after;
    } cases[] = {
        {game::piece_floor_bounce, (1.0f + 0.5f * 2.0f) * 40.0f * 0.5f, 80 + 250 % 101, 0.0f},
        {game::piece_floor_bounce_b, (3.0f + 0.5f * 4.0f) * 40.0f * 0.5f, 80 + 250 % 144, 1.0f},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        random->clear();
        set_vec(pt::velocity, {0, -10, 0});
        // Scale y 0 ensures that a mark is made, and scale x starts at 1 so that clearing it is
        // visible.
        set_vec(pt::scale, {1, 0, 1});
        random->script_unit({0.5f});
        random->script_u32({205, 250});
        land(c.routine, 50.0f);
        // One unit draw for the size comes first, then the words for alpha and lifetime; 205 gives
        // alpha 100 + 3 = 103.
        EXPECT_EQ(random->order(), "RUU");
        const auto mark = neighbours.calls_to(game::fn::splat_on_surface).at(0);
        EXPECT_EQ(mark.f32("size"), c.size);
        EXPECT_EQ(mark.u32("alpha"), 100u + 205 % 101);
        EXPECT_EQ(mark.address("triangle"), triangle);
        EXPECT_EQ(mark.u32("lifetime"), c.lifetime);
        EXPECT_EQ((std::vector<uint32_t>{mark.u32("render"), mark.u32("lit"), mark.u32("drip"), mark.u32("tag"),
                                         mark.u32("group")}), (std::vector<uint32_t>{1, 1, 0, 33, 1}));
        // The point was on the console stack during the call.
        EXPECT_EQ(read_f32(mark.address("position")), 7.0f);
        // The mark lies at floor height, not at 55 where the piece's centre ends up.
        EXPECT_EQ(read_f32(mark.address("position") + 4), 50.0f);
        EXPECT_EQ(read_f32(mark.address("position") + 8), 9.0f);
        EXPECT_EQ(vec(pt::scale).x, c.scale_x_after);
    }
}

// Reuses the landing fixture for its random script, burst scales and faked drop effect; the ribbon
// is a separate object.
class SegmentBursts : public PieceLanding {
protected:
    // Four vectors of 12 bytes each, back to back, at offsets 0, 12, 24 and 36.
    static constexpr vaddr ends = 0x80640000;  // a, b, velocity a, velocity b
    // Receives three vectors, then acceleration at 36, lifetime as a halfword at 40, alpha as a
    // byte at 44 and size at 48. The checks must read with those widths.
    static constexpr vaddr outputs = 0x80640100;
    static constexpr vaddr ribbon = 0x80641000;

    void put(vaddr at, Vec3 v) { game::write_vec3(rdram, at, v); }
    void settings(float time) {
        call(game::swept_burst_settings, ends, ends + 12, ends + 24, ends + 36, game::float_bits(time), ribbon,
             outputs, outputs + 12, outputs + 24, outputs + 36, outputs + 40, outputs + 44, outputs + 48);
    }
    Vec3 out(uint32_t i) { return game::read_vec3(rdram, outputs + 12 * i); }
};

// The draw contributes 25 to the base of 580, and half of 605 leaves 302.5 stored in the ribbon.
// The later steps use this value as their speed factor.
TEST_F(SegmentBursts, InitSetsTheSpeedFactor) {
    random->script_unit({0.5f});
    EXPECT_EQ(call(game::segment_burst_init, ribbon), 1);
    EXPECT_EQ(game::load(rdram, ribbon, game::ribbon_emitter::value), (25.0f + 580.0f) * 0.5f);
}

// Burst velocity comes from the ends after they have moved. In the second case a.x is 0.5 + 1 x 2
// = 2.5 and b.x is 10 + 4 x 2 = 18, so velocity x is 15.5 x 3 = 46.5.
TEST_F(SegmentBursts, SettingsMoveTheEndsOnByTheTime) {
    put(ends, {0.5f, -1, 2});
    put(ends + 12, {10, 3, -4});
    put(ends + 24, {1, 2, 3});
    game::store(rdram, ribbon, game::ribbon_emitter::value, 3.0f);
    struct Case {
        const char* name;
        Vec3 velocity_b;
        float time;
        Vec3 a, b, velocity;
    } cases[] = {
        {"time 0: the ends themselves", {4, -2, 7}, 0, {0.5f, -1, 2}, {10, 3, -4}, {28.5f, 12, -18}},
        {"each end by its own velocity", {4, -2, 7}, 2, {2.5f, 3, 8}, {18, -1, 10}, {46.5f, -12, 6}},
        // Equal velocities keep the segment whatever the time.
        {"equal velocities", {1, 2, 3}, 2, {2.5f, 3, 8}, {12, 7, 2}, {28.5f, 12, -18}},
    };
    const auto xyz = [](Vec3 v) { return std::vector<float>{v.x, v.y, v.z}; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(ends + 36, c.velocity_b);
        random->clear();
        // The first draw sets the acceleration, (108.5 - 456) x 0.25 = -86.875, and the last one
        // the size, 75 at a draw of 1. The words between them give lifetime 39 and alpha 144.
        random->script_unit({0.5f, 1.0f});
        random->script_u32({40, 200});
        settings(c.time);
        EXPECT_EQ(random->order(), "RUUR");
        EXPECT_EQ(xyz(out(0)), xyz(c.a));
        EXPECT_EQ(xyz(out(1)), xyz(c.b));
        EXPECT_EQ(xyz(out(2)), xyz(c.velocity)) << "(b - a) x the speed factor 3";
        EXPECT_EQ(read_f32(outputs + 36), (108.5f - 456.0f) * 0.25f);
        EXPECT_EQ(game::read_s16(rdram, outputs + 40), 30 + 40 % 31);
        EXPECT_EQ(read_u8(outputs + 44), 100 + 200 % 156);
        EXPECT_EQ(read_f32(outputs + 48), 75.0f);
    }
}

// Zero draws pick the low end of each range: lifetime 30, alpha 100, size 40. With time 0 and
// factor 1, the burst starts at end a and its velocity is simply b - a, which is 2 along z.
TEST_F(SegmentBursts, StepThrowsOneBurstInTheRibbonsTagAndGroup) {
    put(ends, {1, 2, 3});
    put(ends + 12, {1, 2, 5});
    put(ends + 24, {0, 0, 0});
    put(ends + 36, {0, 0, 0});
    game::store(rdram, ribbon, game::ribbon_emitter::value, 1.0f);
    // Tag 255 must arrive as 255, which shows the byte is read unsigned; group 0 differs from the
    // 1 used for the landing piece.
    write_u8(ribbon + 0x0C, 255);
    write_u8(ribbon + 0x01, 0);
    random->script_unit({0.0f, 0.0f});
    random->script_u32({0, 0});
    const gpr made = call(game::segment_burst_step, ends, ends + 12, ends + 24, ends + 36, game::float_bits(0.0f), ribbon);
    // The step returns what the drop effect's creation returned, compared on the low 32 bits of
    // the register.
    EXPECT_EQ(U32(made), 0x80650000u);
    const auto burst = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    EXPECT_EQ(game::read_vec3(rdram, burst.address("position")).z, 3.0f);
    EXPECT_EQ(game::read_vec3(rdram, burst.address("velocity")).z, 2.0f);
    EXPECT_EQ(burst.u32("kind"), 0u);
    EXPECT_EQ(burst.f32("acceleration"), -456.0f * 0.25f);
    const std::vector<uint32_t> rest{burst.u32("lifetime"), burst.u32("alpha"), game::float_bits(burst.f32("size")),
                                     burst.u32("callback"), game::float_bits(burst.f32("splat_scale")),
                                      game::float_bits(burst.f32("splash_scale")), burst.u32("lit"), burst.address("contact"),
                                      burst.u32("wobble"), burst.u32("bounce"), burst.u32("tag"), burst.u32("group")};
    EXPECT_EQ(rest, (std::vector<uint32_t>{30, 100, game::float_bits(40.0f), 0, game::float_bits(1.0f),
                                           game::float_bits(1.0f), 1, 0, 1, 0, 255, 0}));
}

} // namespace
