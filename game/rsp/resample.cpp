// Resampling: 184 outputs read from a DMEM buffer at a 16-bit fractional
// step, each a 4-tap interpolation with taps from the table in the
// microcode data. The position is kept per lane for the 8 outputs of a block;
// the sample and tap addresses of a block travel through DMEM as halfwords.
// The sequence below fixes every rounding and saturation of the output.
#include "sample_blocks.h"

namespace game::ucode {

namespace {

// Vector registers (C40-C80 are the constant vectors at DMEM 0x040-0x080).
enum : int {
    assembled = 7,
    product3 = 8, product2 = 9, product1 = 10, product0 = 11,
    taps3 = 12, samples3 = 13, taps2 = 14, samples2 = 15, taps1 = 16, samples1 = 17, taps0 = 18, samples0 = 19,
    tap_address = 20,
    fields = 21, // lane 2 history address, 3 table base 0xC0, 4 pitch, 5 table index scale 0x40
    sample_address = 22,
    position_hi = 23,
    position_lo = 24,
    steps = 25, // C40
    select3 = 26, select2 = 27, select1 = 28, select0 = 29,
    weights = 30, // C60
    ones = 31,    // C50
};

constexpr uint32_t dmem_c40 = 0x040, dmem_c50 = 0x050, dmem_c60 = 0x060, dmem_c70 = 0x070, dmem_c80 = 0x080;
constexpr uint32_t dmem_sample_addresses = 0xFB0, dmem_tap_addresses = 0xFC0;
constexpr uint32_t state_bytes = 16;

struct Addresses {
    uint32_t sample[8], tap[8];
};

// The addresses go through DMEM as halfwords; read back they are the lanes.
Addresses exchange_addresses(rsp_vector_state& vu) {
    store_block(vu, sample_address, dmem_sample_addresses);
    store_block(vu, tap_address, dmem_tap_addresses);
    const rsp_vreg samples = vu.vpr[sample_address], taps = vu.vpr[tap_address];
    Addresses a;
    for (int n = 0; n < 8; n++) {
        a.sample[n] = vu_lane(samples, n);
        a.tap[n] = vu_lane(taps, n);
    }
    return a;
}

// Sample and tap addresses of the next 8 outputs from the position of the
// last output of this block.
void advance(rsp_vector_state& vu) {
    vmudm<15>(vu, position_lo, ones, position_lo);
    vmadh<15>(vu, position_lo, ones, position_hi);
    vmadm<12>(vu, position_hi, steps, fields);
    vmadn<8>(vu, position_lo, ones, weights);
    vmudn<10>(vu, sample_address, ones, fields);
    vmadn<10>(vu, sample_address, position_hi, weights);
    vmudl<13>(vu, tap_address, position_lo, fields);
    vmudn<12>(vu, tap_address, tap_address, weights);
    vmadn<11>(vu, tap_address, ones, fields);
}

} // namespace

// w0 bits 23-0 state address; w1 bits 31-30 init, 29-14 pitch, 13-2 input
// offset (the 4 state samples go to the 8 bytes before the input), 1-0
// output select (0x670 when non-zero, else 0x500).
Flow resample(Core& core) {
    rsp_vector_state& vu = core.vu;
    const uint32_t w1 = core.w1();
    const bool init = (w1 >> 30) != 0;
    const uint32_t pitch = (w1 >> 14) & 0xFFFF;
    const uint32_t history = ((w1 >> 2) + 0x4F8) & 0xFFFF;

    vxor<0>(vu, position_hi, position_hi, position_hi);
    load_block(vu, ones, dmem_c50);
    load_block(vu, steps, dmem_c40);
    if (init) {
        clear_register(vu, samples0);
        clear_register(vu, position_lo);
    } else {
        read_state(core, dmem_scratch, core.w0(), state_bytes);
        ldv<0>(vu, samples0, dmem_scratch, 0);
        lsv<14>(vu, position_lo, dmem_scratch + 8, 0);
    }
    mtc2<4>(vu, fields, history);
    mtc2<6>(vu, fields, 0x00C0);
    mtc2<8>(vu, fields, pitch);
    mtc2<10>(vu, fields, 0x0040);
    vsub<0>(vu, steps, steps, ones);
    vsub<0>(vu, steps, steps, ones);
    sdv<0>(vu, samples0, history, 0);

    load_block(vu, select1, dmem_c70);
    load_block(vu, weights, dmem_c60);
    vmudm<15>(vu, position_lo, ones, position_lo);
    vmadm<12>(vu, position_hi, steps, fields);
    vmadn<8>(vu, position_lo, ones, weights);
    load_block(vu, select3, dmem_c80);
    vmudn<10>(vu, sample_address, ones, fields);
    load_block(vu, steps, dmem_c40);
    vmadn<10>(vu, sample_address, position_hi, weights);
    vxor<3>(vu, select0, select1, select1);
    vmudl<13>(vu, tap_address, position_lo, fields);
    uint32_t out = (w1 & 3) != 0 ? 0x670 : 0x500;
    vmudn<12>(vu, tap_address, tap_address, weights);
    vmadn<11>(vu, tap_address, ones, fields);
    vxor<3>(vu, select2, select3, select3);
    Addresses a = exchange_addresses(vu);

    for (uint32_t block = 0; block < buffer_blocks; block++, out += 16) {
        load_two_fours(vu, samples0, a.sample[0], a.sample[4]);
        load_two_fours(vu, taps0, a.tap[0], a.tap[4]);
        load_two_fours(vu, samples1, a.sample[1], a.sample[5]);
        load_two_fours(vu, taps1, a.tap[1], a.tap[5]);
        load_two_fours(vu, samples2, a.sample[2], a.sample[6]);
        load_two_fours(vu, taps2, a.tap[2], a.tap[6]);
        load_two_fours(vu, samples3, a.sample[3], a.sample[7]);
        load_two_fours(vu, taps3, a.tap[3], a.tap[7]);
        advance(vu);
        vmulf<0>(vu, product0, samples0, taps0);
        vmulf<0>(vu, product1, samples1, taps1);
        vmulf<0>(vu, product2, samples2, taps2);
        vmulf<0>(vu, product3, samples3, taps3);
        a = exchange_addresses(vu);
        vadd<3>(vu, product0, product0, product0);
        vadd<3>(vu, product1, product1, product1);
        vadd<3>(vu, product2, product2, product2);
        vadd<3>(vu, product3, product3, product3);
        vadd<6>(vu, product0, product0, product0);
        vadd<6>(vu, product1, product1, product1);
        vadd<6>(vu, product2, product2, product2);
        vadd<6>(vu, product3, product3, product3);
        vmudn<4>(vu, assembled, select0, product0);
        vmadn<4>(vu, assembled, select1, product1);
        vmadn<4>(vu, assembled, select2, product2);
        vmadn<4>(vu, assembled, select3, product3);
        store_block(vu, assembled, out);
    }

    ldv<0>(vu, samples0, a.sample[0], 0);
    ssv<0>(vu, position_lo, dmem_scratch + 8, 0);
    sdv<0>(vu, samples0, dmem_scratch, 0);
    write_state(core, dmem_scratch, core.w0(), state_bytes);
    return label_dispatcher;
}

} // namespace game::ucode
