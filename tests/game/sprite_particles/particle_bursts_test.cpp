// Particle bursts: edge bursts around a rectangle, rings at byte angles,
// upward sparks, the surface spray's particle and emitter, and the spray
// behaviour's slowing threshold, over the shared generator.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/frame.h"
#include "game/hud/angles.h"
#include "game/sprite_particles/particle_bursts.h"
#include "game/kernel/segment_library.h"
#include "sprite_particle_fixture.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace pbd = game::particle_burst_data;
namespace ep = game::emitter_particle;
using Args = std::vector<uint32_t>;
using game::float_bits;

// Argument positions of emitter_particle_create.
enum : size_t { X, Y, Z, SPRITE, FRAME, R, G, B, ALPHA, ER, EG, EB, KIND, VXH, VXL, VZH, VZL, XF, ZF,
                // The order has to match the creator's parameter list, since the recorded words
                // are indexed with these names. The high and low byte of a speed must stay next to
                // each other, as speed() reads position high + 1 for the low byte.
                P0, P1, P2, P3, W, H, TIMER, VY, CLASS, TIMED, TAG, GROUP };

// Coordinates arrive in 32-bit words, but only the low halfword counts; the cast brings back the
// sign.
int16_t s16(uint32_t w) { return static_cast<int16_t>(w); }
int32_t speed(const Args& a, size_t high) { return static_cast<int16_t>((a[high] << 8) | a[high + 1]); }

// Runs the bursts with the generator under the test's control and the particle creator recorded,
// so each made particle is a list of argument words. The tables are planted with distinct values,
// so a wrong colour index shows in the result.
class ParticleBursts : public test::SpriteParticleFixture {
protected:
    void SetUp() override {
        SpriteParticleFixture::SetUp();
        random.emplace(neighbours);
        record_particles();
        write_f32(pbd::edge_size_factor, 300.0f);
        // The rise ranges are 50, 100 and 150 for colours 0, 1 and 2.
        for (uint32_t i = 0; i < 3; i++) write_f32(pbd::edge_burst_rise_spreads + 4 * i, 50.0f * (i + 1));
        write_bytes(pbd::edge_burst_colours, {1, 2, 3, 4, 5, 6, 7, 8, 9});
        // The ring test asks for colour index 2 and still expects these first three bytes.
        write_bytes(pbd::ring_burst_colour, {0x21, 0x22, 0x23, 0x99});
    }
    std::optional<test::RandomDraws> random;
};

TEST_F(ParticleBursts, RectangleEdgesMoveOutward) {
    const vaddr object = 0x80640000;
    write_u16(object + 0x10, 1000);
    write_u16(object + 0x12, 50);
    write_u16(object + 0x14, static_cast<uint16_t>(-2000));
    // Half sizes 200 and 400, no offset, colour 1, puff kind 4, counts 4 and 10.
    const uint32_t args[] = {object, float_bits(200), float_bits(400), float_bits(0), float_bits(0), float_bits(0),
                             1, 4, 4, 10, float_bits(1), 0x33, 1};
    game::call_function(rdram, &ctx, game::rect_edge_burst, args, 13);
    // Opposite edges share a count, so 4 and 10 make 2 * (4 + 10) = 28 particles, each with three
    // draws.
    ASSERT_EQ(made_particles.size(), 28u);
    EXPECT_EQ(random->order(), std::string(3 * 28, 'U'));
    struct Edge {
        size_t first, count;
        int32_t vx, vz;
        int16_t x0, z0, x1, z1;
    };
    // The corners are (1000 ± 200, -2000 ± 400). Each edge moves at twice the distance from the
    // centre to its middle: edge 1 lies 200 to the left, so its x speed is -400. Each edge starts
    // where the one before it ended.
    const Edge edges[] = {{0, 4, 0, 800, 1200, -1600, 800, -1600},
                          {4, 10, -400, 0, 800, -1600, 800, -2400},
                          {14, 4, 0, -800, 800, -2400, 1200, -2400},
                          {18, 10, 400, 0, 1200, -2400, 1200, -1600}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.first);
        for (size_t k = 0; k < e.count; k++) {
            const Args& a = made_particles[e.first + k];
            EXPECT_EQ(speed(a, VXH), e.vx);
            EXPECT_EQ(speed(a, VZH), e.vz);
            EXPECT_EQ(s16(a[Y]), 50);
            // The lifetime is 15 plus a draw of 0 to 31.
            EXPECT_TRUE(a[TIMER] >= 15 && a[TIMER] <= 46) << a[TIMER];
            EXPECT_TRUE(a[W] >= 300 && a[W] < 300 + 836 && a[W] == a[H]) << a[W];
            EXPECT_TRUE(a[VY] >= 143 && a[VY] < 143 + 100) << a[VY];  // colour 1's spread
        }
        // The first and last particles sit exactly on the edge's two ends, so a corner gets one
        // particle from each of the edges that meet there.
        const Args& first = made_particles[e.first];
        const Args& last = made_particles[e.first + e.count - 1];
        EXPECT_EQ((std::vector<int>{s16(first[X]), s16(first[Z]), s16(last[X]), s16(last[Z])}),
                  (std::vector<int>{e.x0, e.z0, e.x1, e.z1}));
    }
    const Args& a = made_particles[0];
    // Colour 1 is the second triple of the planted table, (4, 5, 6). The puff kind 4 travels in
    // the first parameter byte.
    EXPECT_EQ((Args{a[SPRITE], a[R], a[G], a[B], a[ALPHA], a[KIND], a[P0], a[P1], a[P2], a[TAG], a[GROUP]}),
              (Args{13, 4, 5, 6, 0, 2, 4, 0, 0, 0x33, 1}));
}

// The rectangle's burst is particle_burst_spawn's, reached through its entry
// with the four corners at the centre's height.
TEST_F(ParticleBursts, RectangleHandsItsCornersToTheEdgeBurst) {
    std::vector<float> corners;
    // The corners are read while the call is running, because the argument is only an address and
    // the caller's storage behind it may be reused afterwards.
    neighbours.fake(game::fn::particle_burst_spawn, [&](uint8_t*, recomp_context*) {
        const vaddr at = neighbours.last(game::fn::particle_burst_spawn).address("corners");
        for (uint32_t i = 0; i < 12; i++) corners.push_back(read_f32(at + 4 * i));
    });
    const vaddr object = 0x80640000;
    write_u16(object + 0x10, 1000);
    write_u16(object + 0x12, 50);
    write_u16(object + 0x14, static_cast<uint16_t>(-2000));
    game::fn::rect_edge_burst(rdram, &ctx, game::ptr(object), 200.0f, 400.0f, 10.0f, -20.0f, 30.0f, 1u, 4u, 6, 10, 0.5f,
                              0x33, 1u);
    ASSERT_EQ(neighbours.calls_to(game::fn::particle_burst_spawn).size(), 1u);
    EXPECT_TRUE(made_particles.empty());
    // The offset (10, -20, 30) moves the centre to (1010, 30, -1970). The corners then start at
    // the largest x and z and run by way of the smallest x, the order on which the edges'
    // directions depend.
    EXPECT_EQ(corners, (std::vector<float>{1210, 30, -1570, 810, 30, -1570, 810, 30, -2370, 1210, 30, -2370}));
    const test::DeclaredCall c = neighbours.last(game::fn::particle_burst_spawn);
    EXPECT_EQ((std::vector<float>{c.f32("centre_x"), c.f32("centre_z"), c.f32("scale")}),
              (std::vector<float>{1010, -1970, 0.5f}));
    // The rectangle's entry takes colour before puff kind, while the edge burst takes puff kind
    // first. The values 1 and 4 differ, so a swap would be noticed.
    EXPECT_EQ((Args{c.u32("puff_kind"), c.u32("colour"), c.u32("count_a"), c.u32("count_b"), c.u32("tag"), c.u32("group")}),
              (Args{4, 1, 6, 10, 0x33, 1}));
}

TEST_F(ParticleBursts, EdgeOfOneAndRangesOfZero) {
    // A quadrilateral with one particle on edges 0 and 2 and none on 1 and 3;
    // scale 0 makes every range 0.
    const vaddr corners = 0x80640000;
    const float points[4][3] = {{10, 1, 20}, {30, 1, 20}, {30, 1, 40}, {10, 1, 40}};
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t c = 0; c < 3; c++) write_f32(corners + 12 * i + 4 * c, points[i][c]);
    }
    const uint32_t args[] = {corners, float_bits(20), float_bits(30), 1, float_bits(0), 0, 1, 0, 5, 0};
    game::call_function(rdram, &ctx, game::particle_burst_spawn, args, 10);
    ASSERT_EQ(made_particles.size(), 2u);
    // With a count of 1 there is no distance between particles to divide the edge by, and the
    // particle stands on the edge's first corner: (10, 20) for edge 0 and (30, 40) for edge 2.
    EXPECT_EQ((Args{made_particles[0][X], made_particles[0][Z], made_particles[1][X], made_particles[1][Z]}),
              (Args{10, 20, 30, 40}));
    // With scale 0 the size and rise ranges are 0, so a remainder by them has no meaning; the
    // values are expected to be plain 0.
    EXPECT_EQ((Args{made_particles[0][W], made_particles[0][VY]}), (Args{0, 0}));
    EXPECT_EQ(random->order(), std::string(6, 'U')) << "the draws are made all the same";
}

// Scale 0.5 halves each of the four values (size base 300 -> 150, size range
// 836 -> 418, rise base 143 -> 71, colour 2's rise range 150 -> 75), and a
// particle's three draws go to its timer, its size and its rise in turn.
TEST_F(ParticleBursts, EdgeValuesScaleAndTakeTheirDrawsInOrder) {
    const vaddr corners = 0x80640000;
    // The four heights differ, so the particles' y must be interpolated along the edge as well as
    // x and z.
    const float points[4][3] = {{10, 1, 20}, {30, 5, 20}, {30, 9, 40}, {10, 13, 40}};
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t c = 0; c < 3; c++) write_f32(corners + 12 * i + 4 * c, points[i][c]);
    }
    random->script_u32({7, 1000, 123});
    // Centre (17, 30), puff kind 3, scale 0.5, colour 2, three on edges 0 and 2.
    const uint32_t args[] = {corners, float_bits(17), float_bits(30), 3, float_bits(0.5f), 2, 3, 0, 5, 0};
    game::call_function(rdram, &ctx, game::particle_burst_spawn, args, 10);
    ASSERT_EQ(made_particles.size(), 6u);
    const Args& a = made_particles[0];
    // Each draw is reduced by its scaled range: 1000 % 418 = 164 gives a size of 314, and 123 % 75
    // = 48 gives a rise of 119. The timer, 15 + 7 = 22, does not depend on the scale.
    EXPECT_EQ((Args{a[TIMER], a[W], a[H], a[VY]}), (Args{15 + 7, 150 + 1000 % 418, 150 + 1000 % 418, 71 + 123 % 75}));
    for (const Args& p : made_particles) {
        EXPECT_TRUE(p[W] >= 150 && p[W] < 150 + 418) << p[W];
        EXPECT_TRUE(p[VY] >= 71 && p[VY] < 71 + 75) << p[VY];
    }
    // Edge 0 at t = 0, 0.5, 1 moves toward -z, edge 2 toward +z, both 3 along x.
    std::vector<std::vector<int>> placed;
    for (const Args& p : made_particles) placed.push_back({s16(p[X]), s16(p[Y]), s16(p[Z]), speed(p, VXH), speed(p, VZH)});
    // The middle of edge 0 is (20, 20), which is (3, -10) from the centre (17, 30). Doubled, that
    // is the speed (6, -20), so scale 0.5 leaves the speeds alone.
    EXPECT_EQ(placed, (std::vector<std::vector<int>>{{10, 1, 20, 6, -20}, {20, 3, 20, 6, -20}, {30, 5, 20, 6, -20},
                                                     {30, 9, 40, 6, 20}, {20, 11, 40, 6, 20}, {10, 13, 40, 6, 20}}));
}

TEST_F(ParticleBursts, RingAtEvenByteAngles) {
    // The second draw sets the size, 40 + 0x8000 / 256 = 168, and the third the timer, 10 + 7 =
    // 17.
    random->script_u32({0xFFFF, 0x8000, 7, 0, 0, 0, 0, 0, 0});
    // Centre (100, 20.7, -50), radius 100, size base 40, spread 1/256,
    // colour index 2 (the one entry is read), count 3.
    ctx.f12.fl = 100;
    // The calling convention passes the first two float arguments in f12 and f14, so they are set
    // there as well as in the word list.
    ctx.f14.fl = 20.7f;
    const uint32_t args[] = {float_bits(100), float_bits(20.7f), float_bits(-50), float_bits(100), 40,
                             float_bits(1.0f / 256), 2, 3, 9, 0};
    game::call_function(rdram, &ctx, game::particle_ring_burst, args, 10);
    ASSERT_EQ(made_particles.size(), 3u);
    EXPECT_EQ(random->order(), std::string(9, 'U'));
    const double turn = 2 * M_PI / 256;
    // A full turn is 256 steps, and piece i stands at 256 * i / 3 cut to a whole step: 85.3
    // becomes 85 and 170.7 becomes 170.
    const uint32_t angles[] = {0, 85, 170};
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(angles[i]);
        const Args& a = made_particles[i];
        const float s = static_cast<float>(std::sin(angles[i] * turn)), c = static_cast<float>(std::cos(angles[i] * turn));
        // Sine goes to x and cosine to z, so angle 0 points along +z. The speeds are twice the
        // radius along the same direction. The tolerance of 1 covers the cut to whole numbers.
        EXPECT_NEAR(s16(a[X]), 100 + 100 * s, 1.0);
        EXPECT_NEAR(s16(a[Z]), -50 + 100 * c, 1.0);
        EXPECT_NEAR(speed(a, VXH), 200 * s, 1.0);
        EXPECT_NEAR(speed(a, VZH), 200 * c, 1.0);
        // The height 20.7 is cut to 20, not rounded.
        EXPECT_EQ(s16(a[Y]), 20);
        EXPECT_EQ(a[VY], 100u);
        EXPECT_EQ((Args{a[R], a[G], a[B], a[P0]}), (Args{0x21, 0x22, 0x23, 5}));
    }
    EXPECT_EQ((Args{made_particles[0][W], made_particles[0][TIMER]}), (Args{40 + 128, 10 + 7}));
    // Nothing for a count of 0.
    made_particles.clear();
    const uint32_t none[] = {0, 0, 0, 0, 40, 0, 0, 0, 9, 0};
    game::call_function(rdram, &ctx, game::particle_ring_burst, none, 10);
    EXPECT_TRUE(made_particles.empty());
}

TEST_F(ParticleBursts, SparksFlyUpward) {
    const uint32_t args[] = {10, 20, 30, 10, float_bits(2000), 9, 1};
    game::call_function(rdram, &ctx, game::particle_spark_burst, args, 7);
    ASSERT_EQ(made_particles.size(), 10u);
    // Two draws for each of the ten sparks. They are not scripted, so the checks hold to the
    // values that do not depend on them and to the sign of the rise.
    EXPECT_EQ(random->order(), std::string(20, 'U'));
    for (const Args& a : made_particles) {
        EXPECT_GE(static_cast<int32_t>(a[VY]), 0);
        EXPECT_EQ((Args{a[X], a[Y], a[Z], a[SPRITE], a[ER], a[EG], a[KIND], a[W], a[TIMER]}),
                  (Args{10, 20, 30, 47, 255, 0, 7, 512, 40}));
    }
    made_particles.clear();
    const uint32_t none[] = {10, 20, 30, 0, float_bits(2000), 9, 1};
    game::call_function(rdram, &ctx, game::particle_spark_burst, none, 7);
    EXPECT_TRUE(made_particles.empty());
}

TEST_F(ParticleBursts, SurfaceSprayParticleAndEmitter) {
    // -57 mod 50 is -7 (a signed remainder), its low byte 249: k = cos(-7 steps).
    neighbours.fake(game::fn::util_random, static_cast<uint32_t>(-57));
    // Cosine is the same for -7 and 7 steps, so the table's entry 7 serves for the negative angle.
    const float k = read_f32(game::byte_cos_table + 4 * 7);
    const int32_t along = static_cast<int32_t>(2.0f * k * 256.0f);
    // Below 512 means the draw really lowered the speed; with a cosine of 1 the test could not
    // tell whether the draw was used.
    ASSERT_LT(along, 512);
    std::vector<Args> emitters;
    // The emitter creator takes 49 words, and all of them are kept because the checks below pick
    // positions up to 48.
    neighbours.fake(game::fn::particle_emitter_create, [&emitters](uint8_t* r, recomp_context* c) {
        Args a;
        for (unsigned i = 0; i < 49; i++) a.push_back(game::arg_word(r, c, i));
        emitters.push_back(a);
    });
    const uint32_t single[] = {5, 6, 7, 0x300, 1, 9, 1};  // angle 0 from the low byte
    game::call_function(rdram, &ctx, game::surface_emitter_spawn, single, 7);
    ASSERT_EQ(made_particles.size(), 1u);
    const Args& a = made_particles[0];
    // At angle 0 the whole speed lies along x and z is exactly 0, so the draw changes how fast the
    // particle moves and not where it heads.
    EXPECT_EQ((Args{a[X], a[Y], a[Z], a[SPRITE], a[KIND], a[VXH], a[VXL], a[VZH], a[VZL], a[P3], a[W], a[H],
                    a[TIMER], a[VY]}),
              (Args{5, 6, 7, 42, 6, uint32_t(along >> 8), uint32_t(along & 0xFF), 0, 0, 1, 512, 358, 255,
                    uint32_t(-50)}));

    // Not single: the player's yaw 0x1240 aims it by its low byte, 0x40.
    write_u16(pbd::player_yaw, 0x1240);
    const uint32_t aimed[] = {5, 6, 7, 0, 0, 9, 1};
    game::call_function(rdram, &ctx, game::surface_emitter_spawn, aimed, 7);
    ASSERT_EQ(emitters.size(), 1u);
    const Args& e = emitters[0];
    // 0x40 is a quarter of the 256-step turn, which swings the same speed from +x to -z. It is
    // negated as a 16-bit value first and then split into its two bytes.
    const uint32_t back = static_cast<uint16_t>(-along);
    EXPECT_EQ(Args(e.begin() + 13, e.begin() + 17), (Args{0, 0, back >> 8, back & 0xFF}));  // along -z
    // The first positions match those of the particle creator, with sprite at 3 and kind at 12.
    // The tag 9 and group 1 occur twice, at 38 and 39 and again at 47 and 48.
    EXPECT_EQ((Args{e[0], e[1], e[2], e[3], e[12], e[27], e[28], e[31], e[34], e[35], e[36], e[37], e[38], e[39],
                    e[40], e[41], e[42], e[43], e[47], e[48]}),
              (Args{5, 6, 7, 42, 6, 512, 358, 20, 0xFF, 255, uint32_t(-50), 200, 9, 1, 0, 1, 50, 20, 9, 1}));
}

TEST_F(ParticleBursts, SprayBehaviourSlowsOnlyFastParticles) {
    // util_random's values in turn; none left gives 0 (factors 230 and 220).
    std::vector<int32_t> draws;
    // Hands out the listed values one by one. Their order matters, because x takes the first draw
    // and z the second.
    neighbours.fake(game::fn::util_random, [&draws](uint8_t*, recomp_context* c) {
        c->r2 = 0;
        if (!draws.empty()) c->r2 = static_cast<gpr>(draws.front()), draws.erase(draws.begin());
    });
    struct Case {
        const char* name;
        int16_t vx, vz;
        uint8_t single;
        std::vector<int32_t> draws;
        int16_t vx_after, vz_after;
    };
    // The test is on the sum of the squared speeds: 40 and 20 give 1600 + 400 = 2000 and stay, 40
    // and 21 give 2041 and are slowed by 220 / 256 to 34 and 18. Single sprays skip that test and
    // use 230: 4 * 230 >> 8 = 3. A draw counts by its signed remainder of 32, so -45 adds -13.
    const Case cases[] = {
        {"40, 20: 2000 stays", 40, 20, 0, {}, 40, 20},
        {"40, 21: 2001 slows", 40, 21, 0, {}, 34, 18},
        {"single sprays always slow", 4, 2, 1, {}, 3, 1},
        // x by 230 - 13 = 217, then z by its own draw, 230 + 13 = 243; the
        // shift rounds -284.8 down.
        {"single: a draw for each speed, signed", 400, -300, 1, {-45, 13}, 339, -285},
        // 220 + 31 = 251 and 220 - 31 = 189.
        {"fast: a draw for each speed, signed", 300, 200, 0, {31, -31}, 294, 147},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draws = c.draws;
        set(ep::timer, 5);
        set(ep::alpha, 254);
        set(ep::speed_x, c.vx);
        set(ep::speed_z, c.vz);
        set(ep::speed_y, 77);
        set(ep::bytes[9], c.single);
        EXPECT_EQ(call(game::surface_spray_behaviour, particle), 0u);
        EXPECT_EQ(get(ep::speed_x), c.vx_after);
        EXPECT_EQ(get(ep::speed_z), c.vz_after);
        // The vertical speed of 77 is wiped on each run, also where the horizontal speeds stay as
        // they are.
        EXPECT_EQ(get(ep::speed_y), 0);
        EXPECT_TRUE(draws.empty()) << "both draws made";
    }
    // The first run sets the timer; fading out ends it.
    random->script_u32({30});
    set(ep::alpha, 0);
    set(ep::timer, 1);
    set_ticks(2);
    call(game::surface_spray_behaviour, particle);
    // Alpha starts at 0 here, and the old timer of 1 is replaced with 205 instead of being counted
    // down. Alpha reaches 128 over the two ticks.
    EXPECT_EQ((Args{get(ep::timer), get(ep::alpha)}), (Args{205, 128}));
    set(ep::timer, 0);
    set(ep::alpha, 20);
    // With the timer at 0, the remaining alpha of 20 is used up within this call, so the behaviour
    // reports the particle finished.
    EXPECT_EQ(call(game::surface_spray_behaviour, particle), 1u);
}

} // namespace
