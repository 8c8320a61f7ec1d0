// The spray particles' pulse over the game's own sine: size and alpha
// follow the phase with the console's float-to-unsigned conversions, the
// phase and spin advance while time remains, and the end comes once it is
// spent.
#include <gtest/gtest.h>

#include "game/attach_effects/spray_pulse.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/hud/trig.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"

namespace spray_pulse_test {

using game::vaddr;
namespace pp = game::pulse_particle;

class SprayPulseTest : public test::GameFixture {
protected:
    static constexpr vaddr particle = 0x80600000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        for (uint32_t i = 0; i < 0x184; i += 4) write_u32(particle + i, 0);
        write_f32(game::character_frame::frame_time, 1.0f);
        write_f32(particle + pp::remaining, 100.0f);
        write_f32(particle + pp::peak_size, 8.0f);
    }
    float game_sin(float a) {
        ctx.f12.fl = a;
        game::sinf(rdram, &ctx);
        return ctx.f0.fl;
    }
};

TEST_F(SprayPulseTest, SizeAndAlphaFollowTheSineOfThePhase) {
    constexpr float pi = 3.14159265f;
    struct Case {
        const char* name;
        float phase, peak_alpha;
        int32_t alpha;  // -1: the truncated product of `taken` and the sine
        float taken;
    };
    const Case cases[] = {
        {"phase 0: nothing", 0.0f, 200.0f, 0, 0},
        {"a sixth of the turn", pi / 6, 200.0f, -1, 200.0f},
        {"a peak of 300 counts as 44", pi / 6, 300.0f, -1, 44.0f},
        {"a product of -1 or less is all bits", 1.5f * pi, 200.0f, 0xFF, 0},
        {"a product between -1 and 0 is 0", 7 * pi / 6, 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_f32(particle + pp::phase, c.phase);
        write_f32(particle + pp::peak_alpha, c.peak_alpha);
        write_f32(particle + pp::remaining, 100.0f);
        EXPECT_EQ(call(game::spray_particle_pulse, particle), 1u);
        const float s = game_sin(c.phase);
        EXPECT_EQ(read_f32(particle + pp::size_x), 8.0f * s);
        EXPECT_EQ(read_f32(particle + pp::size_y), 8.0f * s);
        const int32_t alpha = c.alpha >= 0 ? c.alpha : trunc_w_s(c.taken * s);
        EXPECT_EQ(read_u8(particle + pp::alpha), alpha);
    }
}

TEST_F(SprayPulseTest, PhaseAndSpinAdvanceUntilTheTimeIsSpent) {
    write_f32(game::character_frame::frame_time, 2.0f);
    write_f32(particle + pp::phase_rate, 0.25f);
    write_f32(particle + pp::spin + 4, 3.0f);
    write_f32(particle + pp::rotation + 4, 10.0f);
    EXPECT_EQ(call(game::spray_particle_pulse, particle), 1u);
    EXPECT_EQ(read_f32(particle + pp::remaining), 98.0f);
    EXPECT_EQ(read_f32(particle + pp::phase), 0.5f);
    EXPECT_EQ(read_f32(particle + pp::rotation + 4), 16.0f);

    // With half a unit left and a frame time of 1, it ends in this call,
    // its size already set and its phase left alone.
    write_f32(game::character_frame::frame_time, 1.0f);
    write_f32(particle + pp::remaining, 0.5f);
    EXPECT_EQ(call(game::spray_particle_pulse, particle), 0u);
    EXPECT_EQ(read_f32(particle + pp::phase), 0.5f);
    EXPECT_EQ(read_f32(particle + pp::size_x), 8.0f * game_sin(0.5f));
    EXPECT_EQ(read_f32(particle + pp::rotation + 4), 16.0f);
}

} // namespace spray_pulse_test
