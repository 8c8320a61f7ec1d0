// The frame build: clients run first, then chunk after chunk the buses are
// pulled, their returns mixed, their filters run and the chunk saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/audio/effects.h"
#include "game/audio/external_routines.h"
#include "game/dialogue/speech.h"
#include "game/kernel/standard_library.h"
#include "synth_fixture.h"

namespace frame_build_test {

using namespace game::audio;
using audio_test::hex;
using audio_test::names;
using game::vaddr;
using Lines = std::vector<std::string>;

// Each bus pull is replaced by a marker command naming the bus and time.
class SynthFrame : public audio_test::SynthFixture {
protected:
    static constexpr vaddr handler_a = 0x15700000, handler_b = 0x15700100;

    void SetUp() override {
        SynthFixture::SetUp();
        neighbours.fake(game::fn::fx_bus_pull, [](uint8_t* rdram, recomp_context* c) {
            const vaddr cmd = U32(c->r5);
            game::write_u32(rdram, cmd, 0x07000000 | U32(c->r6));
            game::write_u32(rdram, cmd + 4, U32(c->r4));
            c->r2 = game::reg_of(cmd + 8);
        });
        output = reserve(0x2000);
        count = reserve(4);
    }
    static std::string marker(uint32_t bus, uint32_t time) { return "op7 " + hex(0x07000000 | bus) + " " + hex(time); }

    vaddr add_client(vaddr handler) {
        const vaddr client = reserve(audio_client::size);
        write_u32(client + audio_client::handler, handler);
        call(game::synth_add_client, client);
        return client;
    }
    Lines frame(int32_t samples) {
        return written([&](vaddr cmd) { return static_cast<vaddr>(call(game::synth_frame_build, cmd, count, output, samples)); });
    }
    uint32_t clock() { return read_u32(synth + synthesizer::sample_clock); }

    vaddr output = 0, count = 0;
};

TEST_F(SynthFrame, A736SampleFrameIsFourChunksEachSaved) {
    make_synth();
    neighbours.fake(handler_a, 1000000);
    add_client(handler_a);
    const uint32_t out = output & 0x1FFFFFFF;
    output = out;
    Lines want;
    for (uint32_t k = 0; k < 4; k++) {
        Lines chunk = {"clear 4E0 2E0", "clear 7C0 2E0", marker(0, 184 * k), "mix 7FFF 7C0 650", "mix 7FFF 7C0 4E0",
                       "interleave", "save 0 2E0 " + hex(out + 736 * k)};
        want.insert(want.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(frame(736), want);
    EXPECT_EQ(read_u32(count), 28u);
    EXPECT_EQ(clock(), 736u);

    // A shorter frame is one chunk, still saved whole.
    const Lines short_frame = frame(100);
    EXPECT_EQ(short_frame.size(), 7u);
    EXPECT_EQ(short_frame[2], marker(0, 736));
    EXPECT_EQ(short_frame.back(), "save 0 2E0 " + hex(out));
    EXPECT_EQ(clock(), 836u);
}

TEST_F(SynthFrame, NoClientsNoCommands) {
    make_synth();
    write_u32(count, 99);
    EXPECT_TRUE(frame(736).empty());
    EXPECT_EQ(read_u32(count), 0u);
    EXPECT_EQ(clock(), 0u);
}

// The clients due within the frame run first, in due order and as often as
// they fall due, each with the parameter time at its due time rounded down
// to 16; one due at the frame's end waits.
TEST_F(SynthFrame, ClientsDueInTheFrameRunFirst) {
    make_synth();
    std::vector<std::pair<char, uint32_t>> calls;
    neighbours.fake(handler_a, [&](uint8_t*, recomp_context* c) {
        calls.emplace_back('a', param_time());
        c->r2 = 10000;  // 220 samples at 22,020 Hz
    });
    neighbours.fake(handler_b, [&](uint8_t*, recomp_context* c) {
        calls.emplace_back('b', param_time());
        c->r2 = 1000000;
    });
    const vaddr a = add_client(handler_a);
    const vaddr b = add_client(handler_b);
    write_u32(b + audio_client::due, 300);
    const vaddr c = add_client(handler_b);
    write_u32(c + audio_client::due, 736);  // exactly at the end
    frame(736);
    using Calls = std::vector<std::pair<char, uint32_t>>;
    EXPECT_EQ(calls, (Calls{{'a', 0}, {'a', 208}, {'b', 288}, {'a', 432}, {'a', 656}}));
    EXPECT_EQ(read_u32(a + audio_client::due), 880u);
    EXPECT_EQ(read_u32(b + audio_client::due), 300u + 22020u);
    EXPECT_EQ(param_time(), 736u) << "the next due, rounded down to 16";
    EXPECT_EQ(neighbours.calls_to(handler_a)[0].args[0], a) << "the handler is given its client";
}

// A client none of whose due times lies ahead of the clock (so none is
// chosen) ends the calls; the frame is built all the same.
TEST_F(SynthFrame, NoDueClientEndsTheCalls) {
    make_synth();
    neighbours.fake(handler_a, 1000000);
    const vaddr client = add_client(handler_a);
    write_u32(client + audio_client::due, 0x90000000);
    EXPECT_EQ(frame(184).size(), 7u);
    EXPECT_EQ(neighbours.count(handler_a), 0u);
}

TEST_F(SynthFrame, TheSpeechStreamMayFillTheChunkItself) {
    make_synth();
    neighbours.fake(handler_a, 1000000);
    add_client(handler_a);
    int32_t answer = 0;
    neighbours.fake(game::fn::voice_stream_service, [&](uint8_t* rdram, recomp_context* c) {
        const vaddr pointer = U32(c->r5);
        const vaddr cmd = game::read_u32(rdram, pointer);
        if (answer != 0) {
            game::write_u32(rdram, cmd, 0x0F000000);
            game::write_u32(rdram, cmd + 4, 0x5EEC4);
            game::write_u32(rdram, pointer, cmd + 8);
        }
        c->r2 = static_cast<gpr>(answer);
    });
    const auto head = [&] {
        const Lines lines = frame(184);
        return Lines(lines.begin(), lines.begin() + 3);
    };
    EXPECT_EQ(head(), (Lines{"clear 4E0 2E0", "clear 7C0 2E0", marker(0, 0)}));
    EXPECT_EQ(neighbours.count(game::fn::voice_stream_service), 0u) << "not called while idle";

    write_u32(game::audio_ext::speech_stream_state, 1);
    EXPECT_EQ(head(), (Lines{"clear 4E0 2E0", "clear 7C0 2E0", marker(0, 184)}));
    ASSERT_EQ(neighbours.count(game::fn::voice_stream_service), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::voice_stream_service)[0].u32("samples"), 184u);

    answer = 1;
    EXPECT_EQ(head(), (Lines{"loop 5EEC4", marker(0, 368), "mix 7FFF 7C0 650"}));
}

// A filtered bus goes first and its filter runs right after its return is
// mixed; the other bus starts with a cleared send.
TEST_F(SynthFrame, BusesInOrderWithTheirFilters) {
    const vaddr params = place_words({1, 64, 0, 8, 0, 0, 0x4000, 0, 0, 0});
    make_synth({.buses = 2, .rate = 32000, .fx_type = {6, 6}, .fx_params = {params, params}});
    neighbours.fake(handler_a, 1000000);
    add_client(handler_a);
    const auto filter_of = [&](uint32_t b) { return read_u32(bus(b) + fx_bus::filter); };
    const auto history = [&](uint32_t b, uint32_t side) { return hex(read_u32(filter_of(b) + lowpass_filter::state[side]) & 0x1FFFFFFF); };
    const Lines mixes = {"mix 7FFF 7C0 650", "mix 7FFF 7C0 4E0"};
    const auto chunk = [&] {
        const Lines lines = frame(184);
        return Lines(lines.begin(), lines.end() - 2);
    };

    Lines plain = {"clear 4E0 2E0", "clear 7C0 2E0", marker(0, 0)};
    plain.insert(plain.end(), mixes.begin(), mixes.end());
    plain.push_back("clear 7C0 2E0");
    plain.push_back(marker(1, 0));
    plain.insert(plain.end(), mixes.begin(), mixes.end());
    EXPECT_EQ(chunk(), plain) << "no filter: bus 0 first";

    const vaddr filter = filter_of(1);
    write_u16(filter + lowpass_filter::cutoff, 2000);
    write_u16(filter + lowpass_filter::resonance, 5);
    write_u32(filter + lowpass_filter::first, 1);
    const std::string book = "book 20 " + hex((filter + lowpass_filter::coefficients) & 0x1FFFFFFF);
    Lines filtered = {"clear 4E0 2E0", "clear 7C0 2E0", marker(1, 184)};
    filtered.insert(filtered.end(), mixes.begin(), mixes.end());
    for (const std::string& line : {book, "filter 0 4E0 0 " + history(1, 0), "filter 0 650 0 " + history(1, 1),
                                    std::string("clear 7C0 2E0"), marker(0, 184)}) {
        filtered.push_back(line);
    }
    filtered.insert(filtered.end(), mixes.begin(), mixes.end());
    EXPECT_EQ(chunk(), filtered);
    EXPECT_EQ(read_u16(filter + lowpass_filter::resonance), 10u) << "raised to 10 by the design";
    EXPECT_EQ(read_u32(filter + lowpass_filter::first), 0u);
    // Designed at the synthesizer's output rate: a record of the same cutoff
    // and resonance designed at that rate has the same coefficients (and
    // one designed at the voice filter's 22050 Hz does not).
    const auto designed_at = [&](float rate) {
        const vaddr copy = reserve(lowpass_filter::size);
        write_u16(copy + lowpass_filter::cutoff, 2000);
        write_u16(copy + lowpass_filter::resonance, 10);
        call(game::filter_compute_coefs, copy, game::float_bits(rate));
        return bytes_at(copy + lowpass_filter::coefficients, 32);
    };
    EXPECT_EQ(bytes_at(filter + lowpass_filter::coefficients, 32), designed_at(32000.0f));
    EXPECT_NE(designed_at(32000.0f), designed_at(22050.0f));

    // Coefficients are designed again only when flagged.
    write_u16(filter + lowpass_filter::coefficients, 0x1234);
    chunk();
    EXPECT_EQ(read_u16(filter + lowpass_filter::coefficients), 0x1234u);
}

TEST_F(SynthFrame, ReturnsAreMixedByTheBusMode) {
    make_synth();
    neighbours.fake(handler_a, 1000000);
    add_client(handler_a);
    const struct {
        uint8_t stereo, invert;
        Lines mixes;
    } rows[] = {
        {0, 0, {"mix 7FFF 7C0 650", "mix 7FFF 7C0 4E0"}},
        {0, 1, {"mix 8000 7C0 650", "mix 7FFF 7C0 4E0"}},
        {1, 0, {"mix 7FFF 7C0 650"}},
        {1, 1, {"mix 8000 7C0 4E0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.stereo) << int(row.invert));
        write_u8(game::audio_at::fx_bus_stereo, row.stereo);
        write_u8(game::audio_at::fx_bus_invert, row.invert);
        const Lines lines = frame(184);
        EXPECT_EQ(Lines(lines.begin() + 3, lines.end() - 2), row.mixes);
    }
}

// Voices of gain group 64 and up are pulled first and their mix scaled by
// the largest group's gain; then the others, and retired voices on bus 0.
// The bus's gain constant is planted apart from the voice's, and the root
// comes from the kernel's sqrtf.
TEST_F(SynthFrame, GroupedVoicesShareOneGain) {
    make_synth({.pvoices = 6, .buses = 2});
    write_f32(game::audio_at::bus_class_gain_scale, 30000.0f);
    std::vector<float> roots;
    neighbours.fake(game::fn::sqrtf, [&](uint8_t*, recomp_context* c) {
        roots.push_back(c->f12.fl);
        c->f0.fl = std::sqrt(c->f12.fl);
    });
    const vaddr wave = wave_table({.frames = 100});
    struct Voice {
        uint8_t group;
        bool playing;
        vaddr voice = 0, pv = 0;
    };
    const auto pull_bus = [&](uint32_t b) {
        return written([&](vaddr cmd) { return static_cast<vaddr>(call(game::bus_pull_voices, 0, cmd, b, count)); });
    };
    const auto make = [&](uint8_t group, bool playing, int16_t b) {
        Voice v{group, playing};
        v.voice = new_voice(10, b);
        v.pv = pvoice_of(v.voice);
        if (playing) {
            set_param_time(0);
            start(v.voice, {.wave = wave, .gain_group = group});
        }
        write_u8(v.pv + pvoice::gain_group, group);
        return v;
    };
    const Voice loud = make(70, false, 0), louder = make(65, false, 0);
    make(3, true, 0);   // counted: it writes commands
    make(10, false, 0); // not counted: silent
    const Lines lines = pull_bus(0);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 2), (Lines{"gain 4E0 x8 f296F", "gain 650 x8 f296F"}))
        << "m = 70 - 62 = 8: 30000 / sqrt(8) = 10606.6, rounded";
    EXPECT_EQ(roots, std::vector<float>{8.0f});
    EXPECT_EQ(read_u32(count), 3u);

    // A voice whose owner lost its physical voice is pulled with the others.
    write_u32(louder.voice + synth_voice::pvoice, 0);
    write_u32(loud.voice + synth_voice::pvoice, 0);
    EXPECT_EQ(names(pull_bus(0))[0], "book");

    // A lone grouped voice on bus 1: 65536 / m up to m = 6, rounded; the
    // root from m = 7.
    const Voice alone = make(64, false, 1);
    const struct {
        uint8_t group;
        const char* gain;
        std::vector<float> roots;
    } rows[] = {
        {68, "x6 f2AAB", {}},      // 10922.67
        {69, "x7 f2C4B", {7.0f}},  // 30000 / sqrt(7) = 11338.93
        {64, "x2 f8000", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.group));
        roots.clear();
        write_u8(alone.pv + pvoice::gain_group, row.group);
        EXPECT_EQ(pull_bus(1), (Lines{std::string("gain 4E0 ") + row.gain, std::string("gain 650 ") + row.gain}));
        EXPECT_EQ(roots, row.roots);
    }
    // Retired voices (no owner) finish only on bus 0.
    const Voice retired = make(0, true, 1);
    write_u32(retired.pv + pvoice::owner, 0);
    EXPECT_EQ(pull_bus(1).size(), 2u);
}

// A list that fills stops taking commands; the frame's count says how many
// there are. Reported once.
TEST_F(SynthFrame, AFullListStopsTakingCommands) {
    enter(game::fn::fx_bus_pull.address, game::fx_bus_pull);  // writes through the bounded writer
    make_synth();
    neighbours.fake(handler_a, 1000000);
    add_client(handler_a);
    write_u32(game::audio_at::audio_list_capacity, 10);
    write_u32(list + 80, 0xDEADBEEF);
    testing::internal::CaptureStderr();
    const vaddr end = static_cast<vaddr>(call(game::synth_frame_build, list, count, output, 736));
    frame(736);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(end, list + 80);
    EXPECT_EQ(read_u32(count), 10u);
    EXPECT_EQ(read_u32(list + 80), 0xDEADBEEFu) << "nothing past the list";
    EXPECT_EQ(clock(), 1472u) << "the frame's time still passes";
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 1);
}

} // namespace frame_build_test
