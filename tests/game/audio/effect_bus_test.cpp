// The pull of an effect bus: the send written into the delay lines, the tap
// sections, their filters and chorus, and the transfers of a circular line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/audio/effects.h"
#include "support/audio_data.h"
#include "synth_fixture.h"

namespace effect_bus_test {

using namespace game::audio;
using audio_test::hex;
using audio_test::names;
using game::vaddr;
using Lines = std::vector<std::string>;

struct Section {
    uint32_t in = 100, out = 300;
    int32_t feedback = 0x1000, feed_forward = 0x2000, gain = 0x3000;
    uint32_t rate = 0, depth = 0, cutoff = 0;
};

class EffectBus : public audio_test::SynthFixture {
protected:
    static constexpr uint32_t length = 1024;  // samples per line

    void make(const std::vector<Section>& sections) {
        std::vector<uint32_t> words = {static_cast<uint32_t>(sections.size()), length};
        for (const Section& s : sections) {
            for (uint32_t w : {s.in, s.out, static_cast<uint32_t>(s.feedback), static_cast<uint32_t>(s.feed_forward),
                               static_cast<uint32_t>(s.gain), s.rate, s.depth, s.cutoff}) {
                words.push_back(w);
            }
        }
        make_synth({.fx_type = {6, 0}, .fx_params = {place_words(words), 0}});
        unit = read_u32(bus(0) + fx_bus::effect);
    }
    vaddr section(uint32_t i) { return read_u32(unit + effect_unit::sections) + delay_section::size * i; }
    vaddr base(uint32_t line) { return read_u32(unit + effect_unit::line_base[line]); }
    vaddr position(uint32_t line) { return read_u32(unit + effect_unit::write_position[line]); }
    static std::string at(vaddr a) { return hex(a & 0x1FFFFFFF); }
    Lines pull() { return written([&](vaddr cmd) { return static_cast<vaddr>(call(game::fx_bus_pull, 0, cmd, 0)); }); }

    vaddr unit = 0;
};

// A mono bus: the send's two sides averaged, saved at the write position,
// then each section: its input tap (split at the line's start), its output
// tap, the feed-forward and feedback mixes and their saves, the gain into
// the return.
TEST_F(EffectBus, AMonoSectionGolden) {
    make({Section{}});
    const vaddr b0 = base(0);
    const Lines want = {
        "mix C000 7C0 7C0", "mix 4000 930 7C0",  // (left + right) / 2
        "save 7C0 170 " + at(b0),
        "clear 930 170",
        "load 0 C8 " + at(b0 + 1848), "load C8 A8 " + at(b0),  // 200 bytes behind: wrapped to the end
        "load 170 170 " + at(b0 + 1448),
        "mix 2000 0 170", "save 170 170 " + at(b0 + 1448),
        "mix 1000 170 0", "save 0 C8 " + at(b0 + 1848), "save C8 A8 " + at(b0),
        "save 170 170 " + at(b0 + 1448),  // without chorus and filter the output is saved twice
        "mix 6000 170 930",                // the gain doubled on a mono bus
        "move 930 7C0 170",
    };
    EXPECT_EQ(pull(), want);
    EXPECT_EQ(position(0), b0 + 368);
    EXPECT_EQ(position(1), base(1)) << "the second line rests on a mono bus";
}

// On a mono bus a section's gain is scaled and truncated toward zero; a
// result of 0x8000 or more, or negative, is sent as 0x7FFF.
TEST_F(EffectBus, SectionGainsOnAMonoBus) {
    const float planted = test::planted::mono_gain_scale;
    const struct {
        int32_t gain;
        float scale;
        const char* mix;  // "" for none
    } rows[] = {{0, planted, ""},
                {0x3000, planted, "mix 6000 170 930"},
                {0x3FFF, planted, "mix 7FFE 170 930"},
                {0x4000, planted, "mix 7FFF 170 930"},
                {-0x100, planted, "mix 7FFF 170 930"},
                {0x3000, 1.7f, "mix 5199 170 930"},  // 20889.6
                {0x4000, 1.7f, "mix 6CCC 170 930"},  // 27852.8
                {-1, 0.3f, "mix 0 170 930"}};        // -0.3 goes to 0, not below it
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.gain << " x " << row.scale);
        write_u32(game::audio_at::audio_globals, 0);
        write_u32(game::audio_at::audio_synthesizer, 0);
        write_f32(game::audio_at::mono_gain_scale, row.scale);
        make({Section{.gain = row.gain}});
        const Lines lines = pull();
        EXPECT_EQ(lines[lines.size() - 2], *row.mix ? std::string(row.mix) : std::string("save 170 170 ") + at(base(0) + 1448))
            << "a section without gain still feeds its line";
    }
}

// A section with chorus reads its output tap through the resampler and
// never saves it back; only its feedback writes the line.
TEST_F(EffectBus, AChorusSectionSavesOnlyItsInput) {
    make({Section{.rate = 500, .depth = 100}});
    const Lines lines = pull();
    const Lines want = {"mix", "mix", "save", "clear", "load", "load", "load", "resample", "mix", "mix", "save", "save",
                        "mix", "move"};
    EXPECT_EQ(names(lines), want);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "save 170 170 " + at(base(0) + 1448)), 0);
}

// A stereo bus in inverted mode: line 0 runs with negated coefficients and
// its output goes at -3 dB into the dry right; line 1 with the stored ones.
TEST_F(EffectBus, AStereoInvertedBusNegatesLineZero) {
    make({Section{.feedback = 0x1000, .feed_forward = 0x2000, .gain = 0x3000}});
    write_u8(game::audio_at::fx_bus_stereo, 1);
    write_u8(game::audio_at::fx_bus_invert, 1);
    const Lines lines = pull();
    std::vector<std::string> mixes;
    for (const std::string& l : lines) {
        if (l.rfind("mix", 0) == 0) mixes.push_back(l);
    }
    EXPECT_EQ(mixes, (Lines{"mix E000 0 170", "mix F000 170 0", "mix 3000 170 930", "mix 5A82 930 650",
                            "mix 2000 0 170", "mix 1000 170 0", "mix 3000 170 930"}));
    EXPECT_EQ(read_u16(section(0) + delay_section::feed_forward), 0x2000u) << "restored by the second line";
    EXPECT_EQ(read_u16(section(0) + delay_section::feedback), 0x1000u);
    EXPECT_EQ(lines[1], "save 930 170 " + at(base(1))) << "the right send into line 1";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "load 7C0 170 " + at(base(1))), lines.end())
        << "line 1 read after line 0";
    EXPECT_EQ(position(1), base(1) + 368);
}

// Each bus by its own two mode bytes: a mono bus averages its send and is
// never negated, inverted or not; a stereo bus mixes line 0's output into
// the dry left, or negates line 0 and mixes into the dry right when
// inverted. The other bus's bytes say otherwise.
TEST_F(EffectBus, EachBusRunsByItsOwnModeBytes) {
    struct Coefficients {
        int32_t feedback, feed_forward, gain;
    } const coefficients[2] = {{0x1000, 0x2000, 0x3000}, {0x0C00, 0x2400, 0x1800}};
    vaddr lists[2];
    for (uint32_t b = 0; b < 2; b++) {
        const Coefficients& c = coefficients[b];
        lists[b] = place_words({1, length, 100 + 8 * b, 300 + 8 * b, static_cast<uint32_t>(c.feedback),
                                static_cast<uint32_t>(c.feed_forward), static_cast<uint32_t>(c.gain), 0, 0, 0});
    }
    make_synth({.buses = 2, .fx_type = {6, 6}, .fx_params = {lists[0], lists[1]}});
    const auto word = [](int32_t v) { return hex(static_cast<uint32_t>(v) & 0xFFFF); };
    for (uint32_t b = 0; b < 2; b++) {
        for (uint8_t stereo : {0, 1}) {
            for (uint8_t invert : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "bus " << b << " stereo " << int(stereo) << " invert " << int(invert));
                write_u8(game::audio_at::fx_bus_stereo + b, stereo);
                write_u8(game::audio_at::fx_bus_invert + b, invert);
                write_u8(game::audio_at::fx_bus_stereo + (1 - b), 1 - stereo);
                write_u8(game::audio_at::fx_bus_invert + (1 - b), 1 - invert);
                const vaddr unit = read_u32(bus(b) + fx_bus::effect);
                const vaddr written_at = read_u32(unit + effect_unit::write_position[0]);
                const Lines lines =
                    written([&](vaddr cmd) { return static_cast<vaddr>(call(game::fx_bus_pull, 0, cmd, b)); });

                const Coefficients& c = coefficients[b];
                const int32_t sign = stereo && invert ? -1 : 1;
                const auto section = [&](int32_t s) {
                    return Lines{"mix " + word(s * c.feed_forward) + " 0 170", "mix " + word(s * c.feedback) + " 170 0",
                                 "mix " + word(stereo ? c.gain : 2 * c.gain) + " 170 930"};
                };
                Lines want;
                if (!stereo) want = {"mix C000 7C0 7C0", "mix 4000 930 7C0"};
                for (const std::string& l : section(sign)) want.push_back(l);
                if (stereo) {
                    want.push_back(std::string("mix 5A82 930 ") + (invert ? "650" : "4E0"));
                    for (const std::string& l : section(1)) want.push_back(l);
                }
                Lines mixes;
                for (const std::string& l : lines) {
                    if (l.rfind("mix", 0) == 0) mixes.push_back(l);
                }
                EXPECT_EQ(mixes, want);
                const auto first_save = std::find_if(lines.begin(), lines.end(),
                                                     [](const std::string& l) { return l.rfind("save", 0) == 0; });
                ASSERT_NE(first_save, lines.end());
                EXPECT_EQ(*first_save, "save 7C0 170 " + at(written_at))
                    << "the send into this bus's line";
                EXPECT_EQ(read_u16(read_u32(unit + effect_unit::sections) + delay_section::feed_forward),
                          static_cast<uint32_t>(c.feed_forward))
                    << "the stored coefficients after the chunk";
            }
        }
    }
}

// A section reading where the one before ended takes its output buffer as
// its input instead of loading.
TEST_F(EffectBus, ChainedSectionsSwapBuffers) {
    make({Section{.in = 50, .out = 0, .feedback = 0, .feed_forward = 0x1000, .gain = 0},
          Section{.in = 0, .out = 100, .feedback = 0, .feed_forward = 0x1000, .gain = 0}});
    write_u32(unit + effect_unit::write_position[0], base(0) + 1000);
    const Lines lines = pull();
    const auto loads = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("load", 0) == 0; });
    EXPECT_EQ(loads, 3) << "input and output of the first, only the output of the second";
    EXPECT_NE(std::find(lines.begin(), lines.end(), "mix 1000 170 0"), lines.end()) << "the second mixes 0x170 into 0x000";
}

TEST_F(EffectBus, TheWritePositionWrapsAtTheEnd) {
    make({Section{}});
    const vaddr b0 = base(0), end = b0 + 2 * length;
    write_u32(unit + effect_unit::write_position[0], end - 368);
    pull();
    EXPECT_EQ(position(0), end) << "at the end, not beyond it";
    const Lines lines = pull();
    EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 4), (Lines{"save 7C0 0 " + at(end), "save 7C0 170 " + at(b0)}));
    EXPECT_EQ(position(0), b0 + 368);
}

TEST_F(EffectBus, CircularTransfers) {
    make({Section{}});
    const vaddr b0 = base(0), end = b0 + 2 * length;
    const auto save = [&](vaddr p) {
        return written([&](vaddr cmd) { return static_cast<vaddr>(call(game::reverb_save_buffer, unit, 0, p, 0x4E0, cmd)); });
    };
    const auto load = [&](vaddr p, uint32_t samples) {
        return written([&](vaddr cmd) { return static_cast<vaddr>(call(game::delay_line_load, unit, 0, p, 0x170, samples, cmd)); });
    };
    EXPECT_EQ(save(b0 + 100), (Lines{"save 4E0 170 " + at(b0 + 100)}));
    EXPECT_EQ(save(end - 368), (Lines{"save 4E0 170 " + at(end - 368)}));
    EXPECT_EQ(save(end - 100), (Lines{"save 4E0 64 " + at(end - 100), "save 544 10C " + at(b0)})) << "100 + 268 bytes";
    EXPECT_EQ(save(b0 - 100), (Lines{"save 4E0 64 " + at(end - 100), "save 544 10C " + at(b0)})) << "below the base: moved up";
    EXPECT_EQ(load(end - 100, 184), (Lines{"load 170 64 " + at(end - 100), "load 1D4 10C " + at(b0)}));
    EXPECT_EQ(load(b0 + 2, 10), (Lines{"load 170 14 " + at(b0 + 2)}));
    EXPECT_EQ(load(end, 184), (Lines{"load 170 0 " + at(end), "load 170 170 " + at(b0)}));
}

TEST_F(EffectBus, ASectionFilterRunsInTheWorkBuffer) {
    make({Section{.cutoff = 0x2000}});
    const vaddr filter = read_u32(section(0) + delay_section::filter);
    ASSERT_NE(filter, 0u);
    write_u32(filter + lowpass_filter::first, 1);
    const Lines lines = written([&](vaddr cmd) { return static_cast<vaddr>(call(game::section_filter_emit, filter, 1, 0x170, cmd)); });
    const std::string state = at(read_u32(filter + lowpass_filter::state[1]));
    EXPECT_EQ(lines, (Lines{"book 20 " + at(filter + lowpass_filter::coefficients),
                            "filter 1 " + hex(read_u16(filter + lowpass_filter::gain)) + " 1 " + state}));
    EXPECT_EQ(read_u32(filter + lowpass_filter::first), 0u);
    // In the pull it follows the feedback and the output is not saved twice.
    const Lines whole = pull();
    const Lines pulled = names(whole);
    EXPECT_EQ(std::count(pulled.begin(), pulled.end(), "filter"), 1);
    EXPECT_EQ(std::count(whole.begin(), whole.end(),
                         "filter 0 " + hex(read_u16(filter + lowpass_filter::gain)) + " 1 " +
                             at(read_u32(filter + lowpass_filter::state[0]))),
              1)
        << "the first line's state, over the section's output at 170";
    EXPECT_EQ(std::count(pulled.begin(), pulled.end(), "save"), 4);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), "book 20 " + at(filter + lowpass_filter::coefficients)), 1)
        << "the section's own filter, its coefficients loaded";
}

TEST_F(EffectBus, TheChorusIsATriangle) {
    make({Section{.rate = 500, .depth = 100}});
    const vaddr s = section(0);
    write_f32(s + delay_section::chorus_step, 0.25f);
    write_f32(s + delay_section::chorus_depth, 8.0f);
    const auto step = [&](int32_t samples) {
        call(game::chorus_lfo_step, s, samples);
        return ctx.f0.fl;
    };
    EXPECT_EQ(read_f32(s + delay_section::chorus_phase), 1.0f);
    // depth × (|phase| - 1), the phase wrapping from above 2 down by 4.
    EXPECT_EQ(step(2), 4.0f);   // 1.5
    EXPECT_EQ(step(2), 8.0f);   // 2.0
    EXPECT_EQ(step(2), 4.0f);   // 2.5 - 4 = -1.5
    EXPECT_EQ(step(4), -4.0f);  // -0.5
    EXPECT_EQ(step(2), -8.0f);  // 0
    EXPECT_EQ(step(4), 0.0f);   // 1.0
}

// The chorus reads about 184 samples around the moving tap, aligned to 4
// samples, and resamples them into the output buffer. A carry and a read
// offset from earlier chunks are planted, so that each shows.
TEST_F(EffectBus, TheChorusResamplesItsTap) {
    make({Section{.in = 100, .out = 300, .rate = 500, .depth = 100}});
    const vaddr s = section(0);
    const vaddr chorus = read_u32(s + delay_section::chorus);
    write_f32(s + delay_section::chorus_step, 0.0f);
    write_f32(s + delay_section::chorus_phase, 1.5f);
    write_f32(s + delay_section::chorus_depth, 20.0f);  // value 20 * 0.5 = 10 over a distance of 200
    write_f32(chorus + chorus_resampler::carry, 0.375f);
    write_u32(s + delay_section::chorus_offset, 6);
    write_u32(unit + effect_unit::write_position[0], base(0) + 1002);
    const Lines lines = written([&](vaddr cmd) { return static_cast<vaddr>(call(game::reverb_load_output, unit, s, 0, 0x170, cmd)); });
    // ratio 1 - 1638/32768: 184 x ratio + 0.375 = 175.18, 175 samples and a
    // carry; read at 1002 + 2 x (6 - 300) = 414, three samples past a
    // 4-sample boundary.
    const float ratio = 1.0f - 1638.0f / 32768.0f;
    const float wanted = 184.0f * ratio + 0.375f;
    const int32_t samples = static_cast<int32_t>(wanted);
    ASSERT_EQ(samples, 175);
    EXPECT_EQ(lines, (Lines{"load 2E0 " + hex(2 * (samples + 3)) + " " + at(base(0) + 408),
                            "resample " + at(read_u32(chorus + chorus_resampler::state[0])) + " first1 p" + hex(32768 - 1638) +
                                " i2E6 s1"}));
    EXPECT_EQ(static_cast<int32_t>(read_u32(s + delay_section::chorus_offset)), 6 + samples - 184);
    EXPECT_FLOAT_EQ(read_f32(chorus + chorus_resampler::carry), wanted - samples);
    EXPECT_EQ(read_u32(chorus + chorus_resampler::first), 0u);
}

TEST_F(EffectBus, ABusWithoutAnEffectReturnsSilence) {
    make_synth({.fx_type = {0, 0}});
    EXPECT_EQ(pull(), (Lines{"clear 7C0 170"}));
}

} // namespace effect_bus_test
