// The music, effects and speech volumes inside the game's audio routines,
// the stream's volume-changed flag and the two sound probes.
#include <gtest/gtest.h>

#include "host/hooks/accessors.h"
#include "host/settings/sound_options.h"
#include "output_fixture.h"

namespace {

using test::OutputFixture;

constexpr uint32_t current_room = 0x800BE9F0;
constexpr uint32_t stream_flag = 0x800E0DA4;

class VolumeHooks : public OutputFixture {
protected:
    void TearDown() override {
        unsetenv("FENNIK_PROBE");
        unsetenv("FENNIK_PROBE_VOICES");
        fennik::reread_environment_switches();
        OutputFixture::TearDown();
    }
    // The sequence player's voice handler passes the structure 4 bytes
    // before the voice.
    void play_as_music(uint32_t voice, uint32_t note = 0) {
        recomp_context ctx{};
        fennik::set_reg(ctx.r4, voice - 4);
        fennik::set_reg(ctx.r5, note);
        fennik::sound_notes_probe(rdram(), &ctx);
    }
    int32_t note_volume(uint32_t voice, int16_t volume) {
        recomp_context ctx{};
        fennik::set_reg(ctx.r4, voice);
        fennik::set_reg(ctx.r5, static_cast<uint32_t>(static_cast<int32_t>(volume)));
        fennik::sound_note_volume(rdram(), &ctx);
        return static_cast<int32_t>(ctx.r5);
    }
    int32_t started_volume(uint32_t voice, int16_t volume, uint32_t table = 0x80200000) {
        recomp_context ctx{};
        fennik::set_reg(ctx.r4, voice);
        fennik::set_reg(ctx.r5, table);
        fennik::set_reg(ctx.r7, static_cast<uint32_t>(static_cast<int32_t>(volume)));
        fennik::voice_probe(rdram(), &ctx);
        EXPECT_EQ(ctx.r7, static_cast<gpr>(static_cast<int32_t>(ctx.r7))); // sign-extended
        return static_cast<int32_t>(ctx.r7);
    }
};

constexpr uint32_t music_voice = 0x80123450, effect_voice = 0x80123500;

TEST_F(VolumeHooks, MusicAndEffectVoicesFollowTheirOwnSetting) {
    play_as_music(music_voice);
    set_option("sound", "fennik_music_volume", 50.0);
    EXPECT_EQ(note_volume(music_voice, 0x7FFF), 16383);
    EXPECT_EQ(note_volume(effect_voice, 0x7FFF), 0x7FFF); // never seen by the handler: an effect
    EXPECT_EQ(started_volume(music_voice, -0x7FFF), -16383);

    set_option("sound", "fennik_effects_volume", 0.0);
    EXPECT_EQ(note_volume(effect_voice, 0x7FFF), 0);
    EXPECT_EQ(started_volume(effect_voice, 1000), 0);
    EXPECT_EQ(note_volume(music_voice, 0x7FFF), 16383);
    // An option that holds no number counts as 100 %.
    EXPECT_EQ(fennik::sound_option_factor("no_such_volume"), 1.0);
}

TEST_F(VolumeHooks, StreamFollowsSpeechOrTheOpeningRoomsMusic) {
    set_option("sound", "fennik_speech_volume", 0.0);
    set_option("sound", "fennik_music_volume", 25.0);
    game::write_u32(rdram(), current_room, 0x20);
    EXPECT_EQ(fennik::stream_volume_scale(rdram(), 0x7FFF), 0);
    game::write_u32(rdram(), current_room, 0x21);
    EXPECT_EQ(fennik::stream_volume_scale(rdram(), 0x7FFF), 8191);
}

TEST_F(VolumeHooks, SpeechChangesAskTheStreamToRecompute) {
    fennik::sound_volume_changed(rdram());
    EXPECT_EQ(game::read_u16(rdram(), stream_flag), 0); // the first call never raises it
    fennik::sound_volume_changed(rdram());
    EXPECT_EQ(game::read_u16(rdram(), stream_flag), 0);
    set_option("sound", "fennik_speech_volume", 70.0);
    fennik::sound_volume_changed(rdram());
    EXPECT_EQ(game::read_u16(rdram(), stream_flag), 1);
    game::write_u16(rdram(), stream_flag, 0); // the service clears it
    set_option("sound", "fennik_effects_volume", 10.0); // effects need no flag
    fennik::sound_volume_changed(rdram());
    EXPECT_EQ(game::read_u16(rdram(), stream_flag), 0);
}

// The stream plays music in the opening's room, so a music change asks it to
// recompute too; music weighs ten times speech, so a trade between the two
// is a change as well.
TEST_F(VolumeHooks, MusicChangesAskTheStreamToRecomputeWeighedTenfold) {
    set_option("sound", "fennik_music_volume", 50.0);
    set_option("sound", "fennik_speech_volume", 40.0);
    fennik::sound_volume_changed(rdram());
    const struct {
        double music, speech;
        uint16_t flag;
    } steps[] = {
        {60.0, 40.0, 1}, // music alone
        {50.0, 50.0, 1}, // 10 % from music to speech: the same plain sum
        {50.0, 50.0, 0}, // nothing changed
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.music);
        game::write_u16(rdram(), stream_flag, 0);
        set_option("sound", "fennik_music_volume", step.music);
        set_option("sound", "fennik_speech_volume", step.speech);
        fennik::sound_volume_changed(rdram());
        EXPECT_EQ(game::read_u16(rdram(), stream_flag), step.flag);
    }
}

TEST_F(VolumeHooks, Probes) {
    setenv("FENNIK_PROBE", "1", 1);
    setenv("FENNIK_PROBE_VOICES", "1", 1);
    fennik::reread_environment_switches();
    game::write_u32(rdram(), current_room, 0x2A);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 999; ++i) play_as_music(music_voice, i % 2 ? 0x30 : 0x10);
    play_as_music(music_voice, 0x10);
    game::write_u32(rdram(), 0x80200000, 0x80300000);
    game::write_u32(rdram(), 0x80200004, 512);
    game::write_u8(rdram(), 0x80200008, 1);
    started_volume(music_voice, 100);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[notes] room=2A 00000010:501 00000030:499\n"
                   "[voice] t=0.00 voice=80123450 base=80300000 len=512 type=1 vol=100 music=1\n");
}

} // namespace
