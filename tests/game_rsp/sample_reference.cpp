/*
 * Steps three audio commands (resampling, ADPCM decoding and envelope mixing) through a model
 * vector unit, one operation at a time, as the yardstick for faster forms. Each routine wraps the
 * caller's Machine in a Steps object, brings saved state into DMEM, works eight samples at a time
 * and leaves the new state in the Machine. Registers, accumulator, flags and DMEM carry over from
 * step to step and are compared afterwards, so a reordered or dropped step can show up even where
 * the sound is unchanged.
 */
#include "sample_reference.h"

#include <algorithm>
#include <initializer_list>

#include "game/rsp/dmem.h"

namespace reference {

// The steps on the model, reached by the commands' routines below.
namespace sample_reference {

using enum model::Op;

// op vd, vs, vt[e].
struct Step {
    model::Op op;
    // e picks lanes of vt: 0 is lane by lane, 3 the odd lane of each pair, 4 to 7 lanes 0 to 3 of
    // each half, 8 to 15 one lane for all.
    int e, vd, vs, vt;
};

// The microcode's instructions on the model.
class Steps {
public:
    explicit Steps(Machine& machine) : m(machine.m), machine_(machine) {}

    void operator()(std::initializer_list<Step> steps) {
        for (const Step& s : steps) model::compute(m, s.op, s.e, s.vd, s.vs, s.vt);
    }
    void transfer(model::Op op, int e, int vt, uint32_t address) { model::transfer(m, op, e, vt, address, 0); }
    void mtc2(int e, int vd, uint32_t value) { model::move(m, model::Op::mtc2, e, vd, value); }
    // 16 bytes at any address, wrapping at the end of DMEM: two LDV or SDV.
    void load(int vt, uint32_t address) {
        transfer(ldv, 0, vt, address);
        transfer(ldv, 8, vt, address + 8);
    }
    void store(int vt, uint32_t address) {
        transfer(sdv, 0, vt, address);
        transfer(sdv, 8, vt, address + 8);
    }
    void clear(int vr) { std::fill_n(m.vpr[vr], 8, 0); }
    uint16_t lane(int vr, int k) const { return (uint16_t)m.vpr[vr][k]; }
    uint8_t& byte(uint32_t address) { return m.dmem[address & 0xFFF]; }
    uint16_t halfword(uint32_t address) { return (uint16_t)(byte(address) << 8 | byte(address + 1)); }

    void read_state(uint32_t at, uint32_t dram, uint32_t bytes) {
        for (uint32_t i = 0; i < bytes; i++) byte(at + i) = game::rdram_byte(machine_.rdram, (dram & 0xFFFFF8) + i);
    }
    void write_state(uint32_t at, uint32_t dram, uint32_t bytes) {
        // Console memory stays untouched: the bytes go to the Machine, so a handler run afterwards
        // still finds the old state.
        machine_.written_at = dram & 0xFFFFF8;
        machine_.written.resize(bytes);
        for (uint32_t i = 0; i < bytes; i++) machine_.written[i] = byte(at + i);
    }

    model::VectorUnit& m;

private:
    Machine& machine_;
};

constexpr uint32_t scratch = 0xFA0;

} // namespace sample_reference

void resample(Machine& machine, uint32_t w0, uint32_t w1) {
    using namespace sample_reference;
    enum : int {
        assembled = 7, product0 = 11, taps0 = 18, samples0 = 19, // product k = 11 - k, taps k = 18 - 2k, samples k = 19 - 2k
        tap_address = 20, fields, sample_address, position_hi, position_lo, steps,
        select3, select2, select1, select0, weights, ones,
    };
    Steps s(machine);
    // The four saved samples go just ahead of the input: offset 0x420 gives 0x918, eight bytes
    // below frames that start at 0x920.
    const uint32_t pitch = (w1 >> 14) & 0xFFFF, history = ((w1 >> 2) + 0x4F8) & 0xFFFF;
    s({{vxor, 0, position_hi, position_hi, position_hi}});
    s.load(ones, 0x050);
    s.load(steps, 0x040);
    if ((w1 >> 30) != 0) {
        s.clear(samples0);
        s.clear(position_lo);
    } else {
        s.read_state(scratch, w0, 16);
        s.transfer(ldv, 0, samples0, scratch);
        s.transfer(lsv, 14, position_lo, scratch + 8);
    }
    s.mtc2(4, fields, history);
    s.mtc2(6, fields, 0x00C0);
    s.mtc2(8, fields, pitch);
    s.mtc2(10, fields, 0x0040);
    // The first block starts at the saved position itself, later ones count from lane 7 of the
    // block before. With 2, 4 to 16 at 0x040 and ones at 0x050, the first steps become 0 to 14.
    s({{vsub, 0, steps, steps, ones}, {vsub, 0, steps, steps, ones}});
    // history can be any DMEM address, even that of the constants, so this store must stay between
    // the loads above and below it.
    s.transfer(sdv, 0, samples0, history);
    s.load(select1, 0x070);
    s.load(weights, 0x060);
    s({{vmudm, 15, position_lo, ones, position_lo}, {vmadm, 12, position_hi, steps, fields},
       {vmadn, 8, position_lo, ones, weights}});
    s.load(select3, 0x080);
    s({{vmudn, 10, sample_address, ones, fields}});
    s.load(steps, 0x040);
    // The top six bits of the fraction choose a tap row: 0x8000 * 0x40 >> 16 is row 32. The vxor
    // turns a select pair 0, 1 into 1, 0.
    s({{vmadn, 10, sample_address, position_hi, weights}, {vxor, 3, select0, select1, select1},
       {vmudl, 13, tap_address, position_lo, fields}, {vmudn, 12, tap_address, tap_address, weights},
       {vmadn, 11, tap_address, ones, fields}, {vxor, 3, select2, select3, select3}});
    // The addresses go through DMEM and are read back as halfwords.
    uint32_t sample[8], tap[8];
    const auto exchange = [&] {
        s.store(sample_address, 0xFB0);
        s.store(tap_address, 0xFC0);
        for (int n = 0; n < 8; n++) {
            sample[n] = s.halfword(0xFB0 + 2 * n);
            tap[n] = s.halfword(0xFC0 + 2 * n);
        }
    };
    exchange();

    uint32_t out = (w1 & 3) != 0 ? 0x670 : 0x500;
    for (int block = 0; block < 23; block++, out += 16) {
        for (int k = 0; k < 4; k++) {
            s.transfer(ldv, 0, samples0 - 2 * k, sample[k]);
            s.transfer(ldv, 8, samples0 - 2 * k, sample[k + 4]);
            s.transfer(ldv, 0, taps0 - 2 * k, tap[k]);
            s.transfer(ldv, 8, taps0 - 2 * k, tap[k + 4]);
        }
        // This block's rows are loaded, so the position can move on to the next block. With pitch
        // 0xC000 and lane 7 at 10.5, a step of 2 adds 0x18000, or 1.5, and lane 0 becomes 12.0.
        s({{vmudm, 15, position_lo, ones, position_lo}, {vmadh, 15, position_lo, ones, position_hi},
           {vmadm, 12, position_hi, steps, fields}, {vmadn, 8, position_lo, ones, weights},
           {vmudn, 10, sample_address, ones, fields}, {vmadn, 10, sample_address, position_hi, weights},
           {vmudl, 13, tap_address, position_lo, fields}, {vmudn, 12, tap_address, tap_address, weights},
           {vmadn, 11, tap_address, ones, fields}});
        for (int k = 0; k < 4; k++) s({{vmulf, 0, product0 - k, samples0 - 2 * k, taps0 - 2 * k}});
        exchange();
        // Adding the odd lane of each pair, then lane 2 of each half, leaves the four-tap sums of
        // outputs k and k + 4 in lanes 0 and 4.
        for (int e : {3, 6}) {
            for (int k = 0; k < 4; k++) s({{vadd, e, product0 - k, product0 - k, product0 - k}});
        }
        s({{vmudn, 4, assembled, select0, product0}, {vmadn, 4, assembled, select1, product0 - 1},
           {vmadn, 4, assembled, select2, product0 - 2}, {vmadn, 4, assembled, select3, product0 - 3}});
        s.store(assembled, out);
    }

    // The last exchange already points one block on, so sample[0] and lane 0 of the fraction are
    // where the next task's first output begins.
    s.transfer(ldv, 0, samples0, sample[0]);
    s.transfer(ssv, 0, position_lo, scratch + 8);
    s.transfer(sdv, 0, samples0, scratch);
    s.write_state(scratch, w0, 16);
}

void adpcm_decode(Machine& machine, uint32_t w0, uint32_t w1) {
    using namespace sample_reference;
    enum : int {
        masks = 1, multipliers, weights, data, scale, row_a, row_b, column0, // columns 8-14
        samples_lo = 15, samples_hi, previous, slice_hi, slice_mid, sum, output_lo, output_hi,
    };
    Steps s(machine);
    const uint32_t flags = w1 >> 28;
    uint32_t in = (0x500 + ((w1 >> 12) & 0xF)) & 0xFFF;
    const uint32_t out = (0x500 + (w1 & 0xFFF)) & 0xFFF;
    if ((flags & 1) != 0) {
        for (uint32_t i = 0; i < 32; i++) s.byte(out + i) = 0;
    } else {
        const uint32_t loop_state = (uint32_t)s.halfword(0xFFC) << 16 | s.halfword(0xFFE);
        s.read_state(out, (flags & 2) != 0 ? loop_state : w0, 32);
    }
    for (int e : {0, 8}) {
        s.transfer(ldv, e, masks, 0x030);
        s.transfer(ldv, e, multipliers, 0x038);
    }
    s.load(weights, 0x060);
    s.load(previous, out + 16);

    // The outputs of eight samples from the two outputs before (lanes 6, 7).
    const auto predict = [&](int samples, int before, int output) {
        // Lane k sums row A times output 6, row B times output 7, samples 0 to k - 1 through the
        // columns, and its own sample. vsar then splits the wide sum so that the last two steps
        // can rescale and saturate it.
        s({{vmudh, 14, sum, row_a, before}, {vmadh, 15, sum, row_b, before}});
        for (int j = 0; j < 7; j++) s({{vmadh, 8 + j, sum, column0 + j, samples}});
        s({{vmadh, 11, sum, samples, weights}, {vsar, 8, slice_hi, 0, 0}, {vsar, 9, slice_mid, 0, 0},
           {vmudn, 9, output, slice_mid, weights}, {vmadh, 9, output, slice_hi, weights}});
    };
    uint32_t at = out + 32;
    // The count is in output bytes and rounds up to whole frames: 33 decodes two. Zero skips the
    // loop, and the state just read is written back as it is.
    for (int32_t remaining = (int32_t)((w1 >> 16) & 0xFFF); remaining > 0; remaining -= 32, in += 9, at += 32) {
        const uint32_t header = s.byte(in), shift = header >> 4, rows = 0x400 + 32 * (header & 15);
        // The two overlapping loads put bytes 1-2, 3-4, 5-6 and 7-8 in lanes 0, 4, 2 and 6, where
        // selectors 4 and 6 can spread them over each half.
        s.transfer(ldv, 0, data, in + 1);
        s.transfer(ldv, 8, data, in + 3);
        s({{vand, 4, samples_lo, masks, data}, {vand, 6, samples_hi, masks, data},
           {vmudn, 0, samples_lo, samples_lo, multipliers}, {vmudn, 0, samples_hi, samples_hi, multipliers}});
        // With each nibble in the top four bits, scale 12 is already met, and its factor 0x10000
        // would not fit a lane. For scale 11, nibble 7 gives 0x7000 * 0x8000 >> 16 = 0x3800, which
        // is 7 << 11.
        if (shift < 12) {
            s.mtc2(0, scale, 0x10000u >> (12 - shift));
            s({{vmudm, 8, samples_lo, samples_lo, scale}, {vmudm, 8, samples_hi, samples_hi, scale}});
        }
        s.load(row_a, rows);
        s.load(row_b, rows + 16);
        // Column j: row B moved down by j + 1 lanes, zeros above.
        for (int j = 0; j < 7; j++) {
            for (int k = 0; k < 8; k++) s.m.vpr[column0 + j][k] = k > j ? s.m.vpr[row_b][k - j - 1] : 0;
        }
        predict(samples_lo, previous, output_lo);
        predict(samples_hi, output_lo, output_hi);
        s.store(output_lo, at);
        s.store(output_hi, at + 16);
        std::copy_n(s.m.vpr[output_hi], 8, s.m.vpr[previous]);
    }
    s.write_state(at - 32, w0, 32);
}

void envelope_mix(Machine& machine, uint32_t w0, uint32_t w1) {
    using namespace sample_reference;
    enum : int {
        zero = 0, right_factor = 7, left_factor, signs, weights,
        main_left = 11, effect_left, main_right, effect_right, // the mixes, in mix_buffers' order
        wet_volume = 15, dry_volume, input, right_hi, right_lo, left_hi, left_lo,
        ramp = 23, parameters = 24, fractions = 30, ones = 31,
    };
    // Each buffer is 23 blocks of 16 bytes, 0x170 in all, and the last ends at 0xFA0, where
    // scratch starts.
    constexpr uint32_t mix_buffers[4] = {0x9E0, 0xCC0, 0xB50, 0xE30};
    Steps s(machine);
    const bool init = (w0 & 0x10000) != 0;
    s.load(ones, 0x050);
    s.load(weights, 0x060);
    s.load(fractions, 0x090);
    s.clear(zero);
    if (!init) {
        s.read_state(scratch, w1, 80);
        const int volumes[4] = {left_hi, left_lo, right_hi, right_lo};
        for (int i = 0; i < 4; i++) s.load(volumes[i], scratch + 16 * i);
    }
    // With init set, these are the parameters already in DMEM. Lanes 0-2 hold the left target and
    // step (high, low), 3-5 the right, 6 and 7 the dry and wet gains.
    s.load(parameters, scratch + 0x40);
    const bool left_falling = s.m.vpr[parameters][1] < 0, right_falling = s.m.vpr[parameters][4] < 0;
    const auto clamp = [&](int volume, int target, bool falling) {
        // A falling volume is held at or above its target, a rising one at or below it. The low
        // halves are not clamped.
        s({{falling ? vge : vlt, target, volume, volume, parameters}});
    };
    const auto advance_left = [&] {
        s({{vaddc, 10, left_lo, left_lo, parameters}, {vadd, 9, left_hi, left_hi, parameters}});
    };
    const auto mix_into = [&](int mix, uint32_t at, int scaled_input, int volume) {
        s.load(mix, at);
        s({{vmulf, 13, mix, mix, weights}, {vmacf, 0, mix, scaled_input, volume}});
    };
    const auto mix_block = [&](uint32_t offset) {
        mix_into(main_left, mix_buffers[0] + offset, left_factor, dry_volume);
        mix_into(effect_left, mix_buffers[1] + offset, left_factor, wet_volume);
        // The left side is finished, so input can become the right-hand signal; right_factor is
        // reset after that last use. Both factors fall back to signs, which confines a factor
        // loaded from 0x0A0 to the task's first block.
        s({{vmudh, 14, left_factor, ones, signs}, {vmulf, 0, input, input, right_factor},
           {vmudh, 15, right_factor, ones, signs}});
        advance_left();
        s({{vmulf, 14, dry_volume, right_hi, parameters}, {vmulf, 15, wet_volume, right_hi, parameters}});
        mix_into(main_right, mix_buffers[2] + offset, input, dry_volume);
        mix_into(effect_right, mix_buffers[3] + offset, input, wet_volume);
        for (int i = 0; i < 4; i++) s.store(main_left + i, mix_buffers[i] + offset);
    };

    // Bit 0 of a gain flips its sign. With ones of 1 and 0x7FFF in lane 5 of weights, an even gain
    // ends as 0x7FFF and an odd one as 0xFFFF ^ 0x7FFF = 0x8000.
    s({{vand, 0, signs, ones, parameters}, {vsub, 0, signs, zero, signs}});
    const auto input_factor = [&](int factor, int gain_lane) {
        if ((s.lane(parameters, gain_lane) & 2) != 0) {
            s.load(factor, 0x0A0);
        } else {
            s({{vadd, 13, factor, zero, weights}});
        }
    };
    input_factor(left_factor, 6);
    s({{vxor, 13, signs, signs, weights}});
    input_factor(right_factor, 7);
    s({{vmulf, 14, left_factor, left_factor, signs}, {vmulf, 15, right_factor, right_factor, signs}});

    uint32_t block = 0;
    if (init) {
        s.clear(left_hi);
        s.mtc2(14, left_hi, s.halfword(0xFF0));
        s.clear(left_lo);
        s.clear(right_hi);
        s.mtc2(14, right_hi, w0 & 0xFFFF);
        s.load(input, 0x500);
        // Each lane gets the start volume plus its fraction of the step: a step of 1.0 and a
        // fraction of 0x8000 put it 0.5 above the start.
        s({{vmudl, 10, ramp, fractions, parameters}, {vmadn, 9, ramp, fractions, parameters},
           {vmadh, 15, left_hi, ones, left_hi}, {vmadn, 8, left_lo, ones, zero}});
        s.clear(right_lo);
        clamp(left_hi, 8, left_falling);
        s({{vmulf, 0, left_factor, input, left_factor}, {vmudl, 13, ramp, fractions, parameters},
           {vmadn, 12, ramp, fractions, parameters}, {vmadh, 15, right_hi, ones, right_hi},
           {vmadn, 8, right_lo, ones, zero}, {vmulf, 14, dry_volume, left_hi, parameters},
           {vmulf, 15, wet_volume, left_hi, parameters}});
        clamp(right_hi, 11, right_falling);
        mix_block(0);
        block = 1;
    }
    advance_left();
    for (; block < 23; block++) {
        s({{vaddc, 13, right_lo, right_lo, parameters}, {vadd, 12, right_hi, right_hi, parameters}});
        clamp(left_hi, 8, left_falling);
        s.load(input, 0x500 + 16 * block);
        s({{vmulf, 0, left_factor, input, left_factor}});
        clamp(right_hi, 11, right_falling);
        s({{vmulf, 14, dry_volume, left_hi, parameters}});
        // mix_block moves the left volumes on, so they are saved before it. The right ones move at
        // the top of the loop and can wait until it ends; both then describe the last block mixed.
        s.store(left_hi, scratch);
        s({{vmulf, 15, wet_volume, left_hi, parameters}});
        s.store(left_lo, scratch + 0x10);
        mix_block(16 * block);
    }
    s.store(right_hi, scratch + 0x20);
    s.store(right_lo, scratch + 0x30);
    s.store(parameters, scratch + 0x40);
    s.write_state(scratch, w1, 80);
}

} // namespace reference
