// What a voice's stages write into the command list: decoding, looping,
// resampling, gain groups, the voice filter and the envelope mixer.
#include <gtest/gtest.h>

#include "game/kernel/fatal.h"
#include "game/kernel/kernel_remnants.h"
#include "synth_fixture.h"

namespace sample_stages_test {

using namespace game::audio;
using audio_test::hex;
using audio_test::names;
using game::vaddr;
using Lines = std::vector<std::string>;

class AudioCommandList : public audio_test::SynthFixture {
protected:
    void SetUp() override {
        SynthFixture::SetUp();
        make_synth({.pvoices = 2, .updates = 16, .rate = 22020});
        pv = pvoice_of(new_voice());
        out = reserve(4);
    }
    void attach(vaddr table, bool unity = false) {
        call(game::pvoice_set_param, pv, 4, 0);
        call(game::pvoice_set_param, pv, 5, table);
        write_u32(pv + pvoice::unity_pitch, unity ? 1 : 0);
        write_u32(pv + pvoice::active, 1);
    }
    Lines resample() {
        write_u16(out, 0);
        return written([&](vaddr cmd) { return static_cast<vaddr>(call(game::resample_pull, pv, out, cmd)); });
    }
    Lines source() {
        write_u16(out, 0);
        return written([&](vaddr cmd) { return static_cast<vaddr>(call(game::voice_pull_resampled, pv, out, 184, cmd)); });
    }
    Lines envelope(uint32_t samples = 184) {
        write_u16(out, 0);
        return written([&](vaddr cmd) { return static_cast<vaddr>(call(game::envmixer_pull, pv, out, samples, cmd)); });
    }
    static uint32_t phys(vaddr a) { return a & 0x1FFFFFFF; }
    std::string state(game::RecordField<uint32_t> buffer) { return hex(phys(read_u32(pv + buffer))); }
    std::string book(vaddr table) { return "book 20 " + hex(phys(read_u32(table + wave_table::codebook) + 8)); }

    vaddr pv = 0, out = 0;
};

// At unity pitch the decoded chunk is moved to the voice's buffer; the
// wanted samples start 32 bytes into the decoder's output from a frame
// boundary, twice the frame position bytes otherwise.
TEST_F(AudioCommandList, UnityPitchDecodesAndMoves) {
    const vaddr table = wave_table({.frames = 40});
    const uint32_t data = phys(read_u32(table + wave_table::base));
    attach(table, true);
    EXPECT_EQ(resample(), (Lines{book(table), "load 0 70 " + hex(data), "adpcm " + state(pvoice::decoder_state) + " f1 n180 a0 o170",
                                 "move 190 0 170"}));
    EXPECT_EQ(read_u32(pv + pvoice::frame_position), 8u);
    EXPECT_EQ(read_u32(pv + pvoice::sample), 184u);
    // From frame position 8: 176 samples more, from byte 108 of the data.
    EXPECT_EQ(resample(), (Lines{book(table), "load 0 68 " + hex(data + 104), "adpcm " + state(pvoice::decoder_state) + " f0 n160 a4 o170",
                                 "move 180 0 170"}));
    EXPECT_EQ(read_u32(pv + pvoice::frame_position), 0u);
    EXPECT_EQ(read_u32(pv + pvoice::sample), 368u);
}

TEST_F(AudioCommandList, ResamplingConsumesRatioTimes184) {
    const struct {
        float ratio;
        uint32_t pitch;  // the command's field
        uint32_t consumed;
        float carry;
    } rows[] = {
        {1.0f, 0x8000, 184, 0.0f},          // no unity flag: still resampled
        {1.5f, 0xC000, 276, 0.0f},
        {1.2345f, 0x9E04, 227, 40452.0f / 32768.0f * 184.0f - 227.0f},  // truncated to 1/32768 first
        {2.5f, 0xFFFF, 367, 65535.0f / 32768.0f * 184.0f - 367.0f},      // held below 2
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ratio);
        const vaddr table = wave_table({.frames = 40});
        attach(table);
        write_f32(pv + pvoice::pitch, row.ratio);
        write_f32(pv + pvoice::resampler_carry, 0.0f);
        write_u32(pv + pvoice::resampler_first, 1);
        const Lines lines = resample();
        ASSERT_EQ(names(lines).back(), "resample");
        EXPECT_EQ(lines.back(), "resample " + state(pvoice::resampler_state) + " first1 p" + hex(row.pitch) + " i190 s0");
        EXPECT_EQ(read_u32(pv + pvoice::sample), row.consumed);
        EXPECT_FLOAT_EQ(read_f32(pv + pvoice::resampler_carry), row.carry);
        EXPECT_EQ(read_u32(pv + pvoice::resampler_first), 0u);
        EXPECT_NE(resample().back().find(" first0 "), std::string::npos);
    }
}

// A one-shot table that ends inside the chunk: what is missing is cleared,
// and a chunk wholly past the end is all cleared.
TEST_F(AudioCommandList, AOneShotTableEndsInSilence) {
    const vaddr table = wave_table({.frames = 12});  // 192 samples
    attach(table, true);
    resample();
    // 8 samples of the last frame are left: nothing to load, a decode of 0
    // samples, then 176 cleared after those 8.
    EXPECT_EQ(resample(), (Lines{book(table), "adpcm " + state(pvoice::decoder_state) + " f0 n0 a0 o170", "clear 190 160",
                                 "move 180 0 170"}));
    EXPECT_EQ(resample(), (Lines{book(table), "clear 170 180", "move 170 0 170"}));
}

// A loop shorter than the chunk is decoded again per pass, each pass moved
// behind the samples so far.
TEST_F(AudioCommandList, AShortLoopRepeatsWithinOneChunk) {
    const vaddr table = wave_table({.frames = 8, .loop_count = -1, .loop_start = 32, .loop_end = 64});
    const uint32_t data = phys(read_u32(table + wave_table::base));
    attach(table, true);
    const std::string decoder = state(pvoice::decoder_state), loop = "loop " + state(pvoice::loop_state);
    const std::string pass_load = "load 0 10 " + hex(data + 24);  // frame 3 at byte 27: 3 bytes of alignment
    const Lines want = {book(table),
                        "load 0 28 " + hex(data),
                        "adpcm " + decoder + " f1 n80 a0 o170",
                        pass_load, loop, "adpcm " + decoder + " f2 n20 a3 o240", "move 240 210 40",
                        pass_load, loop, "adpcm " + decoder + " f2 n20 a3 o260", "move 260 250 40",
                        pass_load, loop, "adpcm " + decoder + " f2 n20 a3 o2A0", "move 2A0 290 40",
                        pass_load, loop, "adpcm " + decoder + " f2 n10 a3 o2E0", "move 2E0 2D0 30",
                        "move 190 0 170"};
    EXPECT_EQ(resample(), want);
    EXPECT_EQ(read_u32(pv + pvoice::sample), 56u);
    EXPECT_EQ(read_u32(pv + pvoice::frame_position), 8u);
    EXPECT_EQ(read_u32(pv + pvoice::loop_count), 0xFFFFFFFFu) << "endless";
}

// A loop starting 5 samples into a frame: each pass resumes with that
// frame's history, decodes what follows it and moves from its sixth sample;
// the chunk ends 7 samples into frame 3.
TEST_F(AudioCommandList, ALoopStartingInsideAFrame) {
    const vaddr table = wave_table({.frames = 8, .loop_count = -1, .loop_start = 37, .loop_end = 80});
    const uint32_t data = phys(read_u32(table + wave_table::base));
    attach(table, true);
    const std::string decoder = state(pvoice::decoder_state), loop = "loop " + state(pvoice::loop_state);
    const std::string pass_load = "load 0 18 " + hex(data + 24);  // frames from 3, at byte 27
    const Lines want = {book(table),
                        "load 0 30 " + hex(data),
                        "adpcm " + decoder + " f1 nA0 a0 o170",  // samples 0-79
                        pass_load, loop, "adpcm " + decoder + " f2 n40 a3 o260", "move 26A 230 56",  // 43: 37-79
                        pass_load, loop, "adpcm " + decoder + " f2 n40 a3 o2A0", "move 2AA 286 56",
                        "load 0 10 " + hex(data + 24), loop, "adpcm " + decoder + " f2 nE a3 o2E0",
                        "move 2EA 2DC 24",  // 18: 37-54
                        "move 190 0 170"};
    EXPECT_EQ(resample(), want);
    EXPECT_EQ(read_u32(pv + pvoice::sample), 55u);
    EXPECT_EQ(read_u32(pv + pvoice::frame_position), 7u);
    EXPECT_EQ(read_u32(pv + pvoice::next_frame), read_u32(table + wave_table::base) + 4 * 9);
}

TEST_F(AudioCommandList, ALoopCountedDownPlaysOnToTheEnd) {
    const vaddr table = wave_table({.frames = 20, .loop_count = 1, .loop_start = 0, .loop_end = 160});
    attach(table, true);
    const auto first = names(resample());
    EXPECT_EQ(std::count(first.begin(), first.end(), "loop"), 1);
    EXPECT_EQ(read_u32(pv + pvoice::loop_count), 0u);
    EXPECT_EQ(read_u32(pv + pvoice::sample), 24u) << "wrapped to the loop start";
    const auto second = names(resample());
    EXPECT_EQ(std::count(second.begin(), second.end(), "loop"), 0);
    EXPECT_EQ(read_u32(pv + pvoice::sample), 208u);
}

TEST_F(AudioCommandList, SamplesThatCannotBeFetchedSilenceTheVoice) {
    const vaddr table = wave_table({.frames = 40});
    attach(table, true);
    write_u16(pv + pvoice::volume, 0x5000);
    write_u32(pv + pvoice::envelope_changed, 0);
    dma_fails = true;
    EXPECT_EQ(names(resample()), (Lines{"book", "move"}));
    EXPECT_EQ(read_u16(pv + pvoice::volume), 0u);
    EXPECT_EQ(read_u32(pv + pvoice::envelope_changed), 1u);
    EXPECT_EQ(read_u32(pv + pvoice::decoder_first), 0u);
}

TEST_F(AudioCommandList, AVoiceWithoutAWaveTableIsCleared) {
    write_u32(pv + pvoice::unity_pitch, 1);
    EXPECT_EQ(resample(), (Lines{"clear 170 170", "move 170 0 170"}));
}

TEST_F(AudioCommandList, ACodebookOutsideRamStopsTheGame) {
    const vaddr table = wave_table({.frames = 40});
    attach(table, true);
    write_u32(table + wave_table::codebook, 0x807FFFF8);  // its entries start at 8 MiB: still inside
    EXPECT_FALSE(stop_of([&] { resample(); }));
    write_u32(table + wave_table::codebook, 0x807FFFFC);
    const auto stop = stop_of([&] { resample(); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap_boot.address);
    EXPECT_EQ(read_u32(game::run_phase), 0x0F000003u);
}

// Gain groups 1 to 63 scale the voice alone: n = group + 1, the fraction
// 65536 / n up to n = 6, else the game's constant over the root, kept
// above its floor.
TEST_F(AudioCommandList, GainGroupsNormaliseTheVoice) {
    const vaddr table = wave_table({.frames = 200});
    attach(table, true);
    write_f32(game::audio_at::voice_class_gain_minimum, 5000.0f);
    const struct {
        uint8_t group;
        const char* gain;  // "" for none
    } rows[] = {
        {0, ""}, {1, "gain 0 x2 f8000"}, {3, "gain 0 x4 f4000"}, {5, "gain 0 x6 f2AAA"},
        {6, "gain 0 x7 f2492"},   // 24770 / sqrt(7) = 9362.2, truncated
        {63, "gain 0 x40 f1388"}, // 3096 is below the floor: the minimum 5000
        {64, ""}, {200, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.group));
        write_u8(pv + pvoice::gain_group, row.group);
        const Lines lines = source();
        const bool has = std::find(lines.begin(), lines.end(), std::string(row.gain)) != lines.end();
        EXPECT_EQ(names(lines).back() == "gain", *row.gain != 0);
        if (*row.gain) {
            EXPECT_TRUE(has) << lines.back();
        }
    }
}

// The voice filter runs while its resonance is above 0: coefficients
// redesigned when flagged, its restart flag passed on from a start only.
TEST_F(AudioCommandList, TheVoiceFilterPassesTheStartFlagOnly) {
    const vaddr table = wave_table({.frames = 200});
    attach(table, true);
    const std::string coefficients = "book 20 " + hex(phys(pv + pvoice::filter_coefficients));
    const std::string history = hex(phys(read_u32(pv + pvoice::filter_state)));
    const struct {
        int16_t resonance;
        int32_t flags;
        Lines tail;  // the commands after the move
    } rows[] = {
        {0, 1, {}},
        {20, 2, {coefficients, "filter 0 0 0 " + history}},
        {20, 1, {coefficients, "filter 1 0 0 " + history}},
        {20, 3, {coefficients, "filter 3 0 0 " + history}},
        {20, 0, {coefficients, "filter 0 0 0 " + history}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flags);
        write_u16(pv + pvoice::filter_resonance, static_cast<uint16_t>(row.resonance));
        write_u16(pv + pvoice::filter_cutoff, 1000);
        write_u32(pv + pvoice::filter_flags, static_cast<uint32_t>(row.flags));
        for (uint32_t i = 0; i < 16; i++) write_u16(pv + pvoice::filter_coefficients + 2 * i, 0x1111);
        const Lines lines = source();
        EXPECT_EQ(Lines(lines.begin() + 4, lines.end()), row.tail);
        const bool designed = row.resonance > 0 && row.flags != 0;
        EXPECT_EQ(read_u16(pv + pvoice::filter_coefficients + 2 * 2), designed ? 0u : 0x1111u);
        EXPECT_EQ(read_u32(pv + pvoice::filter_flags), row.resonance > 0 ? 0u : static_cast<uint32_t>(row.flags));
    }
}

// The envelope: the four-command form after a change, the short one after.
TEST_F(AudioCommandList, TheEnvelopeSendsGainsOnlyAfterAChange) {
    const vaddr table = wave_table({.frames = 200});
    attach(table, true);
    write_u32(pv + pvoice::active, 0);
    write_u8(table + wave_table::in_use, 0);
    EXPECT_TRUE(envelope().empty()) << "inactive";
    EXPECT_EQ(read_u8(table + wave_table::in_use), 1u) << "but its table is in use";

    write_u32(pv + pvoice::active, 1);
    write_u16(pv + pvoice::volume, 0x4000);
    write_u16(pv + pvoice::pan, 20);
    write_u16(pv + pvoice::left_gain, 100);
    write_u16(pv + pvoice::right_gain, 9000);
    write_u16(pv + pvoice::send_left, 0x7FFC);
    write_u16(pv + pvoice::send_right, 0x0004);
    write_u32(pv + pvoice::ramp_length, 0);
    write_u32(pv + pvoice::envelope_changed, 1);
    EXPECT_TRUE(envelope(0).empty()) << "no samples asked for";
    const std::string mixer = state(pvoice::envmixer_state);
    // The left gain from entry 20, the right from entry 107.
    const int16_t left = static_cast<int16_t>((0x4000 * test::planted::pan_gain(20)) >> 15);
    const int16_t right = static_cast<int16_t>((0x4000 * test::planted::pan_gain(107)) >> 15);
    ASSERT_LT(right, 9000);
    const Lines lines = envelope();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(Lines(lines.begin() + 4, lines.end()),
              (Lines{"volume 6 64 7FFC 4", "volume 4 " + hex(right) + " 8000 0", "volume 0 " + hex(left) + " 7FFF FFFF",
                     "envmix 2328 " + mixer}))
        << "a zero-length ramp jumps: up for the left, down for the right";
    EXPECT_EQ(read_u16(out), 368u);
    EXPECT_EQ(envelope().back(), "envmix " + mixer);
    EXPECT_EQ(read_u32(pv + pvoice::ramp_time), 368u);
}

} // namespace sample_stages_test
