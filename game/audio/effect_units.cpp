// The effect buses' delay-line effects and low-pass filters: creation,
// parameters and coefficients.
#include "game/audio/effects.h"
#include "game/audio/filter_design.h"
#include "game/audio/synth_access.h"
#include "game/frame.h"

namespace game {

using namespace audio;

namespace {

// A bus whose effect type is this takes the configuration's own list.
constexpr uint8_t fx_type_configured = 6;
// Words per section in a parameter list: input tap, output tap, feedback,
// feed-forward, gain, chorus rate, chorus depth, low-pass cutoff.
enum : uint32_t { list_input, list_output, list_feedback, list_feed_forward, list_gain, list_rate, list_depth, list_cutoff };
constexpr uint32_t list_section_words = 8;
constexpr uint32_t list_header_words = 2;  // section count, line length

// The low three bits of a parameter id, in the order of the list above. The section index sits
// above them, so id 19 is section 2, feed-forward.
enum : uint32_t { set_input, set_output, set_feedback, set_feed_forward, set_gain, set_rate, set_depth, set_cutoff };
enum : uint32_t { filter_resonance = 8, filter_cutoff = 9 };

// Phase per output sample. A rate of 1000 adds 2.0 a second, and the cycle in chorus_lfo_step is
// 4.0 long, so a full swing takes two seconds.
float chorus_step(int32_t rate_per_mille, uint32_t output_rate) {
    return static_cast<float>(rate_per_mille) / 1000.0f * 2.0f / static_cast<float>(output_rate);
}

float tap_distance(uint8_t* rdram, vaddr section) {
    return static_cast<float>(load(rdram, section, delay_section::output_tap) - load(rdram, section, delay_section::input_tap));
}

uint32_t output_rate(uint8_t* rdram) { return load(rdram, synth_record(rdram), synthesizer::output_rate); }

} // namespace

RECOMP_FUNC void fx_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t bus = U32(ctx->r4);
    const vaddr config = U32(ctx->r5);
    const vaddr heap = U32(ctx->r6);
    const vaddr slot = bus_record(rdram, bus) + fx_bus::created_effect;
    // The unit's address comes back through the slot and not as a result, so it is read from there
    // below.
    fn::effect_unit_create(rdram, ctx, into(slot), ptr(config), bus, into(heap));
    ctx->r2 = reg_of(read_u32(rdram, slot));
}

RECOMP_FUNC void effect_unit_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slot = U32(ctx->r4);
    const vaddr config = U32(ctx->r5);
    const uint32_t bus = U32(ctx->r6);
    const vaddr heap = U32(ctx->r7);
    const auto take = [&](uint32_t bytes, uint32_t count = 1) { return heap_take(rdram, ctx, heap, bytes, count); };

    const vaddr unit = take(effect_unit::size);
    write_u32(rdram, slot, unit);
    const vaddr list = load(rdram, config, synth_config::fx_type[bus]) == fx_type_configured
                           ? load(rdram, config, synth_config::fx_params[bus])
                           : audio_at::fx_default_params;
    const auto word = [&](uint32_t n) { return read_u32(rdram, list + 4 * n); };

    // Just the low byte counts, so a unit has at most 255 sections. The length is in samples, and
    // a line takes twice that in bytes.
    const uint32_t count = word(0) & 0xFF;
    const int32_t length = static_cast<int32_t>(word(1));
    store(rdram, unit, effect_unit::section_count, count);
    store(rdram, unit, effect_unit::length, length);
    const vaddr sections = take(delay_section::size, count);
    store(rdram, unit, effect_unit::sections, sections);
    // Two lines are made whether or not the bus is stereo; fx_bus_pull decides for each chunk how
    // many it uses.
    for (uint32_t line = 0; line < 2; line++) {
        const vaddr base = take(2, static_cast<uint32_t>(length));
        store(rdram, unit, effect_unit::line_base[line], base);
        store(rdram, unit, effect_unit::write_position[line], base);
    }
    // The count is a full word, so a line of any length is cleared.
    for (uint32_t line = 0; line < 2; line++) {
        const vaddr base = load(rdram, unit, effect_unit::line_base[line]);
        // Sections read behind the write position from the first chunk on, so whatever the memory
        // held before would be heard.
        for (uint32_t i = 0; i < static_cast<uint32_t>(length); i++) write_u16(rdram, base + 2 * i, 0);
    }

    const uint32_t rate = load(rdram, config, synth_config::output_rate);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr s = sections + delay_section::size * i;
        const auto param = [&](uint32_t n) { return word(list_header_words + list_section_words * i + n); };
        // Both taps go in before the chorus depth, which is worked out from their distance.
        store(rdram, s, delay_section::input_tap, param(list_input));
        store(rdram, s, delay_section::output_tap, param(list_output));
        store(rdram, s, delay_section::feedback, param(list_feedback));
        store(rdram, s, delay_section::feed_forward, param(list_feed_forward));
        store(rdram, s, delay_section::gain, param(list_gain));
        // A rate of 0 means no chorus and no resampler; reverb_load_output then reads at the fixed
        // tap.
        if (const int32_t chorus_rate = static_cast<int32_t>(param(list_rate)); chorus_rate != 0) {
            store(rdram, s, delay_section::chorus_step, chorus_step(chorus_rate, rate));
            const float depth = static_cast<float>(static_cast<int32_t>(param(list_depth))) /
                                read_f32(rdram, audio_at::chorus_depth_scale);
            // The depth is stored multiplied by the tap distance. reverb_load_output divides the
            // swing by that distance again, which turns it into a change of pitch.
            store(rdram, s, delay_section::chorus_depth, depth * tap_distance(rdram, s));
            // At phase 1 the triangle wave crosses 0, so the pitch starts out unbent.
            store(rdram, s, delay_section::chorus_phase, 1.0f);
            store(rdram, s, delay_section::chorus_offset, 0);
            const vaddr chorus = take(chorus_resampler::size);
            store(rdram, s, delay_section::chorus, chorus);
            // The two lines carry different signals, so they do not share a resampler state.
            store(rdram, chorus, chorus_resampler::state[0], take(32));
            store(rdram, chorus, chorus_resampler::state[1], take(32));
            store(rdram, chorus, chorus_resampler::carry, 0.0f);
            store(rdram, chorus, chorus_resampler::first, 1);
        } else {
            // Written even without a chorus, because fx_bus_pull and reverb_load_output choose
            // their path by whether this is 0.
            store(rdram, s, delay_section::chorus, 0);
        }
        if (const uint32_t cutoff = param(list_cutoff); cutoff != 0) {
            const vaddr filter = take(lowpass_filter::size);
            store(rdram, s, delay_section::filter, filter);
            store(rdram, filter, lowpass_filter::state[0], take(8));
            store(rdram, filter, lowpass_filter::state[1], take(8));
            // The cutoff must be in place before the set-up call, which is handed nothing but the
            // filter.
            store(rdram, filter, lowpass_filter::cutoff, cutoff);
            fn::lowpass_init_onepole(rdram, ctx, into(filter));
        } else {
            store(rdram, s, delay_section::filter, 0);
        }
    }
}

RECOMP_FUNC void func_1001ED6C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr unit = U32(ctx->r4);
    const int32_t id = S32(ctx->r5);
    const int32_t v = S32(read_u32(rdram, U32(ctx->r6)));
    ctx->r2 = 0;
    // The shift keeps the sign, so a negative id gives a negative index and is turned away below,
    // with the same 0 as a successful call.
    const int32_t index = id >> 3;
    const uint32_t parameter = static_cast<uint32_t>(id) & 7;
    if (index < 0 || index >= load(rdram, unit, effect_unit::section_count)) return;
    const vaddr s = load(rdram, unit, effect_unit::sections) + delay_section::size * static_cast<uint32_t>(index);
    const uint32_t rate = output_rate(rdram);
    // Milliseconds to samples, rounded down to a multiple of 8: 5 ms at 22050 Hz is 110250 / 1000
    // = 110, then 104. The product is cut to 32 bits before the division, so it has to fit there.
    const auto samples_of_ms = [&] { return U32(low32(int64_t{v} * static_cast<int32_t>(rate)) / 1000) & ~7u; };

    float depth = 0.0f;
    switch (parameter) {
    case set_input: store(rdram, s, delay_section::input_tap, samples_of_ms()); break;
    case set_output: store(rdram, s, delay_section::output_tap, samples_of_ms()); break;
    case set_feedback: store(rdram, s, delay_section::feedback, v); break;
    case set_feed_forward: store(rdram, s, delay_section::feed_forward, v); break;
    case set_gain: store(rdram, s, delay_section::gain, v); break;
    // No resampler is made here, so on a section created without a chorus a new rate stays
    // unheard.
    case set_rate: store(rdram, s, delay_section::chorus_step, chorus_step(v, rate)); break;
    // Held in a local until the taps are settled; the field is written at the end, and just for a
    // section that has a chorus.
    case set_depth: depth = static_cast<float>(v); break;
    case set_cutoff:
        if (const vaddr filter = load(rdram, s, delay_section::filter); filter != 0) {
            store(rdram, filter, lowpass_filter::cutoff, v);
            fn::lowpass_init_onepole(rdram, ctx, into(filter));
        }
        break;
    }

    // The taps stay inside the line, the output tap behind the input tap.
    const uint32_t length = static_cast<uint32_t>(load(rdram, unit, effect_unit::length));
    // The order matters: with the input at most length - 16, an output moved to 8 past it still
    // ends at length - 8 or less. In a line of 1024 samples an input of 1100 becomes 1008, and an
    // output of 500 then becomes 1016.
    if (load(rdram, s, delay_section::input_tap) >= length - 16) store(rdram, s, delay_section::input_tap, length - 16);
    if (load(rdram, s, delay_section::output_tap) >= length - 8) store(rdram, s, delay_section::output_tap, length - 8);
    if (load(rdram, s, delay_section::input_tap) >= load(rdram, s, delay_section::output_tap)) {
        store(rdram, s, delay_section::output_tap, load(rdram, s, delay_section::input_tap) + 8);
    }

    // The chorus keeps its depth relative to the tap distance.
    if (load(rdram, s, delay_section::chorus) != 0) {
        const float distance = tap_distance(rdram, s);
        if (parameter != set_depth) {
            depth = distance == 0.0f ? 0.0f
                                     : load(rdram, s, delay_section::chorus_depth) / distance *
                                           read_f32(rdram, audio_at::chorus_tap_scale);
        }
        store(rdram, s, delay_section::chorus_depth, distance * (depth / read_f32(rdram, audio_at::chorus_depth_param_scale)));
    }
    ctx->r2 = 0;  // again: the filter's set-up may have left its own v0
}

RECOMP_FUNC void synth_set_fx_param(uint8_t* rdram, recomp_context* ctx) {
    // The id is cut to a signed 16-bit value, so 0xFFFF arrives as -1 and changes nothing.
    ctx->r2 = reg_of(fn::func_1001ED6C(rdram, ctx, ptr(U32(ctx->r4)), static_cast<int16_t>(ctx->r5), ptr(U32(ctx->r6))));
}

namespace {

bool pulls_effect_buses(uint8_t* rdram) {
    // The pull handler tells whether fx_bus_pull runs the main bus. Under another handler the two
    // getters below answer 0 without reading a bus record.
    return load(rdram, load(rdram, synth_record(rdram), synthesizer::main_bus), main_bus::pull_handler) == fn::fx_bus_pull.address;
}

} // namespace

RECOMP_FUNC void fx_bus_get_effect(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = pulls_effect_buses(rdram) ? reg_of(load(rdram, bus_record(rdram, U32(ctx->r4)), fx_bus::effect)) : 0;
}

RECOMP_FUNC void fx_bus_get_filter(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = pulls_effect_buses(rdram) ? reg_of(load(rdram, bus_record(rdram, U32(ctx->r4)), fx_bus::filter)) : 0;
}

RECOMP_FUNC void lowpass_set_param(uint8_t* rdram, recomp_context* ctx) {
    const vaddr filter = U32(ctx->r4);
    const uint32_t parameter = U32(ctx->r5);
    const int32_t v = S32(read_u32(rdram, U32(ctx->r6)));
    if (parameter == filter_resonance) {
        store(rdram, filter, lowpass_filter::resonance,
              trunc_w_s(static_cast<float>(v) * read_f32(rdram, audio_at::bus_filter_resonance_scale)));
    } else if (parameter == filter_cutoff) {
        store(rdram, filter, lowpass_filter::cutoff, v);
    }
    // This runs for an unknown id too, with the stored settings unchanged.
    fn::filter_compute_coefs(rdram, ctx, into(filter), static_cast<float>(output_rate(rdram)));
}

RECOMP_FUNC void filter_compute_coefs(uint8_t* rdram, recomp_context* ctx) {
    const vaddr filter = U32(ctx->r4);
    // The rate arrives as raw float bits in an integer register, as the MIPS calling convention
    // has it when the first argument is a pointer.
    const float rate = bits_float(ctx->r5);
    int16_t resonance = load(rdram, filter, lowpass_filter::resonance);
    // A resonance of 0 leaves the coefficients already in the filter untouched, whatever the
    // cutoff. Values of 1 to 9, and negative ones, are raised to 10, which the design call
    // receives as 1.0.
    if (resonance == 0) return;
    if (resonance < 10) {
        resonance = 10;
        store(rdram, filter, lowpass_filter::resonance, resonance);
    }
    const StackFrame frame(rdram, ctx, 24);
    const vaddr b = frame.at(0), a = frame.at(12);
    // With the added 10, a cutoff of 0 is designed as 10 and not as 0.
    const float cutoff = static_cast<float>(load(rdram, filter, lowpass_filter::cutoff)) + 10.0f;
    fn::lowpass2_design(rdram, ctx, rate, cutoff, static_cast<float>(resonance) / 10.0f, into(b), into(a));

    // More resonance means less input gain: a resonance of 10 takes 1280 off both bases, 40 takes
    // 5120.
    const float reduction = 128.0f * static_cast<float>(resonance);
    int16_t c[16] = {};
    c[0] = static_cast<int16_t>(trunc_w_s((read_f32(rdram, audio_at::lowpass_gain0_base) - reduction) * read_f32(rdram, b)));
    c[1] = static_cast<int16_t>(trunc_w_s((read_f32(rdram, audio_at::lowpass_gain1_base) - reduction) * read_f32(rdram, b + 4)));
    // Fixed point with 14 fraction bits, negated so that the feedback terms can be added: a second
    // a value of -1.5 becomes 24576.
    c[8] = static_cast<int16_t>(trunc_w_s(-16384.0f * read_f32(rdram, a + 4)));
    c[9] = static_cast<int16_t>(trunc_w_s(-16384.0f * read_f32(rdram, a + 8)));
    // All 16 are stored, zeroes included, since section_filter_emit sends the whole 32 bytes.
    for (uint32_t i = 0; i < 16; i++) store(rdram, filter, lowpass_filter::coefficients[i], c[i]);
}

} // namespace game
