// The voice stream's per-pass service over a faked decoder and faked audio
// library routines: the start wait, the exact command words of a playing
// pass, fades and the release of the tables.
#include "game/audio/effects.h"
#include "game/audio/voice_pipeline.h"
#include "game/console_atomic.h"
#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/sections/console_library.h"
#include "speech_fixture.h"
#include "support/game_heap.h"

namespace test {
namespace {

namespace sg = game::speech_globals;
namespace vs = game::voice_stream_record;
namespace st = game::voice_state;
namespace at = game::dialogue_at;

constexpr game::vaddr command_word = 0x80350000;
constexpr game::vaddr commands = 0x80350100;
constexpr game::vaddr decoded_block = 0x80352000;
constexpr uint32_t em_state = 0x80353000, synth_state = 0x80353100, filter_state = 0x80353600;

// The service under test is real; the decoder and the ramp helpers are fakes with results easy to
// work out by hand. SetUp leaves pan and volume at their targets, so a test sees only the glide or
// fade it starts itself.
class VoiceStreamService : public SpeechFixture {
protected:
    void SetUp() override {
        SpeechFixture::SetUp();
        plant_table_data();
        // Keeps the low 29 bits: 0x80352000 becomes 0x00352000, the form in which the expected
        // command words hold addresses.
        neighbours.fake(game::fn::virtual_to_physical_recomp,
                        [](uint8_t*, recomp_context* c) { c->r2 = game::reg_of(U32(c->r4) & 0x1FFFFFFF); });
        neighbours.fake(game::fn::speech_decoder_open, game::reg_of(sg::speech_decoder_state));
        // While frames_left is above 0 the fake returns 1 and stores the block address and channel
        // count through the pointers in r5 and r6. After that it returns 0 and sets the stream to
        // stopping itself, so the end of a clip shows in both the result and the state.
        neighbours.fake(game::fn::speech_decoder_next_frame, [this](uint8_t* r, recomp_context* c) {
            c->r2 = frames_left > 0 ? 1 : 0;
            if (frames_left-- <= 0) {
                game::write_u32(r, sg::voice_stream + vs::state, st::stopping);
                return;
            }
            game::write_u32(r, U32(c->r5), decoded_block);
            game::write_u32(r, U32(c->r6), channels);
        });
        neighbours.fake(game::fn::env_ramp_rate, [](uint8_t* r, recomp_context* c) {
            game::write_u16(r, U32(c->r7), 0x1234);
            // An eighth of the distance from the current gain to the target, cut toward zero, with
            // a fixed fraction of 0x1234. The command words expected in the tests repeat this sum.
            c->r2 = static_cast<gpr>(static_cast<int32_t>(c->f14.fl - c->f12.fl) / 8);
        });
        neighbours.fake(game::fn::filter_compute_coefs);
        // Gain grows by 256 a position, so pan 64 gives 256 * 64 on the left and 256 * 63 on the
        // right, the entry at 127 - 64.
        for (uint32_t p = 0; p < 128; p++) write_u16(at::audio_pan_gain_table + 2 * p, static_cast<uint16_t>(256 * p));
        for (const auto& [f, v] : {std::pair{vs::em_state.offset, em_state}, {vs::synth_state.offset, synth_state},
                                  {vs::filter_state.offset, filter_state}}) {
            write_u32(field(f), v);
        }
        write_u16(field(vs::em_pan), 64);
        write_u16(field(vs::pan_now), 64);
        write_u16(field(vs::pan_target), 64);
        write_u16(field(vs::em_volume), 32767);
        write_u32(field(vs::volume_target), 32767);
        write_u16(field(vs::em_dry), 0x7FFC);
        call(game::voice_stream_set_reader, 0x151F3C4Cu);
        plant_clip(std::vector<uint8_t>(4000, 0));
    }
    uint32_t pass() {
        // Each pass writes from the start of the buffer again, so words() returns the commands of
        // the latest pass alone.
        write_u32(command_word, commands);
        return U32(call(game::voice_stream_service, 184, command_word));
    }
    std::vector<uint32_t> words() {
        std::vector<uint32_t> out;
        for (game::vaddr a = commands; a < read_u32(command_word); a += 4) out.push_back(read_u32(a));
        return out;
    }
    // Five passes wait and the sixth opens the decoder and plays, so 184 samples of the first
    // block are already used on return. The ASSERT leaves only this helper when it fails, not the
    // calling test.
    void start_playing() {
        call(game::voice_stream_start, clip_rom, 4000u);
        for (int i = 0; i < 6; i++) pass();
        ASSERT_EQ(state(), st::playing);
    }
    int frames_left = 100;
    uint32_t channels = 1;
};

TEST_F(VoiceStreamService, StartWaitsFivePassesThenOpensAndPlays) {
    call(game::voice_stream_start, clip_rom, 4000u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(pass(), 0u);
        EXPECT_EQ(U32(call(game::voice_stream_get_state)), 5u) << i;
    }
    EXPECT_EQ(neighbours.count(game::fn::speech_decoder_open), 0u);
    EXPECT_EQ(pass(), 1u);
    const auto open = neighbours.calls_to(game::fn::speech_decoder_open);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].words({"handle", "reader", "length"}), (std::vector<uint32_t>{0, 0x151F3C4Cu, 4000}));
    EXPECT_EQ(U32(call(game::voice_stream_get_state)), 1u);
    EXPECT_EQ(read_u32(field(vs::decoder)), sg::speech_decoder_state);
}

TEST_F(VoiceStreamService, AFailedOpenWaitsAgainFromTheStart) {
    neighbours.fake(game::fn::speech_decoder_open, gpr{0});
    call(game::voice_stream_start, clip_rom, 4000u);
    write_u32(field(vs::position), 77);
    for (int i = 0; i < 6; i++) EXPECT_EQ(pass(), 0u);
    EXPECT_EQ(state(), st::starting);
    // The sixth pass tried to open, got 0 and set the count back to 5, so another full wait comes
    // before the next try.
    EXPECT_EQ(read_u8(field(vs::countdown)), 5u);
    EXPECT_EQ(read_u32(field(vs::position)), 0u);
}

// The first playing pass: the block is synthesised and its first 184 samples
// loaded into the input area, the outputs cleared, the filter run and the
// envelope re-targeted.
TEST_F(VoiceStreamService, APlayingPassWritesTheseWords) {
    call(game::voice_stream_set_filter, 10, 11000);
    call(game::voice_stream_start, clip_rom, 4000u);
    for (int i = 0; i < 5; i++) pass();
    ASSERT_EQ(pass(), 1u);
    const uint32_t coef = (sg::voice_stream + vs::filter_coef) & 0x1FFFFFFF;
    // Table gain times volume, with 15 fraction bits dropped: 16384 * 32767 >> 15 is 16383 on the
    // left and 16128 * 32767 >> 15 is 16127 on the right.
    const uint32_t left = 256 * 64 * 32767 >> 15, right = 256 * 63 * 32767 >> 15;
    const uint32_t cvol_l = read_u16(field(vs::em_cvol_l)), cvol_r = read_u16(field(vs::em_cvol_r));
    // A load's first word holds the byte count from bit 12 up and the destination offset below it:
    // 184 samples of 2 bytes are 368. The clears take 736 bytes, two such buffers at a time. In
    // the ramp words the rate sits in the upper half and the faked fraction 0x1234 in the lower.
    const std::vector<uint32_t> expected = {
        0x08000000, synth_state & 0x1FFFFFFF,                 // synthesis state
        0x07000000, decoded_block & 0x1FFFFFFF,               // synthesis at ring offset 0
        0x04000000 | 368 << 12, decoded_block & 0x1FFFFFFF,   // 184 samples into the input area
        0x020004E0, 736, 0x020007C0, 736,                     // both output pairs cleared
        0x0B000020, coef,                                     // filter coefficients
        0x0E000000, filter_state & 0xFFFFFF,                  // pole filter, state carried on
        0x09060000 | cvol_l, 0x7FFC0000,                      // volume left, dry and wet
        0x09040000 | right, static_cast<uint32_t>(static_cast<int32_t>(right - cvol_r) / 8) << 16 | 0x1234,
        0x09000000 | left, static_cast<uint32_t>(static_cast<int32_t>(left - cvol_l) / 8) << 16 | 0x1234,
        0x03010000 | cvol_r, em_state & 0x1FFFFFFF,           // envelope mix, first
    };
    EXPECT_EQ(words(), expected);
    EXPECT_EQ(read_u32(field(vs::ring_offset)), 28u);
    EXPECT_EQ(read_u32(field(vs::used)), 184u);
    EXPECT_EQ(read_u32(field(vs::filter_reinit)), 0u);
    EXPECT_EQ(neighbours.count(game::fn::filter_compute_coefs), 1u);

    // The next pass goes on in the same block with the kept envelope.
    pass();
    // With 392 samples left no synthesis is needed, and the load starts 368 bytes further on. No
    // volume words appear and the mix command is 0x03000000 instead of 0x03010000, since the
    // envelope was not re-targeted.
    const std::vector<uint32_t> next = {0x04000000 | 368 << 12, (decoded_block + 368) & 0x1FFFFFFF,
                                        0x020004E0, 736, 0x020007C0, 736, 0x0B000020, coef,
                                        0x0E000000, filter_state & 0xFFFFFF, 0x03000000, em_state & 0x1FFFFFFF};
    EXPECT_EQ(words(), next);
}

// A block that cannot cover the pass hands its rest over first; the new
// block fills the remainder after it.
TEST_F(VoiceStreamService, ABlockBoundarySplitsTheLoads) {
    // start_playing uses 184 samples and the two passes after it bring that to 552, so 24 are left
    // when the next pass wants 184.
    start_playing();
    pass();
    pass();  // 552 of 576 played
    pass();
    const std::vector<uint32_t> w = words();
    ASSERT_GE(w.size(), 8u);
    EXPECT_EQ(w[4], 0x04000000u | 48 << 12);
    EXPECT_EQ(w[5], (decoded_block + 2 * 552) & 0x1FFFFFFF);
    // The remaining 160 samples, 320 bytes, land at offset 48, right behind the 24 samples from
    // the old block. The fake returns the same address for every block, so the source is
    // decoded_block again.
    EXPECT_EQ(w[6], 0x04000000u | 320 << 12 | 48);
    EXPECT_EQ(w[7], decoded_block & 0x1FFFFFFF);
    EXPECT_EQ(read_u32(field(vs::used)), 160u);
}

TEST_F(VoiceStreamService, FadesRoundToWholePassesAndAFadeToZeroStops) {
    struct Fade {
        int32_t length;
        uint32_t ramp;
    };
    // Lengths go up to the next multiple of 184: 185 becomes 368, and 11010 becomes 60 passes,
    // 11040.
    for (const Fade f : {Fade{0, 0}, Fade{1, 184}, Fade{184, 184}, Fade{185, 368}, Fade{11010, 11040}}) {
        SCOPED_TRACE(f.length);
        set_state(st::idle);
        start_playing();
        call(game::voice_stream_set_volume, 0, f.length);
        pass();
        EXPECT_EQ(read_u32(field(vs::em_seg_end)), f.ramp);
        EXPECT_EQ(state(), f.length == 0 ? st::playing : st::stopping) << "set_volume(0, 0) only mutes";
        call(game::voice_stream_set_volume, 32767, 0);
        pass();
    }
}

TEST_F(VoiceStreamService, TheEndOfAClipReleasesTheTablesOutsideRoom0x35) {
    for (const uint32_t room : {0x10u, at::room_keeping_speech}) {
        SCOPED_TRACE(room);
        write_u32(at::current_room, room);
        set_state(st::idle);
        // Two blocks hold 1152 samples and the seventh playing pass needs up to 1288, so it asks
        // for a third frame and gets the end. start_playing made the first of these passes, so the
        // end falls on the sixth of the eight below and two are left for the release.
        frames_left = 2;
        start_playing();  // the first block
        for (int i = 0; i < 8; i++) pass();  // the second, the end, the release
        const bool keeps = room == at::room_keeping_speech;
        EXPECT_EQ(state(), keeps ? st::stopping : st::idle);
        EXPECT_EQ(read_u8(sg::speech_tables_loaded), keeps ? 1u : 0u);
        EXPECT_EQ(read_u32(sg::speech_pow43_block) != 0, keeps);
    }
}

TEST_F(VoiceStreamService, TwoChannelFramesEndTheClip) {
    channels = 2;
    call(game::voice_stream_start, clip_rom, 4000u);
    for (int i = 0; i < 6; i++) pass();
    EXPECT_EQ(state(), st::stopping);
    EXPECT_EQ(read_u32(field(vs::block)), 0u);
    EXPECT_EQ(read_u32(field(vs::avail)), 0u);
}

// The host's flag store re-targets the envelope in the next pass, through the
// volume hook.
TEST_F(VoiceStreamService, TheHostFlagReTargetsThroughTheVolumeHook) {
    start_playing();
    pass();
    game::hooks::stream_volume_scale.install([](uint8_t*, int32_t v) { return v / 2; });
    // The exchange returns the value it replaced; 0 shows that the earlier passes left no request
    // pending.
    EXPECT_EQ(game::exchange_u16(rdram, field(vs::em_first), 1), 0u);
    pass();
    // The hook is global, so it comes out before the checks and cannot reach another test.
    game::hooks::stream_volume_scale.install(nullptr);
    EXPECT_EQ(read_u16(field(vs::em_ltarget)), static_cast<uint16_t>(256 * 64 * (32767 / 2) >> 15));
    EXPECT_EQ(read_u16(field(vs::em_first)), 0u);
}

TEST_F(VoiceStreamService, PanGlidesTwoStepsAPassAndOutputModesMoveIt) {
    call(game::voice_stream_set_pan, 200, 0);
    // 200 is capped at 127. From 64, 31 passes of 2 steps reach 126; the next has one step left
    // and stops on 127 instead of passing it.
    for (int i = 0; i < 31; i++) pass();
    EXPECT_EQ(read_u16(field(vs::pan_now)), 126u);
    pass();
    EXPECT_EQ(read_u16(field(vs::pan_now)), 127u);
    struct Mode {
        game::vaddr flag;
        uint32_t applied;
    };
    // With the flag for mode 1 the pan goes to the middle, 64; with the one for mode 3 it goes
    // halfway there, (127 + 64) / 2 = 95 rounded down.
    for (const Mode m : {Mode{0, 127}, Mode{at::audio_output_mode1_flag, 64}, Mode{at::audio_output_mode3_flag, 95}}) {
        if (m.flag != 0) write_u8(m.flag, 1);
        write_u16(field(vs::em_pan), 64);
        call(game::voice_stream_update_envelope, sg::voice_stream);
        EXPECT_EQ(read_u16(field(vs::em_pan)), m.applied);
        if (m.flag != 0) write_u8(m.flag, 0);
    }
}

// Inside a segment each side's gain is where its own rate has taken it.
TEST_F(VoiceStreamService, MidSegmentGainsFollowTheirOwnRates) {
    write_u16(field(vs::em_volume), 1000);
    // 20 of 50 elapsed puts the update inside a segment. The two sides hold different values
    // throughout, so a swapped rate or fraction shows up in the recorded calls.
    write_u32(field(vs::em_seg_end), 50);
    write_u32(field(vs::em_delta), 20);
    write_u16(field(vs::em_cvol_l), 300);
    write_u16(field(vs::em_lrate), 7);
    write_u16(field(vs::em_lrate_frac), 0x111);
    write_u16(field(vs::em_cvol_r), 400);
    write_u16(field(vs::em_rrate), 9);
    write_u16(field(vs::em_rrate_frac), 0x222);
    neighbours.fake(game::fn::ramp_value_at, [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) + 1; });
    call(game::voice_stream_update_envelope, sg::voice_stream);
    std::vector<std::vector<uint32_t>> ramps;
    for (const test::DeclaredCall& r : neighbours.calls_to(game::fn::ramp_value_at)) {
        ramps.push_back(r.words({"start", "elapsed", "rate", "fraction"}));
    }
    EXPECT_EQ(ramps, (std::vector<std::vector<uint32_t>>{{300, 20, 7, 0x111}, {400, 20, 9, 0x222}}));
    EXPECT_EQ(read_u16(field(vs::em_cvol_l)), 301u);
    EXPECT_EQ(read_u16(field(vs::em_cvol_r)), 401u);
}

// The real decoder behind the player: frames of coded pairs served by the
// fake DMA routine and decoded whenever a pass has used up its block.
class VoiceStreamEndToEnd : public VoiceStreamService {
protected:
    void SetUp() override {
        VoiceStreamService::SetUp();
        plant_speech_decoder_data(rdram);
        // 576 samples at a rate of 20 kHz last 28.8 ms, which at 40 kbit/s is 1152 bits, the 144
        // bytes of a frame.
        write_u32(sg::speech_bitrate_table + 4 * 8, 40);
        write_u32(sg::speech_rate_table, 20);  // 144-byte frames
        huffman = build_speech_huffman_assets({{1, {{0b1, 1, 0, 0}, {0b01, 2, 0, 1}, {0b001, 3, 1, 0}, {0b000, 3, 1, 1}}},
                                               {32, {{0b1, 1, 0}, {0b0, 1, 15}}}});
        enter(game::fn::speech_decoder_open.address, game::speech_decoder_open);
        neighbours.fake(game::fn::speech_decoder_next_frame, [this](uint8_t* r, recomp_context* c) {
            game::speech_decoder_next_frame(r, c);
            blocks += c->r2 != 0 ? 1 : 0;
        });
    }
    void start_clip(int frames) {
        BitWriter w;
        for (int f = 0; f < frames; f++) {
            SpeechFrame frame;
            frame.big_values = 1;
            // The code 000 stands for the pair (1, 1) in table 1, and two sign bits follow it; the
            // first sign flips from frame to frame.
            frame.granule.put(0b000, 3).put(static_cast<uint32_t>(f & 1), 1).put(0, 1);  // lines 0 and 1
            put_speech_frame(w, frame);
        }
        plant_clip(w.data());
        call(game::voice_stream_start, clip_rom, static_cast<uint32_t>(w.data().size()));
    }
    int blocks = 0;
};

TEST_F(VoiceStreamEndToEnd, AClipPlaysEveryFrameButTheFirstThenReleasesItsTables) {
    for (const uint32_t room : {0x10u, at::room_keeping_speech}) {
        SCOPED_TRACE(room);
        write_u32(at::current_room, room);
        set_state(st::idle);
        blocks = 0;
        start_clip(6);
        int passes = 0;
        for (; passes < 100 && state() != st::stopping; passes++) pass();
        EXPECT_EQ(blocks, 5);
        // Five waiting passes, then 2880 samples at 184 a pass: 15 whole passes after integer
        // division, so at least 20.
        EXPECT_GE(passes, 5 + 5 * 576 / 184) << "every block plays out";
        for (int i = 0; i < 3; i++) pass();
        const bool keeps = room == at::room_keeping_speech;
        EXPECT_EQ(state(), keeps ? st::stopping : st::idle);
        EXPECT_EQ(read_u8(sg::speech_tables_loaded), keeps ? 1u : 0u);
        EXPECT_EQ(read_u32(sg::speech_pow43_block) != 0, keeps);
        if (!keeps) {
            EXPECT_EQ(game_heap_largest_free(rdram), heap_free_at_start) << "the three tables and the 32 KB block";
        }
    }
}

} // namespace
} // namespace test
