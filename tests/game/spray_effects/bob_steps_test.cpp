// Bobbing steps: one table of the four layouts, each step's height, phase
// wrap and drifts, and the effect step's hand-over to the size pulse.
#include <cmath>

#include "game/spray_effects/bob_steps.h"
#include "lamp_splash_fixture.h"
#include "game/debris_effects/drops.h"
#include "game/effects/particles.h"
#include "game/hud/trig.h"

namespace bob_steps_test {

using game::vaddr;

// The addresses lie 0x1000 apart and plant clears 0x180 bytes from object, so planting a row never
// reaches previous.
constexpr vaddr object = 0x80540000, previous = 0x80541000;

class BobSteps : public test::LampSplashFixture {
protected:
    void SetUp() override {
        LampSplashFixture::SetUp();
        // The size pulse is faked to return 5, the answer the effect row expects, so a match shows
        // the step passing the pulse's result on.
        neighbours.fake(game::fn::drop_wobble_step, 5);
    }
    struct Step {
        const char* name;
        recomp_func_t* routine;
        game::BobLayout layout;
        uint32_t answer;
    };
    // The object offsets each step's numbers sit at (height, base,
    // amplitude, phase, phase speed, the two drifting fields and their rates),
    // written out here so that a wrong offset in the steps fails.
    const std::vector<Step> steps{
        {"particle", game::bob_step_particle, {0x3C, 0x48, 0x5C, 0x44, 0x4C, {0x20, 0x28}, {0x50, 0x58}}, 1},
        {"effect", game::bob_step_effect, {0x44, 0x5C, 0x64, 0x58, 0x60, {0, 0}, {0, 0}}, 5},
        {"tail a", game::bob_step_tail_a, {0x58, 0x134, 0x148, 0x130, 0x138, {0x120, 0x128}, {0x13C, 0x144}}, 1},
        {"tail b", game::bob_step_tail_b, {0x38, 0x110, 0x114, 0x118, 0x11C, {0x40, 0x48}, {0x120, 0x128}}, 1}};

    // Clearing 0x180 bytes first covers the highest offset in the table, 0x148, so numbers planted
    // for one layout can't linger and be read through the next.
    void plant(const game::BobLayout& l, float base, float amplitude, float phase, float speed) {
        for (uint32_t i = 0; i < 0x180; i += 4) write_u32(object + i, 0);
        write_f32(object + l.base, base);
        write_f32(object + l.amplitude, amplitude);
        write_f32(object + l.phase, phase);
        write_f32(object + l.speed, speed);
        for (uint32_t i = 0; i < 2; i++) {
            // Offset 0 marks a drift the layout does not have. Without this skip the effect row
            // would write over the object's first word.
            if (l.drift[i] == 0) continue;
            write_f32(object + l.drift[i], 10.0f * (i + 1));
            write_f32(object + l.rate[i], 1.5f * (i + 1));
        }
    }
    // Expected heights go through the game's own sine, which lets the tests compare them exactly
    // instead of within a tolerance.
    float game_sin(float a) { return game::fn::sinf(rdram, &ctx, a); }
};

TEST_F(BobSteps, HeightFromThePhaseBeforeTheStepThenPhaseAndDrifts) {
    for (const Step& s : steps) {
        const game::BobLayout& l = s.layout;
        set_frame(1, 2.0f);
        plant(l, 100.0f, 8.0f, 359.0f, 1.5f);
        EXPECT_EQ(call(s.routine, object, previous), s.answer) << s.name;
        EXPECT_EQ(read_f32(object + l.height), 100.0f + 8.0f * game_sin(359.0f)) << s.name;
        EXPECT_FLOAT_EQ(read_f32(object + l.phase), 2.0f) << s.name << ": 359 + 1.5 x 2, wrapped at 360";
        // The rates are 1.5 and 3, so at frame time 2 the fields go from 10 to 13 and from 20 to
        // 26.
        for (uint32_t i = 0; i < 2; i++) {
            if (l.drift[i] != 0) { EXPECT_EQ(read_f32(object + l.drift[i]), 10.0f * (i + 1) + 3.0f * (i + 1)) << s.name; }
        }
        // The next step reads the wrapped phase: the height jumps.
        call(s.routine, object, previous);
        EXPECT_EQ(read_f32(object + l.height), 100.0f + 8.0f * game_sin(2.0f)) << s.name;
    }
    // Two calls, because the loop runs the effect step twice and the other three rows must not
    // reach the pulse.
    const auto pulse = neighbours.calls_to(game::fn::drop_wobble_step);
    ASSERT_EQ(pulse.size(), 2u);
    EXPECT_EQ(pulse[0].address("drop"), object);
    EXPECT_EQ(pulse[0].address("not_read_a"), previous) << "the behaviour call's second word, handed on";
}

TEST_F(BobSteps, AmplitudeZeroHoldsTheBaseAndFrameTimeZeroMovesNothing) {
    for (const Step& s : steps) {
        const game::BobLayout& l = s.layout;
        // With no amplitude the sine drops out, so the height is the base whatever the phase of
        // 123 gives.
        plant(l, 42.0f, 0.0f, 123.0f, 7.0f);
        call(s.routine, object, 0u);
        EXPECT_EQ(read_f32(object + l.height), 42.0f) << s.name;

        set_frame(0, 0.0f);
        plant(l, 42.0f, 3.0f, 2.0f, 7.0f);
        call(s.routine, object, 0u);
        EXPECT_EQ(read_f32(object + l.height), 42.0f + 3.0f * game_sin(2.0f)) << s.name;
        EXPECT_EQ(read_f32(object + l.phase), 2.0f) << s.name;
        if (l.drift[0] != 0) { EXPECT_EQ(read_f32(object + l.drift[0]), 10.0f) << s.name; }
        // Frame time goes back to 1, or the next row's first half would also run on a stopped
        // frame.
        set_frame(1, 1.0f);
    }
}

TEST_F(BobSteps, TheParticleStepNeitherMovesNorMeetsTheFloor) {
    plant(game::bob_layouts::particle, 0, 1, 0, 1);
    neighbours.fake(game::fn::particle_move_simple, 1);  // the standard particle step
    // These fields sit on either side of the height at 0x3C. They are written after plant, which
    // would have cleared them.
    write_f32(object + 0x38, 5.0f);  // position x
    write_f32(object + 0x40, 6.0f);  // position z
    call(game::bob_step_particle, object);
    EXPECT_EQ(read_f32(object + 0x38), 5.0f);
    EXPECT_EQ(read_f32(object + 0x40), 6.0f);
    EXPECT_EQ(neighbours.count(game::fn::particle_move_simple), 0u);
}

} // namespace bob_steps_test
