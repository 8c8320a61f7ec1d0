// Spawn patterns over a planted callback table: the points each pattern
// hands its callback (on the game's own byte-angle table), the stop a 0
// gives, the draws a random arc makes with or without a callback, and the
// line that would never run out.
#include <functional>
#include <optional>
#include <vector>

#include "game/attach_effects/spawn_patterns.h"
#include "game/behaviours/common/angles.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace spawn_patterns_test {

using game::bits_float;
using game::float_bits;
using game::vaddr;

// Drives four spawn routines with the callback replaced by a fake, and checks them through the
// argument words the fake was called with. The fixture puts the fake's address in the table slot
// of one kind, a test runs a pattern for that kind, and points() turns the logged calls into typed
// points. The log and the call counter last for a whole test, so loops clear the log before each
// case, and cases that rely on a stop also reset the counter. Ring and arc positions are worked
// out again with the game's own cosine, which lets them be compared exactly.
constexpr vaddr callback = 0x15AA0000;
// SetUp fills the table slot of kind; the slot of empty_kind is left alone, so a pattern run with
// it has nothing to call.
constexpr uint8_t kind = 5, empty_kind = 6;

// What one callback call received.
struct Point {
    uint32_t pattern;
    int16_t index;
    game::Vec3 p, origin;
    // angle is the point's own byte angle. second depends on the pattern: the start angle for a
    // stepped ring, bound A for a random arc, the heading for an upright arc and 0 for a line.
    uint32_t angle, second;
    float radius;
    // The four extra arguments of the pattern's caller, handed through unchanged except that b1 is
    // cut to a byte.
    uint32_t w1, f1, w2, b1;
};

class SpawnPatternTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        write_u32(game::spawn_pattern_data::spawn_callback_table + 4 * kind, callback);
        // The counter is raised before the compare, so the default stop_at of 0 does not match and
        // the fake keeps answering 1. With stop_at at 2, the second call answers 0.
        neighbours.fake(callback, [this](uint8_t*, recomp_context* c) { c->r2 = ++calls == stop_at ? 0 : 1; });
    }

    // The first four argument words come from registers and the rest from the stack, so a point's
    // x and y are in args[2] and args[3] while its z is the first stack word. Floats travel as raw
    // bits.
    std::vector<Point> points() const {
        std::vector<Point> out;
        for (const test::NeighbourCall& c : neighbours.calls_to(callback)) {
            const uint32_t* s = c.stack;
            out.push_back({c.args[0],
                           static_cast<int16_t>(c.args[1]),
                           {bits_float(c.args[2]), bits_float(c.args[3]), bits_float(s[0])},
                           {bits_float(s[1]), bits_float(s[2]), bits_float(s[3])},
                           s[4],
                           s[5],
                           bits_float(s[6]),
                           s[7],
                           s[8],
                           s[9],
                           s[10]});
        }
        return out;
    }

    // The leading floats in f12 and f14 (and a0, a1 as the callers leave them).
    template <typename... Rest>
    void run(recomp_func_t* pattern, float x, float y, Rest... rest) {
        // A float among the rest has to be wrapped in float_bits by the caller, because it is
        // passed as a plain word.
        game::call_with_float_pair(rdram, &ctx, pattern, x, y, rest...);
    }

    // A line from (1, 2, 3) to (4, 8, 12). The spans 3, 6 and 9 differ, so swapped axes would
    // show, and the last argument is wider than a byte to prove that its upper bits are dropped.
    void line(float count, uint8_t k = kind) {
        run(game::line_spawn_callback, 1.0f, 2.0f, float_bits(3.0f), float_bits(4.0f), float_bits(8.0f),
            float_bits(12.0f), float_bits(count), uint32_t{k}, 0x11u, float_bits(0.25f), 0x22u, 0x133u);
    }

    float cos_of(uint32_t a) { return game::cosine_of_byte_angle(rdram, &ctx, a); }

    int calls = 0, stop_at = 0;
    std::optional<test::RandomDraws> draws;
};

TEST_F(SpawnPatternTest, LinePointsRunFromTheFirstEndByWholeSteps) {
    struct Case {
        float count;
        std::vector<float> fractions;  // of the way from the first end to the second
    };
    // The step is 1 / (count - 1) of the way, and the count falls by 1.0 a point. For 2.5 the step
    // is 2/3 and three points come out, the last at 4/3, beyond the second end. Counts of 1 or
    // less give no point.
    const Case cases[] = {{1.0f, {}},
                          {0.5f, {}},
                          {2.0f, {0.0f, 1.0f}},
                          {3.0f, {0.0f, 0.5f, 1.0f}},
                          {2.5f, {0.0f, 2.0f / 3.0f, 4.0f / 3.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        neighbours.clear_calls();
        line(c.count);
        const std::vector<Point> got = points();
        ASSERT_EQ(got.size(), c.fractions.size());
        for (size_t i = 0; i < got.size(); i++) {
            const float f = c.fractions[i];
            EXPECT_EQ(got[i].pattern, 0u);
            EXPECT_EQ(got[i].index, static_cast<int16_t>(i));
            // Compared with a tolerance, since fractions such as 2/3 are not exact in a float.
            EXPECT_NEAR(got[i].p.x, 1.0f + 3.0f * f, 1e-5f);
            EXPECT_NEAR(got[i].p.y, 2.0f + 6.0f * f, 1e-5f);
            EXPECT_NEAR(got[i].p.z, 3.0f + 9.0f * f, 1e-5f);
            EXPECT_EQ((std::vector<float>{got[i].origin.x, got[i].origin.y, got[i].origin.z}),
                      (std::vector<float>{1.0f, 2.0f, 3.0f}));
            EXPECT_EQ(got[i].angle, 0u);
            EXPECT_EQ(got[i].second, 0u);
            EXPECT_EQ(got[i].radius, 0.0f);
            EXPECT_EQ(got[i].w1, 0x11u);
            EXPECT_EQ(got[i].f1, float_bits(0.25f));
            EXPECT_EQ(got[i].w2, 0x22u);
            EXPECT_EQ(got[i].b1, 0x33u) << "the byte alone";
        }
    }
}

TEST_F(SpawnPatternTest, ACallbackAnsweringZeroStopsEveryPattern) {
    struct Case {
        const char* name;
        std::function<void()> run_pattern;
    };
    // Each case asks for five or six points, so a total of two calls can only come from the 0
    // given by the second one.
    const Case cases[] = {{"line", [&] { line(5.0f); }},
                          {"stepped ring",
                           [&] {
                               run(game::ring_step_spawn_callback, 0.0f, 0.0f, 0u, float_bits(10.0f), 0u, 16u, 6u,
                                   uint32_t{kind}, 0u, 0u, 0u, 0u);
                           }},
                          {"random arc",
                           [&] {
                               run(game::ring_spawn_callback, 0.0f, 0.0f, 0u, float_bits(10.0f), 0u, 255u, 6u,
                                   uint32_t{kind}, 0u, 0u, 0u, 0u);
                           }},
                          {"upright arc", [&] {
                               run(game::arc_spawn_callback, 0.0f, 0.0f, 0u, float_bits(10.0f), 0u, 0u, 255u, 6u,
                                   uint32_t{kind}, 0u, 0u, 0u, 0u);
                           }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        // Without this reset the counter would enter the next case at 2, go to 3 on its first call
        // and never match stop_at again.
        calls = 0;
        stop_at = 2;
        c.run_pattern();
        EXPECT_EQ(neighbours.count(callback), 2u);
    }
}

TEST_F(SpawnPatternTest, SteppedRingTurnsBySignedSteps) {
    struct Case {
        uint32_t start, step;
        std::vector<uint32_t> angles;
    };
    // The step is a signed byte and the sum wraps to a byte: 0xF0 is -16, so 0 goes on to 240 and
    // 224, and 250 + 16 = 266 wraps to 10.
    const Case cases[] = {{0, 64, {0, 64, 128, 192}}, {0, 0xF0, {0, 240, 224}}, {250, 16, {250, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        neighbours.clear_calls();
        run(game::ring_step_spawn_callback, 10.0f, 20.0f, float_bits(30.0f), float_bits(5.0f), c.start, c.step,
            static_cast<uint32_t>(c.angles.size()), uint32_t{kind}, 0u, 0u, 0u, 7u);
        const std::vector<Point> got = points();
        ASSERT_EQ(got.size(), c.angles.size());
        for (size_t i = 0; i < got.size(); i++) {
            const uint32_t a = c.angles[i];
            EXPECT_EQ(got[i].pattern, 1u);
            EXPECT_EQ(got[i].angle, a);
            EXPECT_EQ(got[i].second, c.start);
            EXPECT_EQ(got[i].radius, 5.0f);
            // Taking 64, a quarter of the 256-step turn, off the angle turns the cosine into a
            // sine: angle 0 points along +z and 64 along +x.
            EXPECT_EQ(got[i].p.x, 10.0f + 5.0f * cos_of((a - 64) & 0xFF));
            EXPECT_EQ(got[i].p.y, 20.0f);
            EXPECT_EQ(got[i].p.z, 30.0f + 5.0f * cos_of(a));
            EXPECT_EQ((std::vector<float>{got[i].origin.x, got[i].origin.y, got[i].origin.z}),
                      (std::vector<float>{10.0f, 20.0f, 30.0f}))
                << "the centre";
        }
    }
    neighbours.clear_calls();
    // 0xFFFF is -1 as a signed halfword; read as unsigned it would ask for 65535 points.
    run(game::ring_step_spawn_callback, 0.0f, 0.0f, 0u, float_bits(5.0f), 0u, 1u, 0xFFFFu, uint32_t{kind}, 0u, 0u, 0u,
        0u);
    EXPECT_EQ(neighbours.count(callback), 0u) << "a negative count makes no point";
}

TEST_F(SpawnPatternTest, RandomArcsDrawFromTheirBoundsAndKeepDrawingWithoutACallback) {
    // A = 32, B = 0: angles 0..32, argument 10 is A.
    draws->script_u32({0, 32, 33, 0x12345});
    run(game::ring_spawn_callback, 0.0f, 0.0f, 0u, float_bits(8.0f), 32u, 0u, 4u, uint32_t{kind}, 0u, 0u, 0u, 0u);
    std::vector<Point> got = points();
    ASSERT_EQ(got.size(), 4u);
    // Draws are reduced modulo the 33 angles: 33 gives 0, and 0x12345, which is 74565, gives 18.
    const uint32_t expected[] = {0, 32, 0, 0x12345 % 33};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(got[i].pattern, 2u);
        EXPECT_EQ(got[i].angle, expected[i]);
        EXPECT_EQ(got[i].second, 32u);
        EXPECT_EQ(got[i].p.x, 8.0f * cos_of((expected[i] - 64) & 0xFF));
    }

    // An empty table entry: no call, one draw a point all the same.
    neighbours.clear_calls();
    draws->clear();
    run(game::ring_spawn_callback, 0.0f, 0.0f, 0u, float_bits(8.0f), 0u, 255u, 5u, uint32_t{empty_kind}, 0u, 0u, 0u,
        0u);
    run(game::arc_spawn_callback, 0.0f, 0.0f, 0u, float_bits(8.0f), 0u, 0u, 255u, 3u, uint32_t{empty_kind}, 0u, 0u, 0u,
        0u);
    EXPECT_EQ(neighbours.count(callback), 0u);
    // Five draws from the random arc and three from the upright one. Skipping them when there is
    // no callback would leave the generator in another state for whatever draws next.
    EXPECT_EQ(draws->order(), "UUUUUUUU");
}

TEST_F(SpawnPatternTest, ABoundSpanTheHalfwordCannotCountStillDraws) {
    // |A - B| + 1 wraps to 0 in 16 bits: the angle is the smaller bound.
    draws->script_u32({77});
    // The bounds are -32768 and 32767 as signed halfwords, 65536 angles in all. Adding the draw of
    // 77 to the smaller bound would give angle 77, so the 0 expected below shows that it is not
    // added.
    run(game::ring_spawn_callback, 0.0f, 0.0f, 0u, float_bits(1.0f), 0x8000u, 0x7FFFu, 1u, uint32_t{kind}, 0u, 0u, 0u,
        0u);
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0].angle, 0u) << "-32768 & 0xFF";
}

TEST_F(SpawnPatternTest, UprightArcStandsAlongTheHeading) {
    struct Case {
        uint32_t heading, angle;
    };
    // 0x140 is 320: the position uses its low byte, 64, while the callback still receives 0x140
    // whole.
    for (const Case& c : {Case{0, 64}, Case{64, 64}, Case{64, 0}, Case{200, 128}, Case{0x140, 30}}) {
        SCOPED_TRACE(testing::Message() << c.heading << " " << c.angle);
        neighbours.clear_calls();
        // Equal bounds leave a single angle to choose from, so the result is c.angle whatever is
        // drawn and no script is needed.
        run(game::arc_spawn_callback, 1.0f, 2.0f, float_bits(3.0f), float_bits(10.0f), c.heading, c.angle, c.angle, 1u,
            uint32_t{kind}, 0u, 0u, 0u, 0u);
        const std::vector<Point> got = points();
        ASSERT_EQ(got.size(), 1u);
        // The radius is split along the heading first and then scaled by the cosine of the arc
        // angle. Heading 64 with angle 0 gives about 10 in x and 0 in z, a point near (11, 2, 3).
        const float across = 10.0f * cos_of((c.heading - 64) & 0xFF), along = 10.0f * cos_of(c.heading & 0xFF);
        EXPECT_EQ(got[0].pattern, 3u);
        EXPECT_EQ(got[0].angle, c.angle);
        EXPECT_EQ(got[0].second, c.heading);
        EXPECT_EQ(got[0].p.x, 1.0f + across * cos_of(c.angle));
        // The sine part is subtracted: at angle 64 the point is at a y of about 2 - 10 = -8, with
        // x and z at the centre.
        EXPECT_EQ(got[0].p.y, 2.0f - 10.0f * cos_of((c.angle - 64) & 0xFF));
        EXPECT_EQ(got[0].p.z, 3.0f + along * cos_of(c.angle));
        EXPECT_EQ((std::vector<float>{got[0].origin.x, got[0].origin.y, got[0].origin.z}),
                  (std::vector<float>{1.0f, 2.0f, 3.0f}))
            << "the centre";
    }
}

TEST_F(SpawnPatternTest, ALineThatNeverRunsOutStopsAtItsIndexRange) {
    // 1.0 off 2^30 leaves it as it is: the walk ends after 32768 points.
    line(1073741824.0f);
    // The signed halfword index ends the walk: 0 to 0x7FFF makes 32768 points.
    EXPECT_EQ(neighbours.count(callback), 0x8000u);
    EXPECT_EQ(points().back().index, 0x7FFF);
}

} // namespace spawn_patterns_test
