// Bursts over recording creators and the game's real maths: cones from
// surfaces and their preparation, the draws and arguments of every burst,
// counts over many seeds of the real generator, the degenerate inputs that
// make nothing, and ranges and sprite lists that would divide by zero.
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/angles.h"
#include "game/debris_effects/debris.h"
#include "game/effects/break_pieces.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/debris_effects/drops.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/type_effects/ranged_sprays.h"

namespace bursts_test {

using game::bits_float;
using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace er = game::effect_ranges;
namespace dr = game::debris_ranges;
namespace pr = game::particle_ranges;
namespace ptl = game::particle_template;
namespace sr = game::spray_burst_ranges;

// Checks what the bursts draw and hand to the effect, debris, particle and spray creators, which
// are replaced by recorders while the vector and angle maths run for real. A test fills the range
// record, scripts the random draws where exact values matter, calls the burst and reads the
// recorded arguments. The draw order is checked as a string, U for a draw fed by script_u32 and R
// for one fed by script_unit, since a draw moved or added would shift the values after it. The
// tests share fixed addresses, so the range helpers clear the record before setting fields.
class BurstTest : public test::GameFixture {
protected:
    static constexpr vaddr record = 0x80600000, angles = 0x80600200, cone = 0x80600300, source = 0x80600400;
    // Nothing is written to floor: the tests only pass its address and look for it again among the
    // creators' arguments.
    static constexpr vaddr ids = 0x80600500, scales = 0x80600540, floor = 0x80600600;
    static constexpr vaddr seen_particles = 0x80610000;  // each template as the creator saw it

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        neighbours.fake_all(game::fn::drop_effect_create, game::fn::debris_chunk_spawn, game::fn::ranged_spray_vector,
                            game::fn::ranged_spray_angles);
        // The recorded call holds the template's address, so its bytes are copied out while the
        // call runs. Template n lands at seen_particles + n * size, and the same counter tells how
        // many particles were made.
        neighbours.fake(game::fn::particle_spawn_simple, [this](uint8_t*, recomp_context* c) {
            const vaddr to = seen_particles + ptl::size * static_cast<uint32_t>(particles++);
            for (uint32_t i = 0; i < ptl::size; i++)
                write_u8(to + i, read_u8(neighbours.last(game::fn::particle_spawn_simple).address("source") + i));
        });
        // The four landing values differ, so a burst that reads the wrong one shows: 0.5 for cone
        // effects, 0.75 for directed effects, 1.25 for cone debris and 1.5 for directed debris.
        write_f32(game::burst_data::cone_effect_landing, 0.5f);
        write_f32(game::burst_data::directed_effect_landing, 0.75f);
        write_f32(game::burst_data::cone_debris_landing, 1.25f);
        write_f32(game::burst_data::debris_landing, 1.5f);
    }

    // Four signed halfwords: yaw minimum and range, then the same for pitch. A draw is taken
    // modulo range + 1, so a range of 20 gives 21 values, the maximum included.
    void angle_ranges(int16_t yaw_min, int16_t yaw_range, int16_t pitch_min, int16_t pitch_range) {
        write_u16(angles + 0, static_cast<uint16_t>(yaw_min));
        write_u16(angles + 2, static_cast<uint16_t>(yaw_range));
        write_u16(angles + 4, static_cast<uint16_t>(pitch_min));
        write_u16(angles + 6, static_cast<uint16_t>(pitch_range));
    }
    // A surface facing +y (reference up), or one with two equal corners.
    void surface(bool degenerate, float spread = 0.0f) {
        // The first two corners are (0, 0, 0) and (100, 0, 0). The third is (0, 0, 100), or (100,
        // 0, 0) again in the degenerate case, which leaves the triangle without area and so
        // without a normal.
        const int16_t corners[9] = {
            0, 0, 0, 100, 0, 0, degenerate ? int16_t{100} : int16_t{0}, 0, degenerate ? int16_t{0} : int16_t{100}};
        game::write_vec3(rdram, source, {0.0f, 1.0f, 0.0f});
        // The reference vector takes the first 12 bytes, the nine halfwords run from +0x0C to
        // +0x1D, and the spread follows at the next word, +0x20.
        for (uint32_t i = 0; i < 9; i++) write_u16(source + 0x0C + 2 * i, static_cast<uint16_t>(corners[i]));
        write_f32(source + 0x20, spread);
    }
    void effect_ranges(int16_t count_min, int16_t count_range) {
        // Clearing first makes each range that a test does not set come out as minimum 0 plus
        // range 0, so leftovers of an earlier burst cannot reach the arguments.
        for (uint32_t i = 0; i < er::size; i += 4) write_u32(record + i, 0);
        game::write_vec3(rdram, record, {10.0f, 20.0f, 30.0f});
        game::store(rdram, record, er::count_min, count_min);
        game::store(rdram, record, er::count_range, count_range);
    }
    void debris(int16_t count_min, int16_t count_range) {
        for (uint32_t i = 0; i < dr::size; i += 4) write_u32(record + i, 0);
        game::store(rdram, record, dr::count_min, count_min);
        game::store(rdram, record, dr::count_range, count_range);
    }
    void particle_ranges(uint32_t count_min, uint32_t count_range) {
        for (uint32_t i = 0; i < pr::size; i += 4) write_u32(record + i, 0);
        game::store(rdram, record, pr::count, count_min);
        game::store(rdram, record, pr::count_range, count_range);
    }
    // n is the number of entries in the sprite and scale lists, not the number of particles, which
    // comes from the record. The tag 0x1FE reaches the creator as its low byte, 0xFE.
    void particle_burst(uint32_t n, float start = 0.0f, uint32_t flag_switch = 0) {
        call(game::particle_burst_from_ranges, record, ids, scales, n, float_bits(start), flag_switch, 0x1FEu, 9u);
    }
    static Vec3 vec(const uint32_t* w) { return {bits_float(w[0]), bits_float(w[1]), bits_float(w[2])}; }
    Vec3 at_address(vaddr a) { return game::read_vec3(rdram, a); }
    static std::vector<float> xyz(const Vec3& v) { return {v.x, v.y, v.z}; }
    // dir_from_angles(yaw, pitch, length) by the game's own routine.
    std::vector<float> direction(int32_t yaw, int32_t pitch, float length) {
        call(game::dir_from_angles, static_cast<uint32_t>(yaw), static_cast<uint32_t>(pitch), float_bits(length), directions);
        return xyz(at_address(directions));
    }
    static constexpr vaddr directions = 0x80600700;
    // polar_to_xz(angle, radius) by the game's own routine, x and z apart.
    std::pair<float, float> polar(uint32_t angle, float radius) {
        call(game::polar_to_xz, angle, float_bits(radius), directions + 0x40, directions + 0x44);
        const float x = read_f32(directions + 0x40), z = read_f32(directions + 0x44);
        // The two magnitudes must differ by more than 1; if they were close, a swap of x and z
        // could pass within the callers' tolerance of 1e-3.
        EXPECT_GT(std::abs(std::abs(x) - std::abs(z)), 1.0f);
        return {x, z};
    }

    int particles = 0;
    std::optional<test::RandomDraws> draws;
};

TEST_F(BurstTest, DegenerateSurfacesAndConesMakeNothingAndDrawNothing) {
    surface(true);
    effect_ranges(5, 0);
    call(game::effect_burst_from_surface, source, record, 0u, 1u, 2u);
    debris(5, 0);
    call(game::debris_cone_burst, source, record, 0u, 1u, 2u);
    // An empty order means that both bursts return before the count is drawn, so a degenerate
    // surface also leaves the random sequence where it was.
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(neighbours.count(game::fn::drop_effect_create), 0u);
    EXPECT_EQ(neighbours.count(game::fn::debris_chunk_spawn), 0u);

    // A cone whose axis is zero and not yet prepared.
    for (uint32_t i = 0; i < 44; i += 4) write_u32(cone + i, 0);
    // With a zero axis there is no direction to scale, so preparation answers 0, and the burst on
    // the same cone must give up before its count draw.
    EXPECT_EQ(call(game::cone_prepare, cone), 0u);
    call(game::debris_chunk_burst_b, cone, record, 0u, 1u, 2u);
    EXPECT_EQ(draws->order(), "");
}

TEST_F(BurstTest, ConesFromSurfacesFaceTheReferenceAndPrepareOnce) {
    surface(false, 3.0f);
    call(game::cone_from_surface, source, cone);
    // The flag byte is 0x02 for a cone just taken from a surface and 0x07 once cone_prepare has
    // run.
    EXPECT_EQ(read_u8(cone), 0x02);
    EXPECT_EQ(read_f32(cone + 0x28), 3.0f);
    EXPECT_GT(read_f32(cone + 0x08), 0.0f) << "the normal turned to the reference";
    // u is the in-plane vector A x N, v the edge A = P0 - P1.
    EXPECT_EQ(at_address(cone + 0x10).x, 0.0f);
    // A is (-100, 0, 0) and N points to +y, so A x N points to -z, while v keeps A's own
    // direction, -x.
    EXPECT_LT(at_address(cone + 0x10).z, 0.0f);
    EXPECT_LT(at_address(cone + 0x1C).x, 0.0f);
    EXPECT_EQ(at_address(cone + 0x1C).z, 0.0f);
    ASSERT_EQ(call(game::cone_prepare, cone), 1u);
    EXPECT_EQ(read_u8(cone), 0x07);
    // Preparation brings the axis to a length of 1000 and u to a length of 1, so a burst's speed
    // of 0.5 later means a velocity of 500.
    EXPECT_FLOAT_EQ(at_address(cone + 4).y, 1000.0f);
    EXPECT_FLOAT_EQ(at_address(cone + 0x10).x * at_address(cone + 0x10).x +
                        at_address(cone + 0x10).y * at_address(cone + 0x10).y +
                        at_address(cone + 0x10).z * at_address(cone + 0x10).z,
                    1.0f);
    // The 11 words of the cone are kept and compared after a second call, which must answer 1 and
    // change nothing; otherwise a cone passed to two bursts could give them different directions.
    std::vector<uint32_t> prepared;
    for (uint32_t i = 0; i < 44; i += 4) prepared.push_back(read_u32(cone + i));
    EXPECT_EQ(call(game::cone_prepare, cone), 1u);
    for (uint32_t i = 0; i < 44; i += 4) EXPECT_EQ(read_u32(cone + i), prepared[i / 4]);

    // The reference on the other side turns the normal down.
    game::write_vec3(rdram, source, {0.0f, -1.0f, 0.0f});
    // The cone still holds its prepared state from above, so this also needs cone_from_surface to
    // replace the old axis, not keep it.
    call(game::cone_from_surface, source, cone);
    EXPECT_LT(read_f32(cone + 0x08), 0.0f);

    // A bare axis along z takes the perpendicular basis's u (1, 0, 0) and w (0, 1, 0).
    for (uint32_t i = 0; i < 44; i += 4) write_u32(cone + i, 0);
    game::write_vec3(rdram, cone + 4, {0.0f, 0.0f, 2.0f});
    ASSERT_EQ(call(game::cone_prepare, cone), 1u);
    EXPECT_EQ(read_u8(cone), 0x07);
    EXPECT_EQ(at_address(cone + 0x10).x, 1.0f);
    EXPECT_EQ(at_address(cone + 0x1C).y, 1.0f);
}

TEST_F(BurstTest, ConeEffectsWithoutSpreadFlyAlongTheAxis) {
    surface(false, 0.0f);
    effect_ranges(2, 0);
    game::store(rdram, record, er::speed_min, 0.5f);
    // The burst builds and prepares its cone from the surface itself. The tag 0x1FF arrives as its
    // low byte, 0xFF.
    call(game::effect_burst_from_surface, source, record, floor, 0x1FFu, 4u);
    const auto made = neighbours.calls_to(game::fn::drop_effect_create);
    ASSERT_EQ(made.size(), 2u);
    for (const auto& m : made) {
        const Vec3 v = at_address(m.address("velocity"));
        // Speed 0.5 times the axis of 1000. A sideways part could only come from the cone's
        // radius, which is still drawn but is 0 when the spread is 0.
        EXPECT_FLOAT_EQ(v.y, 500.0f);
        EXPECT_NEAR(v.x, 0.0f, 1e-3f);
        EXPECT_EQ(m.f32("splat_scale"), 0.5f);
        EXPECT_EQ(m.address("contact"), floor);
        EXPECT_EQ(m.u32("tag"), 0xFFu);
        EXPECT_EQ(m.u32("group"), 4u);
    }
    // U for the count; per piece R speed, U R the cone, then R U U R R R.
    EXPECT_EQ(draws->order(),
              "U"
              "RURRUURRR"
              "RURRUURRR");
}

// A prepared cone whose vectors share no axis, a spread and an angle at which
// polar_to_xz gives x and z apart: (u x + v z + axis) x scale, so a swap of
// u and v, of x and z, or a lost term shows.
TEST_F(BurstTest, ConeDirectionsLeaveTheAxisByBothBasisVectors) {
    // Flag 0x07 marks the cone as prepared, so its axis, about 990 long, is used as written and
    // not brought to 1000.
    game::store(rdram, cone, game::spray_cone::flags, uint8_t{0x07});
    game::write_vec3(rdram, cone + game::spray_cone::axis, {300.0f, 800.0f, -500.0f});
    game::write_vec3(rdram, cone + game::spray_cone::u, {0.6f, -0.2f, -0.8f});
    game::write_vec3(rdram, cone + game::spray_cone::v, {0.48f, 0.6f, 0.36f});
    game::store(rdram, cone, game::spray_cone::spread, 8.0f);
    draws->script_u32({0x114});  // the angle is its low byte, 20
    // The radius is the unit draw times the spread, 0.75 x 8 = 6, which is the radius given to
    // polar_to_xz below.
    draws->script_unit({0.75f});
    const vaddr out = directions + 0x20;
    call(game::cone_random_direction, cone, float_bits(2.5f), out);
    game::StackFrame f(rdram, &ctx, 8);
    call(game::polar_to_xz, 20u, float_bits(6.0f), f.at(0), f.at(4));
    const float x = read_f32(f.at(0)), z = read_f32(f.at(4));
    ASSERT_GT(std::abs(std::abs(x) - std::abs(z)), 1.0f);
    const Vec3 u{0.6f, -0.2f, -0.8f}, v{0.48f, 0.6f, 0.36f}, axis{300.0f, 800.0f, -500.0f};
    // The scale of 2.5 applies to the whole sum, axis included. The comparison has no tolerance,
    // so even the order of the float additions can matter here.
    EXPECT_EQ(xyz(at_address(out)), (std::vector<float>{(u.x * x + v.x * z + axis.x) * 2.5f,
                                                         (u.y * x + v.y * z + axis.y) * 2.5f,
                                                         (u.z * x + v.z * z + axis.z) * 2.5f}));
    EXPECT_EQ(draws->order(), "UR");
}

TEST_F(BurstTest, DirectedEffectsGetTheirSixteenArguments) {
    effect_ranges(1, 0);
    game::store(rdram, record, er::speed_min, 2.0f);
    game::store(rdram, record, er::speed_range, 4.0f);
    game::store(rdram, record, er::lifetime_min, -5);
    game::store(rdram, record, er::lifetime_range, 9);
    game::store(rdram, record, er::scalar_q_min, 1.0f);
    game::store(rdram, record, er::scalar_q_range, 8.0f);
    game::store(rdram, record, er::alpha_min, 200);
    game::store(rdram, record, er::alpha_range, 99);
    game::store(rdram, record, er::size_min, 3.0f);
    game::store(rdram, record, er::size_range, 2.0f);
    game::store(rdram, record, er::material, 6);
    game::store(rdram, record, er::first_flag_chance, 0.5f);
    game::store(rdram, record, er::fixed_byte, 0x44);
    game::store(rdram, record, er::bounce_chance, 1.0f);
    angle_ranges(40, 20, 20, 6);  // yaw 40 + 7 % 21, pitch 20 + 9 % 7: apart, so a swap shows
    // In draw order these are count, yaw, pitch, lifetime and alpha. Lifetime becomes -5 + 10 % 10
    // = -5 and alpha 200 + 150 % 100 = 250.
    draws->script_u32({0, 7, 9, 10, 150});
    // Speed is 0.5 x 4 + 2 = 4, acceleration 0.25 x 8 + 1 = 3 and size 0.5 x 2 + 3 = 4. The last
    // two draws are held against the chances: 0.4 is under 0.5 and 0.99 under 1.0, so both flags
    // come out as 1.
    draws->script_unit({0.5f, 0.25f, 0.5f, 0.4f, 0.99f});
    call(game::effect_burst_directed, angles, record, floor, 3u, 5u);
    ASSERT_EQ(neighbours.count(game::fn::drop_effect_create), 1u);
    const auto m = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    EXPECT_EQ(m.address("position"), record);
    const Vec3 v = at_address(m.address("velocity"));
    // The expected velocity uses yaw 40 + 7 % 21 = 47, pitch 20 + 9 % 7 = 22 and length 4. The
    // lambda returns the vector by value, since its stack frame ends with it.
    const Vec3 want = [&] {
        game::StackFrame f(rdram, &ctx, 16);
        call(game::dir_from_angles, 47u, 22u, float_bits(4.0f), f.at(0));
        return at_address(f.at(0));
    }();
    EXPECT_EQ(xyz(v), xyz(want));
    EXPECT_EQ(m.u32("kind"), 6u);
    EXPECT_EQ(m.f32("acceleration"), 0.25f * 8.0f + 1.0f);
    // The end index is exclusive, so this takes arguments 4 to 15, twelve words. The negative
    // lifetime is compared as the unsigned word with the same bits.
    EXPECT_EQ(
        test::declared_words(m, 4, 16),
        (std::vector<uint32_t>{static_cast<uint32_t>(-5 + 10 % 10), 200 + 150 % 100, float_bits(0.5f * 2.0f + 3.0f), 1,
                               float_bits(0.75f), float_bits(0.75f), 1, floor, 0x44, 1, 3, 5}));
    EXPECT_EQ(draws->order(),
              "U"
              "UUR"
              "RUURRR");
}

TEST_F(BurstTest, ZeroCountsDrawOnceAndMakeNothing) {
    struct Case {
        const char* name;
        std::function<void()> burst;
    };
    const Case cases[] = {{"effects",
                           [&] {
                               effect_ranges(0, 0);
                               call(game::effect_burst_directed, angles, record, 0u, 0u, 0u);
                           }},
                          {"debris",
                           [&] {
                               debris(0, 0);
                               call(game::debris_burst_from_ranges, angles, record, 0u, 0u, 0u);
                           }},
                          {"particles",
                           [&] {
                               particle_ranges(0, 0);
                               // One sprite is needed here: with none the burst would return
                               // before its draw, and the order would be empty instead of U.
                               particle_burst(1);
                           }},
                          {"sprays", [&] {
                               for (uint32_t i = 0; i < 92; i += 4) write_u32(record + i, 0);
                               call(game::burst_spawn_ranged, record, 0u, 0u);
                           }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draws->clear();
        neighbours.clear_calls();
        c.burst();
        // The count is drawn even when its minimum and range are both 0, so a burst that makes
        // nothing still moves the random sequence on by one.
        EXPECT_EQ(draws->order(), "U");
        EXPECT_EQ(neighbours.calls().size(), 1u) << "the draw alone";
    }
}

TEST_F(BurstTest, CountsCoverMinimumToMinimumPlusRange) {
    // Indexed by count, so 13 slots hold 0 to 12. The asserts on each count come before it is used
    // as an index and end the test before a write past the vector.
    std::vector<int> seen_debris(13), seen_particles(13);
    for (uint64_t seed = 1; seed <= 200; seed++) {
        // Each seed plants another generator state and no draw is scripted, so the counts come
        // from the real generator. The particle burst goes on from the state the debris burst
        // leaves.
        write_u64(game::rand_state, seed * 0x9E3779B9ull);
        neighbours.clear_calls();
        debris(8, 4);
        call(game::debris_burst_from_ranges, angles, record, 0u, 0u, 0u);
        const size_t chunks = neighbours.count(game::fn::debris_chunk_spawn);
        ASSERT_GE(chunks, 8u);
        ASSERT_LE(chunks, 12u);
        seen_debris[chunks]++;

        // clear_calls does not touch this counter; without the reset it would keep growing from
        // seed to seed and break the upper limit.
        particles = 0;
        particle_ranges(8, 4);
        particle_burst(1);
        ASSERT_GE(particles, 8);
        ASSERT_LE(particles, 12);
        seen_particles[static_cast<size_t>(particles)]++;
    }
    // Seeing 12 shows that the range is inclusive: a draw taken modulo 4 instead of 5 would never
    // go above 11.
    for (int n = 8; n <= 12; n++) {
        EXPECT_GT(seen_debris[n], 0) << n;
        EXPECT_GT(seen_particles[n], 0) << n;
    }
}

TEST_F(BurstTest, DebrisChunksGetTheirEighteenArguments) {
    debris(1, 0);
    const float floats[] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};  // scale, argument 3, speed: min, range
    // Each minimum is followed by its range from +0x0C on, so speed has minimum 6 and range 7, and
    // its unit draw of 0.5 gives 9.5.
    for (uint32_t i = 0; i < 6; i++) write_f32(record + 0x0C + 4 * i, floats[i]);
    const int16_t halves[] = {1, 0, -3, 5, 10, 20, 100, 55};  // count, argument 7, 4, 5: min, range
    // The first pair is the count, 1 and 0, the same values debris stored, so writing the whole
    // table leaves the burst at one chunk.
    for (uint32_t i = 0; i < 8; i++) write_u16(record + 0x24 + 2 * i, static_cast<uint16_t>(halves[i]));
    game::store(rdram, record, dr::material, 9);
    game::store(rdram, record, dr::second_motion_chance, 0.5f);
    game::store(rdram, record, dr::header_1c, -16);
    game::store(rdram, record, dr::header_1e, 15);
    game::store(rdram, record, dr::record_18, 0xABCDu);
    angle_ranges(0, 255, -64, 93);
    // After count, yaw and pitch come the lifetime, 10 + 1000 % 21 = 23, then 100 + 17 % 56 = 117
    // and -3 + 40 % 6 = 1.
    draws->script_u32({0, 70, 33, 1000, 17, 40});  // yaw 70, pitch -64 + 33
    // In draw order these are speed, scalar_b, scale and the second motion chance. Scalar_b is
    // 0.25 x 5 + 4 = 5.25, scale 0.75 x 3 + 2 = 4.25, and 0.4 lies under the chance of 0.5.
    draws->script_unit({0.5f, 0.25f, 0.75f, 0.4f});
    call(game::debris_burst_from_ranges, angles, record, floor, 0x1AAu, 12u);
    ASSERT_EQ(neighbours.count(game::fn::debris_chunk_spawn), 1u);
    const auto m = neighbours.calls_to(game::fn::debris_chunk_spawn).at(0);
    EXPECT_EQ(m.address("position"), record);
    EXPECT_EQ(m.f32("scalar_b"), 0.25f * 5.0f + 4.0f);
    EXPECT_EQ(m.u32("lifetime"), static_cast<uint32_t>(10 + 1000 % 21));
    EXPECT_EQ(test::declared_words(m, 4, 18),
              (std::vector<uint32_t>{100 + 17 % 56, float_bits(0.75f * 3.0f + 2.0f), static_cast<uint32_t>(-3 + 40 % 6),
                                     1, float_bits(1.5f), float_bits(1.5f), 1, 9, floor, static_cast<uint32_t>(-16), 15,
                                     0xABCD, 0xAA, 12}));
    // The recorded call holds the vector's address, so its three floats are copied out before
    // direction runs another game routine.
    const std::vector<float> v = xyz(at_address(m.address("velocity")));
    EXPECT_EQ(draws->order(),
              "U"
              "UUR"
              "RUURUR");
    EXPECT_EQ(v, direction(70, -31, 6.0f + 0.5f * 7.0f));
}

// Chunks in a cone without spread fly along its axis at their drawn speed
// and land as the cone's debris do.
TEST_F(BurstTest, ConeChunksFlyAlongTheAxisAndLandAsConeDebris) {
    surface(false, 0.0f);
    call(game::cone_from_surface, source, cone);
    debris(2, 0);
    game::store(rdram, record, dr::speed_min, 6.0f);
    // The cone comes straight from cone_from_surface and is not prepared here; the burst has to do
    // that, or the velocity would not be 6 x 1000.
    call(game::debris_chunk_burst_b, cone, record, floor, 0x1AAu, 12u);
    const auto made = neighbours.calls_to(game::fn::debris_chunk_spawn);
    ASSERT_EQ(made.size(), 2u);
    for (const auto& m : made) {
        const Vec3 v = at_address(m.address("velocity"));
        EXPECT_NEAR(v.x, 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(v.y, 6000.0f) << "the prepared axis is 1000 long";
        EXPECT_NEAR(v.z, 0.0f, 1e-3f);
        // Cone chunks take the cone value for both landing arguments, not the 1.5 that
        // debris_burst_from_ranges passes.
        EXPECT_EQ((std::vector<float>{m.f32("landing_a"), m.f32("landing_b")}), (std::vector<float>{1.25f, 1.25f}));
        EXPECT_EQ(m.words({"contact", "tag", "group"}), (std::vector<uint32_t>{floor, 0xAA, 12}));
    }
    // The count; per chunk the speed, the cone's angle and radius, then the
    // six draws of the chunk's values.
    EXPECT_EQ(draws->order(),
              "U"
              "RURRUURUR"
              "RURRUURUR");
}

TEST_F(BurstTest, ParticleTemplatesFromTheDraws) {
    particle_ranges(2, 0);
    game::write_vec3(rdram, record + pr::position, {100.0f, 200.0f, 300.0f});
    game::store(rdram, record, pr::yaw, 40);  // yaw and pitch apart, so a swap shows
    game::store(rdram, record, pr::pitch, 20);
    game::store(rdram, record, pr::speed, 10.0f);
    game::store(rdram, record, pr::gravity, -3.0f);
    game::store(rdram, record, pr::life, 30);
    game::store(rdram, record, pr::life_range, 10);
    game::store(rdram, record, pr::size_base, 4.0f);
    game::store(rdram, record, pr::size_range, 2.0f);
    game::store(rdram, record, pr::spin, 10.0f);
    const uint32_t sprite_ids[] = {0x10007, 0x20008, 0x30009};
    const float size_scales[] = {1.0f, 2.0f, 3.0f};
    for (uint32_t i = 0; i < 3; i++) {
        write_u32(ids + 4 * i, sprite_ids[i]);
        write_f32(scales + 4 * i, size_scales[i]);
    }
    // The count comes first, then four draws for each particle, the last two being life and list
    // index. The first particle gets 30 + 3 % 11 = 33 and index 0, the second 30 and index 2.
    draws->script_u32({0, 0, 0, 3, 0, 0, 0, 0, 2});
    // Each line feeds one particle, eight unit draws apiece. The last on a line is the size, here
    // 0.5 x 2 + 4 = 5, which is then multiplied by the scale at the drawn index.
    draws->script_unit({0.5f, 0.25f, 0.0f, 0.0f, 0.75f, 0.25f, 0.0f, 0.5f});
    draws->script_unit({0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    particle_burst(3, 50.0f, 1);
    ASSERT_EQ(particles, 2);
    const vaddr t = seen_particles;
    EXPECT_EQ(read_u32(t + ptl::flags), 0x1029E8u);
    EXPECT_EQ(read_f32(t + ptl::radius), 1.0f);
    EXPECT_EQ(read_f32(t + ptl::angles), 0.5f * 360.0f);
    EXPECT_EQ(read_f32(t + ptl::angles + 4), 0.25f * 360.0f);
    // A spin of 10 means -10 to 10: the draw is stretched over twice the spin and moved down by
    // it, so 0.75 gives 5 and 0.25 gives -5. The middle component is expected to stay 0.
    EXPECT_EQ(read_f32(t + ptl::spin), 0.75f * 20.0f - 10.0f);
    EXPECT_EQ(read_f32(t + ptl::spin + 4), 0.0f);
    EXPECT_EQ(read_f32(t + ptl::spin + 8), 0.25f * 20.0f - 10.0f);
    EXPECT_EQ(read_f32(t + ptl::gravity), -3.0f);
    EXPECT_EQ(static_cast<int16_t>(read_u16(t + ptl::life)), 33);
    // Only the low half of the id 0x10007 reaches the sprite field.
    EXPECT_EQ(read_u16(t + ptl::sprite), 0x0007);
    EXPECT_EQ(read_f32(t + ptl::width), 1.0f * (0.5f * 2.0f + 4.0f));
    EXPECT_EQ(read_f32(t + ptl::height), read_f32(t + ptl::width));
    EXPECT_EQ(read_u8(t + ptl::alpha), 255);
    EXPECT_EQ(read_u8(t + ptl::motion), 8);
    EXPECT_EQ(read_u8(t + ptl::matrix), 2);
    EXPECT_EQ(read_u16(t + ptl::fade_start), 12);
    EXPECT_EQ(read_u16(t + ptl::fade_factor), 21);
    // Flying at yaw 40, pitch 20 and speed 10; started 50 out along that way.
    EXPECT_EQ(xyz(at_address(t + ptl::velocity)), direction(40, 20, 10.0f));
    // The start distance moves the particle away from the record's position along its own line of
    // flight. It is worked out from the angles with length 50, apart from the velocity's length of
    // 10.
    const std::vector<float> out = direction(40, 20, 50.0f);
    EXPECT_EQ(xyz(at_address(t + ptl::position)), (std::vector<float>{100.0f + out[0], 200.0f + out[1], 300.0f + out[2]}));
    const vaddr second = seen_particles + ptl::size;
    EXPECT_EQ(read_u16(second + ptl::sprite), 0x0009) << "index 2 for sprite and scale";
    // The second particle's size draw is 0, which leaves the base of 4, times the scale 3 at index
    // 2. One index must pick both lists, or sprite 9 would come with another scale.
    EXPECT_EQ(read_f32(second + ptl::width), 3.0f * 4.0f);
    const auto made = neighbours.calls_to(game::fn::particle_spawn_simple).at(0);
    EXPECT_EQ(std::vector<uint32_t>(
                  {made.u32("light_sets"), made.u32("light_word"), made.u32("payload"), made.u32("tag"), made.u32("group")}),
              (std::vector<uint32_t>{3, 255, 0, 0xFE, 9}));
    EXPECT_EQ(draws->order(),
              "U"
              "UURRRRRRRUUR"
              "UURRRRRRRUUR");
}

TEST_F(BurstTest, ParticleBurstsWithoutSpritesMakeNothing) {
    particle_ranges(5, 0);
    // With an empty list the index would be drawn modulo 0, so the burst has to return before any
    // draw, the count's included, although five particles are asked for.
    particle_burst(0);
    EXPECT_EQ(particles, 0);
    EXPECT_EQ(draws->order(), "");
}

TEST_F(BurstTest, RangeMinusOneYieldsTheMinimumAndNeverDivides) {
    // The divisor is range + 1, so a range of -1 would make it 0. The count must then be its
    // minimum of 2 and the lifetime its minimum of 40.
    effect_ranges(2, -1);
    game::store(rdram, record, er::lifetime_min, 40);
    game::store(rdram, record, er::lifetime_range, -1);
    call(game::effect_burst_directed, angles, record, 0u, 0u, 0u);
    const auto made = neighbours.calls_to(game::fn::drop_effect_create);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].u32("lifetime"), 40u);

    // Particle counts are unsigned words, so the same case is 0xFFFFFFFF here, which wraps to 0
    // when 1 is added.
    particle_ranges(1, 0xFFFFFFFF);
    particle_burst(1);
    EXPECT_EQ(particles, 1);
}

TEST_F(BurstTest, SpraysAboutADirectionScaleTheCallersAxis) {
    // The 100 bytes take in the axis, the spread at +0x0C and the spray descriptor, which starts
    // at +0x10.
    for (uint32_t i = 0; i < 100; i += 4) write_u32(record + i, 0);
    game::write_vec3(rdram, record, {0.0f, 0.0f, 2.0f});
    write_f32(record + 0x0C, 0.0f);  // spread
    const vaddr d = record + 0x10;
    game::store(rdram, d, sr::count_min, 1u);
    game::store(rdram, d, sr::speed_min, 0.5f);
    game::store(rdram, d, sr::value1_min, 7.0f);
    game::store(rdram, d, sr::value2_range, 4.0f);
    game::store(rdram, d, sr::pieces_min, 3u);
    game::store(rdram, d, sr::pieces_range, 2u);
    for (uint32_t i = 0; i < 4; i++) write_f32(d + sr::floats + 4 * i, 1.0f + i);
    // Halfwords -1 to -6 must arrive as 0xFFFFFFFF down to 0xFFFFFFFA, and the byte 0xFF below as
    // 0xFFFFFFFF: they are sign extended on the way to the creator.
    for (uint32_t i = 0; i < 6; i++) write_u16(d + sr::halves + 2 * i, static_cast<uint16_t>(-1 - static_cast<int>(i)));
    write_u8(d + sr::value13, 0xFF);
    // Count, cone angle and pieces, the last giving 3 + 7 % 3 = 4. The unit draws are speed,
    // radius, value 1 and value 2, the last giving 0.5 x 4 = 2.
    draws->script_u32({0, 0, 7});
    draws->script_unit({0.0f, 0.0f, 0.0f, 0.5f});
    call(game::effect_along_basis, record, 0x1CCu, 6u);
    // The axis is multiplied by 1000 without being made a unit vector first: length 2 becomes
    // 2000, and speed 0.5 then gives the 1000 checked below.
    EXPECT_EQ(at_address(record).z, 2000.0f) << "the caller's record holds the scaled axis";
    ASSERT_EQ(neighbours.count(game::fn::ranged_spray_vector), 1u);
    const auto m = neighbours.calls_to(game::fn::ranged_spray_vector).at(0);
    EXPECT_EQ(m.address("origin"), d + sr::position);
    EXPECT_FLOAT_EQ(at_address(m.address("line_vector")).z, 1000.0f);
    EXPECT_EQ(m.f32("size_base"), 7.0f);
    EXPECT_EQ(m.f32("size_per_t"), 2.0f);
    EXPECT_EQ(test::declared_words(m, 4, 18),
              (std::vector<uint32_t>{3 + 7 % 3, float_bits(1.0f), float_bits(2.0f), float_bits(3.0f), float_bits(4.0f),
                                     0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFB, 0xFFFFFFFA, 0xFFFFFFFF,
                                     0xCC, 6}));
    EXPECT_EQ(draws->order(),
              "U"
              "RURRRU");

    // With a spread, angle 0 gives polar_to_xz (0, radius): the sideways
    // offset lies on w, the basis's second vector ((0, 1, 0) about z).
    draws->clear();
    neighbours.clear_calls();
    // The call above left 2000 in the record, so the axis is written again; otherwise it would be
    // scaled a second time.
    game::write_vec3(rdram, record, {0.0f, 0.0f, 2.0f});
    write_f32(record + 0x0C, 10.0f);
    draws->script_u32({0, 20, 0});
    // The second draw is the radius, 1.0 x 10 = 10. Speed stays at its minimum of 0.5 because its
    // range is 0, hence the factor 0.5 on both sideways parts.
    draws->script_unit({0.0f, 1.0f, 0.0f, 0.0f});
    call(game::effect_along_basis, record, 0u, 0u);
    const game::Vec3 sideways = at_address(neighbours.calls_to(game::fn::ranged_spray_vector).at(0).address("line_vector"));
    // At angle 20 polar_to_xz gives x and z apart: x on u, z on w.
    const auto [px, pz] = polar(20, 10.0f);
    EXPECT_NEAR(sideways.x, 0.5f * px, 1e-3f);
    EXPECT_NEAR(sideways.y, 0.5f * pz, 1e-3f);
    write_f32(record + 0x0C, 0.0f);

    // A zero direction: nothing, and no draw.
    draws->clear();
    neighbours.clear_calls();
    game::write_vec3(rdram, record, {0.0f, 0.0f, 0.0f});
    call(game::effect_along_basis, record, 0u, 0u);
    // A zero vector has no perpendicular basis, so the burst must stop before even the count is
    // drawn.
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(neighbours.count(game::fn::ranged_spray_vector), 0u);
}

TEST_F(BurstTest, SpraysOffATriangleLeaveOnTheReferenceSide) {
    for (uint32_t i = 0; i < 120; i += 4) write_u32(record + i, 0);
    const int16_t corners[9] = {0, 0, 0, 100, 0, 0, 0, 0, 100};
    game::write_vec3(rdram, record, {0.0f, -1.0f, 0.0f});
    for (uint32_t i = 0; i < 9; i++) write_u16(record + 0x0C + 2 * i, static_cast<uint16_t>(corners[i]));
    // The descriptor follows the reference, the corners and the spread at +0x20, so it starts 0x14
    // bytes later than in the record of effect_along_basis.
    const vaddr d = record + 0x24;
    game::store(rdram, d, sr::count_min, 2u);
    game::store(rdram, d, sr::speed_min, 1.0f);
    call(game::orient_from_triangle, record, 1u, 1u);
    const auto made = neighbours.calls_to(game::fn::ranged_spray_vector);
    ASSERT_EQ(made.size(), 2u);
    // The triangle lies in the plane y = 0 and the reference points down, so both sprays must
    // leave downwards, at speed 1 x 1000.
    for (const auto& m : made) EXPECT_FLOAT_EQ(at_address(m.address("line_vector")).y, -1000.0f);

    // With a spread, angle 0 gives polar_to_xz (0, radius): the sideways
    // offset lies on v, the edge P0 - P1 (-x here), not on u, the in-plane
    // vector (-z).
    neighbours.clear_calls();
    game::store(rdram, d, sr::count_min, 1u);
    write_f32(record + 0x20, 10.0f);
    draws->script_u32({0, 20, 0});
    // The radius is 0.5 x 10 = 5, the one given to polar below. Speed is 1, so the sideways parts
    // come through unscaled.
    draws->script_unit({0.0f, 0.5f, 0.0f, 0.0f});
    call(game::orient_from_triangle, record, 1u, 1u);
    const Vec3 sideways = at_address(neighbours.calls_to(game::fn::ranged_spray_vector).at(0).address("line_vector"));
    // At angle 20 x and z differ: x on the unit in-plane vector, z on the
    // unit edge.
    const auto [px, pz] = polar(20, 5.0f);
    EXPECT_NEAR(sideways.x, -pz, 1e-3f);
    EXPECT_NEAR(sideways.z, -px, 1e-3f);
    write_f32(record + 0x20, 0.0f);

    draws->clear();
    neighbours.clear_calls();
    // Elements 6 and 8 are x and z of the third corner. Making it (100, 0, 0) repeats the second
    // corner and leaves the triangle without area.
    write_u16(record + 0x0C + 2 * 6, 100);
    write_u16(record + 0x0C + 2 * 8, 0);
    call(game::orient_from_triangle, record, 1u, 1u);
    EXPECT_EQ(draws->order(), "");
    // The random draws are recorded as calls too, so a count of 0 rules out a draw as well as a
    // spray.
    EXPECT_EQ(neighbours.calls().size(), 0u);
}

TEST_F(BurstTest, RangedSpraysDrawYawPitchAndValues) {
    for (uint32_t i = 0; i < 92; i += 4) write_u32(record + i, 0);
    game::store(rdram, record, game::angle_record::yaw_min, -64);
    game::store(rdram, record, game::angle_record::yaw_range, 93);
    game::store(rdram, record, game::angle_record::pitch_min, 10);
    // The angle ranges fill the first 8 bytes of this record and the descriptor follows directly,
    // so no separate angles address is passed.
    const vaddr d = record + 0x08;
    game::store(rdram, d, sr::count_min, 1u);
    game::store(rdram, d, sr::speed_min, 1.0f);
    game::store(rdram, d, sr::speed_range, 8.0f);
    game::store(rdram, d, sr::value13, -3);
    game::store(rdram, d, sr::value1_min, 7.0f);
    game::store(rdram, d, sr::value1_range, 4.0f);
    game::store(rdram, d, sr::value2_min, 1.0f);
    game::store(rdram, d, sr::value2_range, 2.0f);
    game::store(rdram, d, sr::pieces_min, 3u);
    game::store(rdram, d, sr::pieces_range, 5u);
    // After the count these give yaw -64 + 100 % 94 = -58, pitch 10 + 5 % 1 = 10, as its range is
    // 0, and pieces 3 + 9 % 6 = 6.
    draws->script_u32({0, 100, 5, 9});
    // The first draw is the speed, 0.5 x 8 + 1 = 5, which reaches the creator as a length without
    // the factor of 1000 that the sprays along an axis get.
    draws->script_unit({0.5f, 0.25f, 0.75f});
    call(game::burst_spawn_ranged, record, 0x2EEu, 3u);
    ASSERT_EQ(neighbours.count(game::fn::ranged_spray_angles), 1u);
    const auto m = neighbours.calls_to(game::fn::ranged_spray_angles).at(0);
    EXPECT_EQ(m.address("origin"), d + sr::position);
    EXPECT_EQ(m.u32("yaw"), static_cast<uint32_t>(-64 + 100 % 94));
    EXPECT_EQ(m.u32("pitch"), 10u);
    EXPECT_EQ(m.f32("length"), 5.0f);
    EXPECT_EQ(m.f32("size_base"), 0.25f * 4.0f + 7.0f) << "value 1 from the second unit draw";
    EXPECT_EQ(m.f32("size_per_t"), 0.75f * 2.0f + 1.0f) << "value 2 from the third";
    EXPECT_EQ(m.u32("count"), 3u + 9u % 6u) << "piece count";
    EXPECT_EQ(test::declared_words(m, 17, 20), (std::vector<uint32_t>{0xFFFFFFFD, 0xEE, 3}));
    EXPECT_EQ(draws->order(),
              "U"
              "UURRRU");
}

// The debris effects' burst fills both descriptors for the real bursts:
// the chunks and the effects read them as written.
TEST_F(BurstTest, DebrisEffectBurstReachesTheRealBursts) {
    game::write_vec3(rdram, record, {5.0f, 6.0f, 7.0f});
    call(game::debris_effect_burst_b, record, floor, 4u, 0x1EEu, 9u);
    // Nothing is scripted in this test, so the counts and drawn values are checked against the
    // limits of their ranges and not against exact numbers.
    const auto chunks = neighbours.calls_to(game::fn::debris_chunk_spawn);
    ASSERT_GE(chunks.size(), 10u);
    ASSERT_LE(chunks.size(), 20u);
    for (const auto& c : chunks) {
        EXPECT_EQ(at_address(c.address("position")).z, 7.0f);
        // Compared as signed, so a negative lifetime would fail here and not pass as a huge
        // unsigned number.
        EXPECT_GE(static_cast<int32_t>(c.u32("lifetime")), 60);
        EXPECT_LE(static_cast<int32_t>(c.u32("lifetime")), 100);
        EXPECT_EQ(c.u32("material"), 4u) << "material";
        EXPECT_EQ(c.address("contact"), floor);
        EXPECT_EQ(c.u32("tag"), 0xEEu);
        EXPECT_EQ(c.u32("group"), 9u);
    }
    const auto effects = neighbours.calls_to(game::fn::drop_effect_create);
    ASSERT_GE(effects.size(), 12u);
    ASSERT_LE(effects.size(), 18u);
    for (const auto& e : effects) {
        // The one argument 4 has to reach both descriptors: it is the chunks' material above and
        // the effects' kind here.
        EXPECT_EQ(e.u32("kind"), 4u);
        EXPECT_GE(e.u32("alpha"), 155u);
        EXPECT_LE(e.u32("alpha"), 255u);
        EXPECT_GE(e.f32("size"), 123.0f);
        EXPECT_LE(e.f32("size"), 257.0f);
        EXPECT_EQ(e.u32("wobble"), 1u) << "fixed byte";
    }
}

} // namespace bursts_test
