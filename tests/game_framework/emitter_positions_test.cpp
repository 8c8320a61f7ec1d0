#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "game/framework/emitter_positions.h"
#include "game/framework/scene_effect_routines.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"
#include "game/sections/console_library.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace emitter_positions_test {

using game::vaddr;
namespace es = game::emitter_shape;
using namespace game::emitter_shape_data;

constexpr vaddr shape = 0x80300000, out = 0x80300100;
constexpr float pi = 3.14159265f;

// Shapes centred at (100, 50, -200) with the game's scales planted so that a
// sample of 0..65535 covers a whole turn, the whole radius and both box
// sides; the clock ticks along, the generator is the game's own.
class EmitterPositions : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        random.emplace(neighbours);
        test::plant_game_maths(rdram);
        write_u64(game::rand_state, 0x2545F4914F6CDD1DULL);
        neighbours.fake(game::fn::clock_get_count_recomp, [this](uint8_t*, recomp_context* c) {
            if (!counts.empty()) {
                clock = counts.front();
                counts.pop_front();
            } else {
                clock += 0x10001;
            }
            c->r2 = static_cast<gpr>(static_cast<int32_t>(clock));
        });
        for (vaddr k : {disc_scales, cylinder_scales}) {
            write_f32(k, 1.0f / 65536.0f);
            write_f32(k + 4, pi);
            write_f32(k + 8, 1.0f / 65536.0f);
        }
        write_f32(box_angle_scale, pi / 180.0f);
        write_f32(box_random_scales, 1.0f / 65536.0f);
        write_f32(box_random_scales + 4, 1.0f / 65536.0f);
        write_u16(shape + es::centre_x, 100);
        write_u16(shape + es::base_y, 50);
        write_u16(shape + es::centre_z, static_cast<uint16_t>(-200));
        write_u16(shape + es::radius, 40);
        write_u16(shape + es::height, 30);
        write_u16(shape + es::half_depth, 10);
        write_f32(shape + es::box_angle, 30.0f);
    }

    struct Pick {
        float x, z, top, bottom;
    };
    Pick pick(uint8_t kind) {
        write_u8(shape + es::kind, kind);
        call(game::emitter_pick_position, shape, out, out + 4, out + 8, out + 12);
        return {read_f32(out), read_f32(out + 4), read_f32(out + 8), read_f32(out + 12)};
    }

    uint32_t clock = 7;
    std::deque<uint32_t> counts;  // clock counts the next reads answer, in order
    std::optional<test::RandomDraws> random;
};

TEST_F(EmitterPositions, EveryKindKeepsItsPointsInsideItsShape) {
    for (int i = 0; i < 200; i++) {
        const Pick disc = pick(es::disc);
        EXPECT_LE(std::hypot(disc.x - 100.0f, disc.z + 200.0f), 40.001f);
        EXPECT_EQ(disc.top, 80.0f);
        EXPECT_EQ(disc.bottom, 50.0f);
        const Pick cylinder = pick(es::cylinder);
        EXPECT_LE(std::hypot(cylinder.x - 100.0f, cylinder.z + 200.0f), 40.001f);
        EXPECT_EQ(cylinder.top, 90.0f);
        EXPECT_EQ(cylinder.bottom, 10.0f);
        // The box turned by 30 degrees: back in its own axes the point lies
        // within the half width and the half depth.
        const Pick box = pick(es::box);
        const float dx = box.x - 100.0f, dz = box.z + 200.0f, a = pi / 6.0f;
        EXPECT_LE(std::fabs(dx * std::cos(a) - dz * std::sin(a)), 40.01f);
        EXPECT_LE(std::fabs(dx * std::sin(a) + dz * std::cos(a)), 10.01f);
        EXPECT_EQ(box.top, 80.0f);
        EXPECT_EQ(box.bottom, 50.0f);
    }
    EXPECT_EQ(random->u32_draws(), 200u * 6);
}

// Each kind's point as its formula gives it, from scripted generator words
// and clock counts, with every constant planted apart (none a power of two,
// the disc's and the cylinder's unlike): a swapped constant, sign, sine or
// sample, or another grouping, changes the floats.
TEST_F(EmitterPositions, EachKindsPointFollowsItsFormula) {
    const float disc[3] = {1.0f / 65535.0f, 3.1415927f, 1.0f / 61003.0f};
    const float cylinder[3] = {1.0f / 40009.0f, 2.7182817f, 1.0f / 70001.0f};
    const float box[3] = {0.017453292f, 1.0f / 65533.0f, 1.0f / 52007.0f};
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(disc_scales + 4 * k, disc[k]);
        write_f32(cylinder_scales + 4 * k, cylinder[k]);
    }
    write_f32(box_angle_scale, box[0]);
    write_f32(box_random_scales, box[1]);
    write_f32(box_random_scales + 4, box[2]);
    // Samples 40757 and 28430: at these a product grouped otherwise (the
    // constants first) rounds to another float, for every kind.
    constexpr uint32_t words[2] = {0x9E37E909, 0x7F4A53D2}, ticks[2] = {0x0001ABCD, 0x00C0FFEF};
    // Sample n: the generator's word times the clock's count, low 16 bits.
    const auto sample = [&](int n) { return static_cast<float>((words[n] * ticks[n]) & 0xFFFF); };
    const auto sin = [this](float a) { return game::fn::sinf(rdram, &ctx, a); };
    const auto cos = [this](float a) { return game::fn::cosf(rdram, &ctx, a); };
    const float hx = 100.0f, hy = 50.0f, hz = -200.0f, h6 = 40.0f, h8 = 30.0f, h10 = 10.0f;

    struct Case {
        uint8_t kind;
        Pick expected;
    };
    std::vector<Case> cases;
    for (const uint8_t kind : {es::disc, es::cylinder}) {
        const float* k = kind == es::disc ? disc : cylinder;
        const float a = sample(0) * k[0] * 2.0f * k[1];
        const float d = sample(1) * k[2] * h6;
        const float top = kind == es::disc ? hy + h8 : hy + h6, bottom = kind == es::disc ? hy : hy - h6;
        cases.push_back({kind, {hx + d * cos(a), hz - d * sin(a), top, bottom}});
    }
    const float a = 30.0f * box[0];
    const float u = sample(0) * box[1] * (h6 + h6) - h6;
    const float w = sample(1) * box[2] * (h10 + h10) - h10;
    cases.push_back({es::box, {hx + (u * cos(a) + w * sin(a)), hz + (w * cos(a) - u * sin(a)), hy + h8, hy}});

    for (const Case& c : cases) {
        random->script_u32({words[0], words[1]});
        counts = {ticks[0], ticks[1]};
        neighbours.clear_calls();
        const Pick p = pick(c.kind);
        EXPECT_EQ((std::array{p.x, p.z, p.top, p.bottom}),
                  (std::array{c.expected.x, c.expected.z, c.expected.top, c.expected.bottom}))
            << "kind " << int{c.kind};
        // The clock is read before the generator, for each sample.
        std::string order;
        for (const auto& call : neighbours.calls()) order += call.vram == game::fn::clock_get_count_recomp.address ? 'C' : 'U';
        EXPECT_EQ(order, "CUCU") << "kind " << int{c.kind};
        EXPECT_EQ(random->unused(), 0u);
    }
}

TEST_F(EmitterPositions, AColumnDrawsNothingAndHigherKindBitsAreIgnored) {
    const Pick column = pick(0x07);
    EXPECT_EQ((std::array<float, 4>{column.x, column.z, column.top, column.bottom}),
              (std::array<float, 4>{100.0f, -200.0f, 80.0f, 20.0f}));
    EXPECT_EQ(random->u32_draws(), 0u);
    EXPECT_EQ(neighbours.count(game::fn::clock_get_count_recomp), 0u);
}

TEST_F(EmitterPositions, ARadiusOfZeroStaysOnTheCentreAndStillDrawsTwice) {
    write_u16(shape + es::radius, 0);
    for (uint8_t kind : {es::disc, es::cylinder}) {
        random->clear();
        const Pick p = pick(kind);
        EXPECT_EQ(p.x, 100.0f);
        EXPECT_EQ(p.z, -200.0f);
        EXPECT_EQ(random->u32_draws(), 2u);
    }
}

} // namespace emitter_positions_test
