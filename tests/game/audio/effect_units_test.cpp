// Effect units made from parameter lists, their section parameters, and
// the bus and voice low-pass filters.
#include <gtest/gtest.h>

#include <cmath>

#include "game/audio/effects.h"
#include "game/audio/filter_design.h"
#include "synth_fixture.h"

namespace effect_units_test {

using namespace game::audio;
using game::vaddr;

class EffectUnits : public audio_test::SynthFixture {
protected:
    // A list: 2 sections on a line of the given length.
    vaddr two_sections(uint32_t length) {
        return place_words({2, length,
                            // input, output, feedback, feed-forward, gain, chorus rate, depth, cutoff
                            16, 116, 0x1111, 0x2222, 0x3333, 0, 0xDEAD, 0x1000,
                            200, 400, 0x4444, 0x5555, 0x6666, 1000, 250, 0});
    }
    vaddr section(vaddr unit, uint32_t i) { return read_u32(unit + effect_unit::sections) + delay_section::size * i; }
    uint32_t set(vaddr unit, int32_t id, int32_t value) {
        const vaddr v = reserve(4);
        write_u32(v, static_cast<uint32_t>(value));
        return static_cast<uint32_t>(call(game::synth_set_fx_param, unit, static_cast<uint32_t>(id), v));
    }
};

TEST_F(EffectUnits, AUnitIsBuiltFromItsList) {
    // Garbage where the lines will be, to see them cleared; the lines are
    // longer than a 16-bit count reaches.
    const uint32_t length = 70000;
    const vaddr list = two_sections(length);
    // The parameter setter's two depth scales apart from the creation's, so
    // that the creation shows which it reads.
    write_f32(game::audio_at::chorus_tap_scale, 640.0f);
    write_f32(game::audio_at::chorus_depth_param_scale, 320.0f);
    make_synth({.buses = 2, .rate = 22020, .fx_type = {6, 3}, .fx_params = {list, 0}, .arena_fill = 0xA5});
    const vaddr unit = read_u32(bus(0) + fx_bus::effect);
    ASSERT_NE(unit, 0u);
    EXPECT_EQ(read_u32(unit + effect_unit::length), length);
    EXPECT_EQ(read_u8(unit + effect_unit::section_count), 2u);
    for (uint32_t line = 0; line < 2; line++) {
        const vaddr b = read_u32(unit + effect_unit::line_base[line]);
        EXPECT_EQ(read_u32(unit + effect_unit::write_position[line]), b);
        EXPECT_EQ(read_u16(b), 0u);
        EXPECT_EQ(read_u16(b + 2 * 65536), 0u);
        EXPECT_EQ(read_u16(b + 2 * (length - 1)), 0u);
    }

    const vaddr s0 = section(unit, 0), s1 = section(unit, 1);
    EXPECT_EQ(read_u32(s0 + delay_section::input_tap), 16u);
    EXPECT_EQ(read_u32(s0 + delay_section::output_tap), 116u);
    EXPECT_EQ(read_u16(s0 + delay_section::feedback), 0x1111u);
    EXPECT_EQ(read_u16(s0 + delay_section::feed_forward), 0x2222u);
    EXPECT_EQ(read_u16(s0 + delay_section::gain), 0x3333u);
    EXPECT_EQ(read_u32(s0 + delay_section::chorus), 0u) << "rate 0: no chorus, its depth word skipped";
    const vaddr filter = read_u32(s0 + delay_section::filter);
    ASSERT_NE(filter, 0u);
    EXPECT_EQ(read_u16(filter + lowpass_filter::cutoff), 0x1000u);
    EXPECT_EQ(read_u16(filter + lowpass_filter::gain), 16384u - 0x800u) << "the one-pole table is made";
    EXPECT_NE(read_u32(filter + lowpass_filter::state[0]), read_u32(filter + lowpass_filter::state[1]));

    EXPECT_EQ(read_u32(s1 + delay_section::filter), 0u);
    const vaddr chorus = read_u32(s1 + delay_section::chorus);
    ASSERT_NE(chorus, 0u);
    EXPECT_FLOAT_EQ(read_f32(s1 + delay_section::chorus_step), 1000.0f / 1000.0f * 2.0f / 22020.0f);
    EXPECT_FLOAT_EQ(read_f32(s1 + delay_section::chorus_depth), 250.0f / 1000.0f * 200.0f);
    EXPECT_EQ(read_f32(s1 + delay_section::chorus_phase), 1.0f);
    EXPECT_EQ(read_u32(chorus + chorus_resampler::first), 1u);
    EXPECT_NE(read_u32(chorus + chorus_resampler::state[0]), 0u);

    // Any other effect type takes the game's default list.
    const vaddr other = read_u32(bus(1) + fx_bus::effect);
    EXPECT_EQ(read_u32(other + effect_unit::length), test::planted::default_fx_params[1]);
    EXPECT_EQ(read_u32(section(other, 0) + delay_section::output_tap), test::planted::default_fx_params[3]);
}

TEST_F(EffectUnits, SectionParametersKeepTapsInsideTheLine) {
    make_synth({.rate = 22020, .fx_type = {6, 0}, .fx_params = {two_sections(4096), 0}});
    const vaddr unit = read_u32(bus(0) + fx_bus::effect);
    const vaddr s0 = section(unit, 0);
    const auto taps = [&] { return std::make_pair(read_u32(s0 + delay_section::input_tap), read_u32(s0 + delay_section::output_tap)); };
    using Taps = std::pair<uint32_t, uint32_t>;
    const struct {
        int32_t id, value;
        Taps want;
    } rows[] = {
        {1, 10, {16, 216}},        // 10 ms at 22,020 Hz: 220.2 samples, down to a multiple of 8
        {0, 5, {104, 216}},
        {0, 300, {4080, 4088}},    // beyond the line: length - 16; the output tap follows to input + 8
        {1, 1000, {4080, 4088}},   // held at length - 8
        {0, 1, {16, 4088}},
        {1, 0, {16, 24}},          // not behind the input: input + 8
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " " << row.value);
        EXPECT_EQ(set(unit, row.id, row.value), 0u);
        EXPECT_EQ(taps(), row.want);
    }
    set(unit, 2, 0x0ABC);
    set(unit, 3, -2);
    set(unit, 4, 0x7000);
    EXPECT_EQ(read_u16(s0 + delay_section::feedback), 0x0ABCu);
    EXPECT_EQ(read_u16(s0 + delay_section::feed_forward), 0xFFFEu);
    EXPECT_EQ(read_u16(s0 + delay_section::gain), 0x7000u);
    const vaddr filter = read_u32(s0 + delay_section::filter);
    set(unit, 7, 0x4000);
    EXPECT_EQ(read_u16(filter + lowpass_filter::cutoff), 0x4000u);
    EXPECT_EQ(read_u16(filter + lowpass_filter::gain), 16384u - 0x2000u);

    // Sections beyond the count, or negative ones, are left alone.
    std::vector<uint8_t> before = bytes_at(read_u32(unit + effect_unit::sections), 2 * delay_section::size);
    set(unit, 2 << 3 | 2, 5);
    set(unit, -8, 5);
    EXPECT_EQ(bytes_at(read_u32(unit + effect_unit::sections), 2 * delay_section::size), before);
}

// A chorus keeps its depth gain across tap changes, scaled by the ratio of
// the setter's two scales; a depth set directly is the tap distance times
// the value over the second scale.
TEST_F(EffectUnits, TheChorusDepthFollowsTheTaps) {
    make_synth({.rate = 22020, .fx_type = {6, 0}, .fx_params = {two_sections(4096), 0}});
    const vaddr unit = read_u32(bus(0) + fx_bus::effect);
    const vaddr s1 = section(unit, 1);
    write_f32(game::audio_at::chorus_tap_scale, 500.0f);
    write_f32(game::audio_at::chorus_depth_param_scale, 250.0f);
    set(unit, 1 << 3 | 1, 0);  // the output tap falls to input + 8
    EXPECT_EQ(read_u32(s1 + delay_section::output_tap), 208u);
    EXPECT_FLOAT_EQ(read_f32(s1 + delay_section::chorus_depth), 50.0f * 500.0f / 250.0f);

    write_u32(s1 + delay_section::input_tap, 200);
    write_u32(s1 + delay_section::output_tap, 300);
    set(unit, 1 << 3 | 6, 40);
    EXPECT_FLOAT_EQ(read_f32(s1 + delay_section::chorus_depth), 100.0f * 40.0f / 250.0f);
    set(unit, 1 << 3 | 5, 3000);
    EXPECT_FLOAT_EQ(read_f32(s1 + delay_section::chorus_step), 3000.0f / 1000.0f * 2.0f / 22020.0f);
}

TEST_F(EffectUnits, BusAccessorsNeedTheEffectBusPull) {
    make_synth({.buses = 2, .fx_type = {6, 0}, .fx_params = {two_sections(512), 0}});
    EXPECT_EQ(static_cast<vaddr>(call(game::fx_bus_get_effect, 0)), read_u32(bus(0) + fx_bus::effect));
    EXPECT_EQ(static_cast<vaddr>(call(game::fx_bus_get_filter, 1)), read_u32(bus(1) + fx_bus::filter));
    write_u32(read_u32(synth + synthesizer::main_bus) + main_bus::pull_handler, 0x1001E534);
    EXPECT_EQ(call(game::fx_bus_get_effect, 0), 0u);
    EXPECT_EQ(call(game::fx_bus_get_filter, 1), 0u);
}

// The second-order design for a filter record: resonance 0 leaves it off
// and untouched, below 10 it is raised to 10.
TEST_F(EffectUnits, FilterCoefficientsFromCutoffAndResonance) {
    make_synth({.rate = 32000});
    const vaddr filter = read_u32(bus(0) + fx_bus::filter);
    for (uint32_t i = 0; i < 16; i++) write_u16(filter + lowpass_filter::coefficients + 2 * i, 0x5555);
    const auto design = [&](float rate) { call(game::filter_compute_coefs, filter, game::float_bits(rate)); };
    // The two gain bases differ here, so that each coefficient shows its own.
    constexpr float gain_a = 32767.0f, gain_b = 24000.0f;
    write_f32(game::audio_at::lowpass_gain0_base, gain_a);
    write_f32(game::audio_at::lowpass_gain1_base, gain_b);
    write_u16(filter + lowpass_filter::cutoff, 1990);
    design(22050.0f);
    EXPECT_EQ(read_u16(filter + lowpass_filter::coefficients), 0x5555u) << "resonance 0: nothing";

    write_u16(filter + lowpass_filter::resonance, 5);
    design(22050.0f);
    EXPECT_EQ(read_u16(filter + lowpass_filter::resonance), 10u);
    // The same design by hand: cutoff + 10 Hz, Q = 1.
    const vaddr b = reserve(12), a = reserve(12);
    game::call_with_float_pair(rdram, &ctx, game::lowpass2_design, 22050.0f, 2000.0f, game::float_bits(1.0f), b, a);
    const float reduction = 128.0f * 10.0f;
    const auto c = [&](uint32_t i) { return static_cast<int16_t>(read_u16(filter + lowpass_filter::coefficients + 2 * i)); };
    EXPECT_EQ(c(0), static_cast<int16_t>(std::trunc((gain_a - reduction) * read_f32(b))));
    EXPECT_EQ(c(1), static_cast<int16_t>(std::trunc((gain_b - reduction) * read_f32(b + 4))));
    EXPECT_EQ(c(8), static_cast<int16_t>(std::trunc(-16384.0f * read_f32(a + 4))));
    EXPECT_EQ(c(9), static_cast<int16_t>(std::trunc(-16384.0f * read_f32(a + 8))));
    for (uint32_t i : {2u, 3u, 7u, 10u, 15u}) EXPECT_EQ(c(i), 0) << i;

    // The bus filter's setter: resonance scaled, then designed at the output rate.
    write_f32(game::audio_at::bus_filter_resonance_scale, 2.0f);
    const vaddr v = reserve(4);
    write_u32(v, 15);
    call(game::lowpass_set_param, filter, 8, v);
    EXPECT_EQ(read_u16(filter + lowpass_filter::resonance), 30u);
    write_u32(v, 500);
    call(game::lowpass_set_param, filter, 9, v);
    EXPECT_EQ(read_u16(filter + lowpass_filter::cutoff), 500u);
    game::call_with_float_pair(rdram, &ctx, game::lowpass2_design, 32000.0f, 510.0f, game::float_bits(3.0f), b, a);
    EXPECT_EQ(c(8), static_cast<int16_t>(std::trunc(-16384.0f * read_f32(a + 4))));
    // Resonance 0 switches it off and keeps the coefficients.
    const std::vector<uint8_t> kept = bytes_at(filter + lowpass_filter::coefficients, 32);
    write_u32(v, 0);
    call(game::lowpass_set_param, filter, 8, v);
    write_u32(v, 9000);
    call(game::lowpass_set_param, filter, 9, v);
    EXPECT_EQ(bytes_at(filter + lowpass_filter::coefficients, 32), kept);
}

} // namespace effect_units_test
