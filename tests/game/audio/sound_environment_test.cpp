// Sound environment modes: the mode choice, each mode's filter and send
// values, the gradual return after mode 4, and that only changed values are
// sent. The music-player commands and the sine are recorded fakes; the
// game's constants are planted as round numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "game/audio/external_routines.h"
#include "game/audio/listeners.h"
#include "game/audio/music_slots.h"
#include "game/audio/names.h"
#include "game/audio/sound_environment.h"
#include "game/frame.h"
#include "game/hud/trig.h"
#include "support/audio_fixture.h"

namespace {

using game::vaddr;
namespace at = game::audio_at;
namespace ext = game::audio_ext;

// K1..K9: sine rates, mode 1's centre, approach factors, the relaxed
// cutoff of bus 1 after mode 4, its approach and its threshold.
constexpr float constants[9] = {0.1f, 600.0f, 0.2f, 0.5f, 0.3f, 0.25f, 1000.0f, 0.5f, 900.0f};
constexpr float default_resonance[2] = {10.0f, 20.0f}, default_cutoff[2] = {3000.0f, 4000.0f};
constexpr uint32_t cutoff = 9, resonance = 8;
// The game's frame time: the phase's step.
constexpr float frame_time = 0.75f;

// What one frame sent: the send level of the three players (scaled back to
// 0..127) and each (bus, parameter) value.
struct Sent {
    std::optional<float> level;
    std::map<std::pair<uint32_t, uint32_t>, int32_t> params;
};

class SoundEnvironment : public test::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        for (uint32_t i = 0; i < 9; i++) game::write_f32(rdram, at::sound_env_constants + 4 * i, constants[i]);
        for (uint32_t b = 0; b < 2; b++) {
            game::write_f32(rdram, at::sound_env_default_resonances + 4 * b, default_resonance[b]);
            game::write_f32(rdram, at::sound_env_default_cutoffs + 4 * b, default_cutoff[b]);
        }
        game::write_f32(rdram, ext::frame_time, frame_time);
        neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(game::fn::music_player_set_fx_send);
        neighbours.fake(game::fn::music_player_set_effect_param);
        write_u8(at::sound_default_bus, 1);
        frame();  // the defaults go out once
    }

    Sent frame() {
        neighbours.clear_calls();
        call(game::func_10012020);
        Sent s;
        for (const auto& c : neighbours.calls_to(game::fn::music_player_set_fx_send)) {
            EXPECT_EQ(c.f32("scale"), 1.0f);
            s.level = c.f32("offset") * 127.0f;
        }
        EXPECT_TRUE(neighbours.count(game::fn::music_player_set_fx_send) % 3 == 0);
        for (const auto& c : neighbours.calls_to(game::fn::music_player_set_effect_param)) {
            EXPECT_EQ(c.u32("number"), c.u32("bus")) << "the player of index b carries bus b";
            EXPECT_EQ(c.u32("section"), 0u);
            s.params[{c.u32("bus"), c.u32("parameter")}] = static_cast<int32_t>(c.u32("value"));
        }
        return s;
    }
    Sent frame_in(uint32_t mode) {
        call(game::sound_env_set_mode, mode);
        return frame();
    }
    float phase() { return game::read_f32(rdram, at::sound_env_phase); }
    uint32_t fade() { return read_u32(at::sound_env_fade_state); }
    uint8_t game_bus() { return read_u8(at::sound_default_bus); }
};

TEST_F(SoundEnvironment, WobblingCutoffIsSentEveryFrameTheRestOnlyWhenItChanges) {
    const float p0 = phase();
    const Sent first = frame_in(2);
    ASSERT_TRUE(first.level.has_value());
    EXPECT_FLOAT_EQ(*first.level, 70.0f);
    EXPECT_EQ(first.params.at({0, cutoff}), trunc_w_s(200.0f * std::sin(p0 * constants[2]) + 450.0f));
    EXPECT_EQ(first.params.at({0, resonance}), 127);
    EXPECT_EQ(first.params.size(), 2u) << "bus 1 keeps its defaults";

    const Sent second = frame_in(2);
    EXPECT_FALSE(second.level.has_value());
    EXPECT_EQ(second.params.size(), 1u);
    EXPECT_EQ(second.params.at({0, cutoff}), trunc_w_s(200.0f * std::sin((p0 + frame_time) * constants[2]) + 450.0f));
    EXPECT_FLOAT_EQ(phase(), p0 + 2 * frame_time);

    // The request lasts one frame: the next returns bus 0 to its defaults.
    const Sent after = frame();
    EXPECT_FLOAT_EQ(*after.level, 0.0f);
    EXPECT_EQ(after.params.at({0, cutoff}), 3000);
    EXPECT_EQ(after.params.at({0, resonance}), 10);
    EXPECT_EQ(frame().params.size(), 0u);
}

// Mode 1 wobbles bus 0's cutoff around its own centre K2 at its own rate K1.
TEST_F(SoundEnvironment, ModeOneWobblesAroundItsOwnCentre) {
    const float p0 = phase();
    const Sent s = frame_in(1);
    EXPECT_FLOAT_EQ(s.level.value_or(-1.0f), 13.0f);
    EXPECT_EQ(s.params.at({0, cutoff}), trunc_w_s(200.0f * std::sin(p0 * constants[0]) + constants[1]));
    EXPECT_EQ(s.params.at({0, resonance}), 127);
    EXPECT_EQ(s.params.size(), 2u) << "bus 1 keeps its defaults";
}

TEST_F(SoundEnvironment, ModeChoice) {
    const vaddr camera = reserve(0x600), info = reserve(0x40);
    write_u32(ext::camera_records, camera);
    write_u32(ext::level_info, info);
    // The level each mode sends first, and bus 1's cutoff for 4 and 5.
    struct Row {
        uint32_t request, camera_bit, info_bit, override1, override2;
        float level;
        int32_t bus1_cutoff;  // 0 when unchanged
    } rows[] = {
        {0, 0, 0, 0, 0, 0.0f, 0},  {1, 0, 0, 5, 0, 0.0f, 520}, {0, 0, 0, 0, 4, 0.0f, 400},
        {2, 0, 0, 1, 4, 13.0f, 0}, {2, 1, 0, 0, 0, 13.0f, 0},  {2, 1, 1, 0, 0, 70.0f, 0},
        {6, 0, 0, 0, 0, 0.0f, 0},  {0, 0, 0, 6, 2, 0.0f, 0},   {9, 0, 0, 0, 0, 0.0f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "request " << r.request << " camera " << r.camera_bit << " info "
                                        << r.info_bit << " overrides " << r.override1 << "/" << r.override2);
        call(game::sound_env_reset);
        frame();  // back to the defaults
        write_u32(camera + ext::camera_env_flags, r.camera_bit);
        write_u8(info + ext::level_info_env_flags, static_cast<uint8_t>(r.info_bit));
        call(game::sound_listener_set_override, r.override1);
        call(game::sound_listener_set_override2, r.override2);
        const Sent s = frame_in(r.request);
        EXPECT_FLOAT_EQ(s.level.value_or(0.0f), r.level);
        EXPECT_EQ(s.params.count({1, cutoff}) ? s.params.at({1, cutoff}) : 0, r.bus1_cutoff);
        EXPECT_EQ(read_u32(at::sound_env_mode_base), 0u);
    }
}

TEST_F(SoundEnvironment, ModeThreeApproachesAndMovesGameSoundsToBusZero) {
    const float p0 = phase();
    call(game::sound_listener_set_override, 3);
    const Sent s = frame();
    EXPECT_FLOAT_EQ(*s.level, 26.0f);  // 0 halfway to 52
    EXPECT_EQ(s.params.at({0, resonance}), trunc_w_s(10.0f + (127.0f - 10.0f) * 0.5f));
    const float target = 436.0f + 282.0f * std::sin(p0 * constants[4]);
    EXPECT_EQ(s.params.at({0, cutoff}), trunc_w_s(3000.0f + (target - 3000.0f) * 0.25f));
    EXPECT_EQ(game_bus(), 0);
    EXPECT_FLOAT_EQ(*frame().level, 39.0f);

    // Leaving mode 3 gives game sounds bus 1 at once; leaving another mode
    // does not touch it.
    call(game::sound_listener_set_override, 0);
    EXPECT_EQ(game_bus(), 1);
    call(game::sound_listener_set_override, 5);
    frame();
    EXPECT_EQ(game_bus(), 0);
    call(game::sound_listener_set_override, 0);
    EXPECT_EQ(game_bus(), 0);
}

TEST_F(SoundEnvironment, AfterModeFourBusOneRelaxesUntilThreshold) {
    const Sent on = frame_in(4);
    EXPECT_EQ(on.params.at({1, cutoff}), 400);
    EXPECT_EQ(on.params.at({1, resonance}), 127);
    EXPECT_EQ(fade(), 4u);
    EXPECT_EQ(game_bus(), 0);

    // 400 halfway to 1000 each frame: 700 and 850 stay under 900, 925
    // passes; the resonance returns at once.
    const Sent first = frame();
    EXPECT_EQ(first.params.at({1, cutoff}), 700);
    EXPECT_EQ(first.params.at({1, resonance}), 20);
    EXPECT_EQ(fade(), 4u);
    EXPECT_EQ(frame().params.at({1, cutoff}), 850);
    EXPECT_EQ(fade(), 4u);
    EXPECT_EQ(game_bus(), 0);
    EXPECT_EQ(frame().params.at({1, cutoff}), 925);
    EXPECT_EQ(fade(), 0u);
    EXPECT_EQ(game_bus(), 1);
    EXPECT_EQ(frame().params.at({1, cutoff}), 4000) << "then the default";

    // A room set-up ends the fade with every other mode word.
    frame_in(4);
    call(game::sound_listener_set_override, 2);
    call(game::sound_listener_set_override2, 3);
    call(game::sound_env_set_mode, 1);
    call(game::sound_env_reset);
    for (vaddr w : {at::sound_env_mode_base, at::sound_env_override1, at::sound_env_override2, at::sound_env_fade_state}) {
        EXPECT_EQ(read_u32(w), 0u);
    }
}

} // namespace
