// The voice pull: when queued updates apply, what each does to the voice,
// and the ramp arithmetic behind the envelope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "synth_fixture.h"

namespace voice_pull_test {

using namespace game::audio;
using game::vaddr;

class VoicePull : public audio_test::SynthFixture {
protected:
    void SetUp() override {
        SynthFixture::SetUp();
        make_synth({.pvoices = 2, .updates = 16, .rate = 22020});
        voice = new_voice();
        pv = pvoice_of(voice);
        wave = wave_table({.frames = 200});
        set_param_time(0);
        start(voice, {.wave = wave, .volume = 0x4000});
        pull(pv, 0);
    }
    // The resampler's pitch field in a chunk's commands; 0 when none.
    static uint32_t pitch_in(const std::vector<std::string>& commands) {
        for (const std::string& c : commands) {
            if (c.rfind("resample", 0) == 0) return std::stoul(c.substr(c.find(" p") + 2), nullptr, 16);
        }
        return 0;
    }
    void set_pitch_at(uint32_t time, float ratio) {
        set_param_time(time);
        call(game::voice_set_pitch, voice, game::float_bits(ratio));
    }
    int16_t s16(vaddr a) { return static_cast<int16_t>(read_u16(a)); }

    vaddr voice = 0, pv = 0, wave = 0;
};

// An update due at or before a chunk's start acts before it is rendered,
// one due inside it after; one due later waits, and holds those behind it.
// However overdue an update is, it is applied at once.
TEST_F(VoicePull, UpdatesApplyOnChunkBoundaries) {
    const struct {
        int32_t due;  // from the chunk start
        uint32_t rendered, after;  // pitch fields: in the chunk, of the voice after
    } rows[] = {
        {0, 0xC000, 0xC000}, {-1, 0xC000, 0xC000}, {1, 0x8000, 0xC000}, {184, 0x8000, 0xC000},
        {185, 0x8000, 0x8000}, {-183, 0xC000, 0xC000}, {-184, 0xC000, 0xC000}, {-100000, 0xC000, 0xC000},
    };
    uint32_t chunk = 184 * 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.due);
        write_f32(pv + pvoice::pitch, 1.0f);
        set_pitch_at(chunk + static_cast<uint32_t>(row.due), 1.5f);
        EXPECT_EQ(pitch_in(pull(pv, chunk)), row.rendered);
        EXPECT_EQ(static_cast<uint32_t>(read_f32(pv + pvoice::pitch) * 32768), row.after);
        // Drain what is left before the next row.
        chunk += 184 * 10;
        pull(pv, chunk);
        chunk += 184 * 10;
        EXPECT_TRUE(queued(pv).empty());
    }
}

TEST_F(VoicePull, AWaitingUpdateHoldsEarlierOnesBehindIt) {
    set_pitch_at(1840 + 185, 1.5f);
    set_pitch_at(1840, 0.5f);
    pull(pv, 1840);
    EXPECT_EQ(queued(pv).size(), 2u);
    EXPECT_EQ(read_f32(pv + pvoice::pitch), 1.0f);
    pull(pv, 2024);
    EXPECT_TRUE(queued(pv).empty()) << "both, in queue order";
    EXPECT_EQ(read_f32(pv + pvoice::pitch), 0.5f);
}

TEST_F(VoicePull, TwoUpdatesDueTogetherRenderOnce) {
    set_pitch_at(1900, 1.5f);
    set_pitch_at(1900, 0.5f);
    const auto chunk = pull(pv, 1840);
    const auto names = audio_test::names(chunk);
    EXPECT_EQ(std::count(names.begin(), names.end(), "envmix"), 1);
    EXPECT_EQ(pitch_in(chunk), 0x8000u);
    EXPECT_EQ(read_f32(pv + pvoice::pitch), 0.5f);
    EXPECT_TRUE(queued(pv).empty());
}

TEST_F(VoicePull, PansFollowTheOutputMode) {
    const struct {
        uint8_t mono, narrow;
        uint32_t pan;
        int16_t stored;
    } rows[] = {
        {0, 0, 0, 0}, {0, 0, 127, 127}, {1, 0, 0, 64}, {1, 0, 127, 64},
        {0, 1, 0, 32}, {0, 1, 127, 95}, {0, 1, 64, 64}, {1, 1, 0, 32},
    };
    uint32_t chunk = 1840;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.mono) << int(row.narrow) << " " << row.pan);
        write_u8(game::audio_at::audio_mono_flag, row.mono);
        write_u8(game::audio_at::audio_narrow_pan_flag, row.narrow);
        set_param_time(chunk);
        call(game::voice_set_pan, voice, row.pan);
        pull(pv, chunk);
        EXPECT_EQ(s16(pv + pvoice::pan), row.stored);
        chunk += 184;
    }
}

// The start: volume and pan give the gains at once without an attack, from
// 1 with one; the effect mix gives the send levels from the pan table.
TEST_F(VoicePull, TheStartSetsTheWholeVoice) {
    const vaddr second = new_voice();
    const vaddr pv2 = pvoice_of(second);
    for (uint32_t attack : {0u, 10000u}) {
        SCOPED_TRACE(attack);
        write_u8(game::audio_at::audio_surround_flag, 1);
        set_param_time(368);
        start(second, {.wave = wave, .pitch = 0.75f, .volume = 0x6000, .pan = 20, .fx_mix = 0x85, .resonance = 30,
                       .cutoff = 999.9f, .gain_group = 70, .ramp_usec = attack});
        call(game::func_10020000, pv2, 368, list);
        EXPECT_EQ(read_u32(pv2 + pvoice::active), 1u);
        EXPECT_EQ(read_u32(pv2 + pvoice::wave_table), wave);
        EXPECT_EQ(s16(pv2 + pvoice::volume), 0x6000);
        EXPECT_EQ(s16(pv2 + pvoice::pan), 20);
        EXPECT_EQ(read_u32(pv2 + pvoice::ramp_length), attack == 0 ? 0u : 368u) << "rounded up to chunks";
        const int16_t left = static_cast<int16_t>((0x6000 * test::planted::pan_gain(20)) >> 15);
        EXPECT_EQ(s16(pv2 + pvoice::left_gain), attack == 0 ? left : 1);
        EXPECT_EQ(s16(pv2 + pvoice::send_left), (test::planted::pan_gain(5) & 0xFFFC) | 1) << "the phase bit in surround";
        EXPECT_EQ(s16(pv2 + pvoice::send_right), test::planted::pan_gain(122) & 0xFFFC);
        EXPECT_EQ(read_f32(pv2 + pvoice::pitch), 0.75f);
        EXPECT_EQ(s16(pv2 + pvoice::filter_resonance), 30);
        EXPECT_EQ(s16(pv2 + pvoice::filter_cutoff), 999);
        EXPECT_EQ(read_u32(pv2 + pvoice::filter_flags), 0u) << "sent with the filter command, then cleared";
        EXPECT_EQ(read_u8(pv2 + pvoice::gain_group), 70u);
    }
}

// A start's pan follows the output mode, and its gains the pan it keeps;
// the phase request of the effect mix is taken in surround only.
TEST_F(VoicePull, TheStartsPanAndPhaseFollowTheOutputMode) {
    const vaddr second = new_voice();
    const vaddr pv2 = pvoice_of(second);
    const struct {
        uint8_t surround, mono, narrow;
        int16_t pan;
        int16_t phase;
    } rows[] = {
        {0, 0, 0, 20, 0}, {0, 0, 1, 42, 0}, {0, 1, 0, 64, 0}, {0, 1, 1, 42, 0}, {1, 0, 0, 20, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.surround) << int(row.mono) << int(row.narrow));
        write_u8(game::audio_at::audio_surround_flag, row.surround);
        write_u8(game::audio_at::audio_mono_flag, row.mono);
        write_u8(game::audio_at::audio_narrow_pan_flag, row.narrow);
        set_param_time(368);
        start(second, {.wave = wave, .volume = 0x6000, .pan = 20, .fx_mix = 0x85});
        call(game::func_10020000, pv2, 368, list);
        EXPECT_EQ(s16(pv2 + pvoice::pan), row.pan);
        EXPECT_EQ(s16(pv2 + pvoice::left_gain), static_cast<int16_t>((0x6000 * test::planted::pan_gain(row.pan)) >> 15));
        EXPECT_EQ(s16(pv2 + pvoice::right_gain),
                  static_cast<int16_t>((0x6000 * test::planted::pan_gain(127 - row.pan)) >> 15));
        EXPECT_EQ(s16(pv2 + pvoice::send_left), (test::planted::pan_gain(5) & 0xFFFC) | row.phase);
    }
}

// The types no voice operation of the synthesizer posts itself (a wave
// table, unity pitch, a start without parameters) act as their codes say:
// a queued update is given the type. The others reach the voice's own
// parameters.
TEST_F(VoicePull, UpdatesOfTheRemainingTypes) {
    const vaddr other = wave_table({.frames = 20});
    const auto queued_as = [&](uint32_t time, uint16_t type, uint32_t value, int16_t halfword) {
        set_pitch_at(time, 1.5f);
        const vaddr u = read_u32(pv + pvoice::updates_tail);
        write_u16(u + param_update::type, type);
        write_u32(u + param_update::value, value);
        write_u16(u + start_update::unity_pitch, static_cast<uint16_t>(halfword));
    };
    struct Row {
        uint16_t type;
        int16_t halfword;
        uint32_t unity, active;
    } rows[] = {{5, 0, 0, 0}, {8, 0, 1, 0}, {14, 0, 0, 1}, {14, 1, 1, 1}};
    uint32_t chunk = 1840;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type << " " << r.halfword);
        write_u32(pv + pvoice::wave_table, wave);
        write_u32(pv + pvoice::unity_pitch, 0);
        write_u32(pv + pvoice::active, 0);
        queued_as(chunk, r.type, other, r.halfword);
        pull(pv, chunk);
        EXPECT_TRUE(queued(pv).empty());
        EXPECT_EQ(read_u32(pv + pvoice::wave_table), r.type == 8 ? wave : other);
        EXPECT_EQ(read_u32(pv + pvoice::unity_pitch), r.unity);
        EXPECT_EQ(read_u32(pv + pvoice::active), r.active);
        EXPECT_EQ(read_f32(pv + pvoice::pitch), 1.0f) << "not a pitch any more";
        chunk += 184;
    }

    // Due inside a chunk, a start takes the chunk's place: nothing renders
    // before it; a wave table renders first.
    for (uint16_t type : {uint16_t{14}, uint16_t{5}}) {
        queued_as(chunk + 1, type, other, 0);
        const auto names = audio_test::names(pull(pv, chunk));
        EXPECT_EQ(std::count(names.begin(), names.end(), "envmix"), type == 14 ? 0 : 1) << type;
        EXPECT_TRUE(queued(pv).empty());
        chunk += 184;
    }

    set_param_time(chunk);
    call(game::voice_set_gain_group, voice, 0x147u);
    call(game::voice_set_filter_resonance, voice, 33u);
    call(game::voice_set_filter_cutoff, voice, game::float_bits(500.5f));
    pull(pv, chunk);
    EXPECT_EQ(read_u8(pv + pvoice::gain_group), 0x47u);
    EXPECT_EQ(s16(pv + pvoice::filter_resonance), 33);
    EXPECT_EQ(s16(pv + pvoice::filter_cutoff), 500);

    // A voice freed while another note still fades out of its physical
    // voice: the pull retires it once that update comes due.
    write_u32(pv + pvoice::sample_offset, 55);
    set_param_time(chunk + 184);
    call(game::voice_free, voice);
    ASSERT_EQ(queued(pv).size(), 1u);
    pull(pv, chunk + 184);
    EXPECT_EQ(read_u32(pv + pvoice::sample_offset), 0u);
    EXPECT_EQ(read_u32(synth + synthesizer::retiring_pvoices), pv);
}

// A change while a ramp runs first fixes the gains where the ramp has got.
TEST_F(VoicePull, AVolumeChangeMidRampStartsFromTheRampedGains) {
    set_param_time(1840);
    call(game::voice_set_volume, voice, 0x7000, 40000);  // about 880 samples: 920
    pull(pv, 1840);
    const int16_t from = s16(pv + pvoice::left_gain);
    const int16_t rate = s16(pv + pvoice::left_rate);
    const uint16_t fraction = read_u16(pv + pvoice::left_rate_fraction);
    EXPECT_EQ(read_u32(pv + pvoice::ramp_length), 920u);
    pull(pv, 2024);
    set_param_time(2208);
    call(game::voice_set_volume, voice, 0x1000, 0);
    pull(pv, 2208);
    const int16_t at = static_cast<int16_t>(call(game::ramp_value_at, from, 368, rate, fraction));
    EXPECT_EQ(s16(pv + pvoice::left_gain), at);
    EXPECT_GT(at, from);
    EXPECT_EQ(read_u32(pv + pvoice::ramp_length), 0u);
}

// Once a ramp has run, a change starts from the targets the envelope last
// sent, the right one from the pan's mirror (127 - pan); a gain of 0 is kept
// at 1.
TEST_F(VoicePull, AFinishedRampLeavesTheGainsAtTheirTargets) {
    const auto gain = [](uint32_t pan) { return static_cast<int16_t>((0x4000 * test::planted::pan_gain(pan)) >> 15); };
    set_param_time(1840);
    call(game::voice_set_pan, voice, 20);
    pull(pv, 1840);
    set_param_time(2024);
    call(game::voice_set_pan, voice, 0);
    pull(pv, 2024);
    EXPECT_EQ(s16(pv + pvoice::left_gain), gain(20));
    EXPECT_EQ(s16(pv + pvoice::right_gain), gain(107));
    EXPECT_EQ(s16(pv + pvoice::left_target), gain(0));
    EXPECT_EQ(s16(pv + pvoice::right_target), 0);
    set_param_time(2208);
    call(game::voice_set_pan, voice, 64);
    pull(pv, 2208);
    EXPECT_EQ(s16(pv + pvoice::left_gain), gain(0));
    EXPECT_EQ(s16(pv + pvoice::right_gain), 1);
}

TEST_F(VoicePull, EffectSendPhaseOnlyInSurround) {
    const struct {
        uint8_t surround;
        int16_t pan;
        uint32_t mix;
        int16_t left_flags, right_flags;  // the two low bits after the update
        int16_t left_before = 0, right_before = 0;
    } rows[] = {
        {0, 20, 0x80, 0, 0},  // no surround: the phase bits are left alone
        {0, 100, 0xFF, 0, 0},
        {0, 20, 0x80, 3, 2, 3, 2},
        {1, 20, 0x7F, 0, 3},  // 127 counts as a phase request; pan < 65: right, bit 1 as pan > 16
        {1, 10, 0x80, 0, 1},  // pan 10: no re-initialise bit
        {1, 100, 0x80, 3, 0}, // pan >= 65: left, bit 1 as pan < 111
        {1, 120, 0x80, 1, 0},
        {1, 100, 0x20, 0, 0}, // no phase change asked
        // The request is measured against the phase the sides already have:
        // one side's bit 0 set is a change by itself, a request then undoes it.
        {1, 20, 0x80, 1, 0, 1, 0},
        {1, 20, 0x20, 1, 3, 1, 0},
        {1, 100, 0x20, 1, 1, 1, 1},
        {1, 100, 0x20, 2, 0, 1, 0},  // bit 0 toggled off, not set
        {1, 20, 0x20, 0, 2, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.surround) << " " << row.pan << " " << row.mix << " from "
                                        << row.left_before << "," << row.right_before);
        write_u8(game::audio_at::audio_surround_flag, row.surround);
        write_u16(pv + pvoice::pan, static_cast<uint16_t>(row.pan));
        write_u16(pv + pvoice::send_left, static_cast<uint16_t>(0x1230 | row.left_before));
        write_u16(pv + pvoice::send_right, static_cast<uint16_t>(0x4560 | row.right_before));
        vaddr u = static_cast<vaddr>(call(game::param_alloc));
        write_u32(u + param_update::time, 0);
        write_u16(u + param_update::type, 16);
        write_u32(u + param_update::value, row.mix);
        call(game::pvoice_set_param, pv, 3, u);
        write_u32(pv + pvoice::active, 0);  // the update alone
        call(game::func_10020000, pv, 0, list);
        const int16_t level = test::planted::pan_gain(row.mix & 0x7F) & 0xFFFC;
        EXPECT_EQ(s16(pv + pvoice::send_left), level | row.left_flags);
        EXPECT_EQ(s16(pv + pvoice::send_right), (test::planted::pan_gain(127 - (row.mix & 0x7F)) & 0xFFFC) | row.right_flags);
    }
}

// A send carrying the re-initialise bit makes two chunks in a row send
// their gains: the one with the change and the next.
TEST_F(VoicePull, AReinitialisedSendGivesTwoFullChunks) {
    write_u8(game::audio_at::audio_surround_flag, 1);
    write_u16(pv + pvoice::pan, 100);
    set_param_time(1840);
    call(game::voice_set_fx_mix, voice, 0x80);
    std::vector<long> volumes;
    for (uint32_t k = 0; k < 3; k++) {
        const auto chunk = audio_test::names(pull(pv, 1840 + 184 * k));
        volumes.push_back(std::count(chunk.begin(), chunk.end(), "volume"));
    }
    EXPECT_EQ(volumes, (std::vector<long>{3, 3, 0}));
    EXPECT_EQ(read_u16(pv + pvoice::send_left) & 2, 0u);
}

TEST_F(VoicePull, RampValueAtStepsEveryEightSamples) {
    for (int32_t elapsed = 0; elapsed < 8; elapsed++) {
        EXPECT_EQ(call(game::ramp_value_at, 1234, elapsed, 0x7FFF, 0xFFFF), 1234u) << elapsed;
    }
    const struct {
        int16_t start;
        int32_t elapsed;
        int16_t rate;
        uint16_t fraction;
        int16_t want;
    } rows[] = {
        {100, 0, 50, 0x8000, 100}, {100, 7, 50, 0x8000, 100}, {100, 8, 50, 0x8000, 150}, {100, 16, 50, 0x8000, 201},
        {100, 17, 50, 0x8000, 201}, {1000, 80, -30, 0x4000, 702},  // 10 steps: -300 + 2
        {30000, 800, 100, 0, -25536},  // cut to 16 bits
        {5, -8, 1, 0, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.elapsed);
        EXPECT_EQ(static_cast<int16_t>(call(game::ramp_value_at, static_cast<uint16_t>(row.start), row.elapsed,
                                            static_cast<uint16_t>(row.rate), row.fraction)),
                  row.want);
    }
}

TEST_F(VoicePull, RampRatesSplitTheStepIntoIntegerAndFraction) {
    const vaddr fraction = reserve(4);
    const auto rate = [&](float current, float target, int32_t samples) {
        const int16_t whole = static_cast<int16_t>(
            game::call_with_float_pair(rdram, &ctx, game::env_ramp_rate, current, target, samples, fraction));
        return std::make_pair(whole, read_u16(fraction));
    };
    using R = std::pair<int16_t, uint16_t>;
    EXPECT_EQ(rate(100.0f, 5000.0f, 0), (R{0x7FFF, 0xFFFF})) << "zero length, rising: a jump";
    EXPECT_EQ(rate(100.0f, 100.0f, 0), (R{0x7FFF, 0xFFFF}));
    EXPECT_EQ(rate(5000.0f, 100.0f, 0), (R{-0x8000, 0}));
    EXPECT_EQ(rate(0.0f, 737.0f, 368), (R{16, 0})) << "(737 - 1) * 8 / 368";
    // (1 - 1000) * 8 / 368 = -21.717...: -22 and 0.2826 of a step, rounded.
    const float step = (1.0f - 1000.0f) * 8.0f / 368.0f;
    const auto falling = rate(1000.0f, 0.0f, 368);
    EXPECT_EQ(falling.first, -22);
    EXPECT_EQ(falling.second, static_cast<uint16_t>(std::lrint((step + 22.0f) * 65536.0f)));
    const auto slow = rate(100.0f, 101.0f, 184 * 3);
    EXPECT_EQ(slow.first, 0);
    EXPECT_EQ(slow.second, static_cast<uint16_t>(std::lrint(8.0f / 552.0f * 65536.0f)));
}

} // namespace voice_pull_test
