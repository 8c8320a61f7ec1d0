// Recoil kicks frame by frame and shakes through their envelope, on planted
// kick tables and shake presets.
#include <array>
#include <cmath>
#include <numbers>

#include "camera_fixture.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/leaf_maths.h"

namespace camera_shake_test {

using game::vaddr;
using namespace test;
namespace cd = game::camera_data;

// Shakes run with one tick per update unless a test changes it, on wave factors and presets
// planted here. The offsets read below are those of camera 0's shake record.
class CameraShake : public CameraFixture {
protected:
    static constexpr vaddr shake0 = cd::camera_shakes;
    static constexpr float degree = std::numbers::pi_v<float> / 180.0f;
    static constexpr float wave_k1[4] = {0.125f, 0.0625f, 0.1f, 0.05f};
    // The factors double as the conversion to radians, each scaled differently per channel.
    static constexpr float wave_k2[4] = {degree, 0.5f * degree, 0.75f * degree, 1.5f * degree};

    void SetUp() override {
        CameraFixture::SetUp();
        // The update ends a shake through the stop routine: the real one.
        enter(game::fn::camera_shake_stop.address, game::camera_shake_stop);
        // An odd draw gives the first channel a positive sign, so the tests start from a known
        // direction.
        neighbours.fake(game::fn::rand_u32, 1);
        // Each channel its own pair, so a channel reading another's shows.
        for (uint32_t i = 0; i < 4; i++) {
            write_f32(cd::shake_wave_factors + 8 * i, wave_k1[i]);
            write_f32(cd::shake_wave_factors + 8 * i + 4, wave_k2[i]);
        }
        // One time unit per update, so a preset's lengths can be read as numbers of frames.
        write_u8(cd::frame_ticks8, 1);
        write_f32(cd::frame_time, 1.0f);
        c = camera(0);
        // Stopping sets the time to -1, which means that no shake is running.
        run(game::camera_shake_stop, c);
    }

    // Preset n: frequencies, attack, decay, sustain, release, peak, level.
    void preset(uint32_t n, std::array<uint8_t, 10> bytes) {
        // Presets are packed ten bytes apart without padding.
        for (uint32_t i = 0; i < 10; i++) write_u8(cd::shake_presets + 10 * n + i, bytes[i]);
    }
    void start(uint32_t n, uint32_t tracking) { call(game::camera_shake_start, c, n, tracking); }
    void update() { run(game::camera_shake_update, c); }
    uint32_t phase() { return read_u32(shake0 + 0x50); }
    float time() { return read_f32(shake0 + 0x28); }
    float envelope() { return read_f32(shake0 + 0x2C); }
    float offset(uint32_t i) { return read_f32(shake0 + 0x54 + 4 * i); }

    vaddr c = 0;
};

TEST_F(CameraShake, PhasesFollowTheEnvelopeOnlyWhenTracked) {
    preset(1, {1, 2, 3, 4, 2, 2, 2, 2, 10, 4});  // rates 5, 3, 0, 2
    const uint32_t tracked[] = {1, 1, 1, 2, 2, 3, 3, 4, 5};  // times 0..8; the release ends at 8
    // The attack adds 10 / 2 = 5 per step, the decay takes (10 - 4) / 2 = 3 and the release 4 / 2
    // = 2. A phase includes its end time, so time 2 is still attack and the envelope passes the
    // peak to 15.
    const float envelopes[] = {5, 10, 15, 12, 9, 9, 9, 7};
    for (uint32_t tracking : {0u, 1u}) {
        start(1, tracking);
        for (size_t f = 0; f < std::size(tracked); f++) {
            update();
            // Without tracking the phase word stays 0 until the end writes 5, yet the envelope
            // runs the same way.
            EXPECT_EQ(phase(), tracking ? tracked[f] : (f + 1 < std::size(tracked) ? 0u : 5u))
                << "tracking " << tracking << " frame " << f;
            if (f < std::size(envelopes)) { EXPECT_FLOAT_EQ(envelope(), envelopes[f]) << f; }
        }
        EXPECT_EQ(time(), 0.0f) << "stopped at the release end, then one frame on";
        for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(offset(i), 0.0f) << "a release that ends clears the offsets";
    }
}

// The lengths add up to 9, but steps of 2 go from 8 to 10. The clearing happens only when the time
// meets the end exactly, so here neither the time nor the offsets are reset.
TEST_F(CameraShake, AJumpPastTheReleaseEndKeepsTheLastOffsets) {
    preset(0, {1, 1, 1, 1, 2, 2, 2, 3, 10, 4});  // release ends at 9
    write_u8(cd::frame_ticks8, 2);
    start(0, 1);
    for (int f = 0; f < 5; f++) update();  // times 0, 2, 4, 6, 8
    ASSERT_EQ(phase(), 4u);
    update();  // 10 is past 9
    EXPECT_EQ(phase(), 5u);
    EXPECT_EQ(time(), 10.0f);
    EXPECT_NE(offset(1), 0.0f) << "the offsets of the last step stay";
}

TEST_F(CameraShake, ChannelSignsAndThePauseFlag) {
    // Frequencies 3, 5, 2, 7; attack 1 to the peak 10.
    preset(0, {3, 5, 2, 7, 1, 1, 1, 1, 10, 4});
    const float frequencies[4] = {3, 5, 2, 7};
    const struct {
        // Only the lowest bit of the draw matters: 1 and 7 are odd and give plus, 2 gives minus.
        // It touches the first channel alone.
        uint32_t draw;
        float x_sign;
    } draws[] = {{1, 1.0f}, {2, -1.0f}, {7, 1.0f}};
    for (const auto& k : draws) {
        neighbours.fake(game::fn::rand_u32, k.draw);
        start(0, 0);
        update();
        update();  // t = 1; the envelope before this step is 10
        const float signs[4] = {k.x_sign, 1.0f, -1.0f, -1.0f};
        for (uint32_t i = 0; i < 4; i++) {
            // For channel 0 this is the sine of 0.125 * 3 * 360 = 135 degrees, about 0.707, and
            // with the envelope of 10 an offset of about 7.07.
            const float wave = std::sin(1.0f * wave_k1[i] * frequencies[i] * 360.0f * wave_k2[i]);
            EXPECT_NEAR(offset(i), wave * (signs[i] * 10.0f), 1e-4) << "draw " << k.draw << " channel " << i;
        }
    }
    const float y = offset(1);
    // The usual 0xE with bit 19 added, which is the pause flag.
    put(c, cam::behaviour_flags, 0x8000E);
    const float t = time();
    update();
    EXPECT_EQ(time(), t) << "a paused shake stands still";
    EXPECT_EQ(offset(1), y);
}

// One number is drawn on each update, shake or not, so a shake does not shift the random numbers
// that other users get.
TEST_F(CameraShake, TheRandomDrawHappensEvenWhenStopped) {
    update();
    update();
    EXPECT_EQ(neighbours.count(game::fn::rand_u32), 2u);
    EXPECT_EQ(time(), -1.0f);
}

// The death state is checked when a shake starts and not while it runs.
TEST_F(CameraShake, APlayerInTheDeathStateIgnoresNewShakes) {
    preset(0, {1, 1, 1, 1, 2, 2, 2, 2, 10, 4});
    put(state(0), ps::death_phase, 1);
    start(0, 1);
    EXPECT_EQ(time(), -1.0f);
    put(state(0), ps::death_phase, 0);
    start(0, 1);
    update();
    put(state(0), ps::death_phase, 1);
    update();
    EXPECT_EQ(time(), 2.0f) << "a running shake goes on";
}

// A phase of length 0 is skipped within the first update, which then takes one step of the next
// real phase: 10 - 3 = 7 in the decay, or 4 - 1 = 3 in the release.
TEST_F(CameraShake, PhasesOfNoLengthArePassedAtOnce) {
    const struct {
        const char* what;
        std::array<uint8_t, 10> bytes;
        uint32_t phase;
        float envelope;
    } cases[] = {
        {"no attack: decay from the peak", {1, 1, 1, 1, 0, 2, 2, 2, 10, 4}, 2, 7},
        {"no attack or decay: sustain", {1, 1, 1, 1, 0, 0, 2, 2, 10, 4}, 3, 4},
        {"only a release", {1, 1, 1, 1, 0, 0, 0, 4, 10, 4}, 4, 3},
        {"nothing at all: stopped", {1, 1, 1, 1, 0, 0, 0, 0, 10, 4}, 5, 0},
    };
    for (const auto& k : cases) {
        preset(2, k.bytes);
        start(2, 1);
        update();
        EXPECT_EQ(phase(), k.phase) << k.what;
        EXPECT_FLOAT_EQ(envelope(), k.envelope) << k.what;
        // A rate computed by dividing by a length of 0 would be infinite or not a number, and
        // would spoil the envelope from then on.
        for (uint32_t i = 0x40; i < 0x50; i += 4) EXPECT_TRUE(std::isfinite(read_f32(shake0 + i))) << k.what;
    }
}

class CameraRecoil : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        c = camera(0);
        // Table 0 has ten frames and table 1 has none, which covers a normal kick and an empty
        // one.
        write_u32(cd::recoil_counts, 10);
        write_u32(cd::recoil_counts + 4, 0);
    }
    vaddr c = 0;
};

// The first advance only switches to the playing state 2 at frame 0. Later ones add 3, and 12 is
// past the ten frames, so the kick ends there and stays ended.
TEST_F(CameraRecoil, KicksAdvanceByTheTicksOfTheFrame) {
    write_u32(cd::frame_ticks, 3);
    call(game::camera_recoil_start, c, 0);
    const struct {
        uint8_t state, frame;
    } frames[] = {{2, 0}, {2, 3}, {2, 6}, {2, 9}, {0, 12}, {0, 12}};
    for (size_t f = 0; f < std::size(frames); f++) {
        run(game::camera_recoil_advance, c);
        EXPECT_EQ(get(c, cam::recoil_state), frames[f].state) << f;
        EXPECT_EQ(get(c, cam::recoil_frame), frames[f].frame) << f;
    }
    call(game::camera_recoil_start, c, 1);
    run(game::camera_recoil_advance, c);
    run(game::camera_recoil_advance, c);
    EXPECT_EQ(get(c, cam::recoil_state), 0) << "an empty table ends at its first playing step";
}

TEST_F(CameraRecoil, TheLevelLoadsFourTables) {
    neighbours.fake(game::fn::asset_load, [this](uint8_t*, recomp_context* x) {
        const uint32_t item = static_cast<uint32_t>(x->r7);
        // The size is written through the first argument as 24 bytes per entry plus 5 extra.
        // Dividing 29 by 24 gives 1, so the count must drop the remainder.
        write_u32(static_cast<uint32_t>(x->r4), 24 * (item + 1) + 5);
        // Addresses are kept sign-extended in the registers, hence the cast to a signed word.
        x->r2 = static_cast<int32_t>(0x80300000 + 0x100 * item);
    });
    call(game::camera_load_data);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(read_u32(cd::recoil_tables + 4 * i), 0x80300000 + 0x100 * i);
        EXPECT_EQ(read_u32(cd::recoil_counts + 4 * i), i + 1);
        EXPECT_EQ(neighbours.calls_to(game::fn::asset_load)[i].u32("n"), 2u) << "a path of two words";
        EXPECT_EQ(neighbours.calls_to(game::fn::asset_load)[i].raw().args[2], 0x1Bu) << "the path's first word, past the declared two";
    }
}

} // namespace camera_shake_test
