/*
 * Carries out vector instructions one lane at a time in plain integers, as the yardstick for
 * faster forms. A test copies the live registers, flags and optionally DMEM into a VectorUnit with
 * capture, steps it through compute, transfer and move, and can put the result back with install.
 * Each accumulator lane is one sign-extended 48-bit number in an int64_t, so every operation has
 * to leave it wrapped to that range. The flags persist between calls, which makes the order of
 * instructions matter.
 */
#include "vector_model.h"

#include <algorithm>

#include "game/rsp/dmem.h"

namespace model {

// The model's arithmetic helpers, reached by the routines that use them.
namespace vector_model {

// The left shift drops bits 48 to 63 and the arithmetic right shift copies bit 47 down over them:
// 0x800000000000 becomes -2^47. Shifting as unsigned avoids signed overflow.
int64_t wrap48(int64_t x) { return (int64_t)((uint64_t)x << 16) >> 16; }
int16_t clamp16(int64_t x) { return (int16_t)std::clamp<int64_t>(x, -32768, 32767); }
int64_t u16(int16_t x) { return (uint16_t)x; }
// Bits 16 to 47 keep what an earlier multiply left there, so a later vsar can still read them
// after an addition or a logical operation.
void set_low(int64_t& acc, int64_t low) { acc = wrap48((acc & ~0xFFFFLL) | (low & 0xFFFF)); }

} // namespace vector_model

VectorUnit capture(const game::rsp_vector_state& vu, bool with_dmem) {
    using namespace vector_model;
    VectorUnit m{};
    for (int k = 0; k < 8; k++) {
        for (int r = 0; r < 32; r++) {
            m.vpr[r][k] = (int16_t)game::vu_lane(vu.vpr[r], k);
        }
        const uint64_t acc = (uint64_t)game::vu_lane(vu.acc_hi, k) << 32 |
                             (uint64_t)game::vu_lane(vu.acc_mid, k) << 16 | game::vu_lane(vu.acc_lo, k);
        m.acc[k] = wrap48((int64_t)acc);
        m.carry[k] = game::vu_lane(vu.vco_carry, k) != 0;
        m.not_equal[k] = game::vu_lane(vu.vco_not_equal, k) != 0;
        m.clip[k] = game::vu_lane(vu.vcc_clip, k) != 0;
        m.compare[k] = game::vu_lane(vu.vcc_compare, k) != 0;
    }
    // DMEM is global and not part of vu. Without with_dmem the model's copy stays all zero, and
    // such a model should not be installed with DMEM.
    for (uint32_t a = 0; with_dmem && a < 4096; a++) {
        m.dmem[a] = game::dmem_byte(a);
    }
    return m;
}

void install(const VectorUnit& m, game::rsp_vector_state& vu, bool with_dmem) {
    for (int k = 0; k < 8; k++) {
        for (int r = 0; r < 32; r++) {
            game::vu_lane(vu.vpr[r], k) = (uint16_t)m.vpr[r][k];
        }
        game::vu_lane(vu.acc_hi, k) = (uint16_t)(m.acc[k] >> 32);
        game::vu_lane(vu.acc_mid, k) = (uint16_t)(m.acc[k] >> 16);
        game::vu_lane(vu.acc_lo, k) = (uint16_t)m.acc[k];
        // A set flag is a mask over the whole lane. capture accepts any non-zero lane as set, so a
        // round trip turns it into 0xFFFF.
        game::vu_lane(vu.vco_carry, k) = m.carry[k] ? 0xFFFF : 0;
        game::vu_lane(vu.vco_not_equal, k) = m.not_equal[k] ? 0xFFFF : 0;
        game::vu_lane(vu.vcc_clip, k) = m.clip[k] ? 0xFFFF : 0;
        game::vu_lane(vu.vcc_compare, k) = m.compare[k] ? 0xFFFF : 0;
    }
    for (uint32_t a = 0; with_dmem && a < 4096; a++) {
        game::dmem_byte(a) = m.dmem[a];
    }
}

// Which lane of vt pairs with lane k. e = 2 gives 0,0,2,2,4,4,6,6; e = 5 gives 1,1,1,1,5,5,5,5; e
// = 10 gives lane 2 throughout.
int element_lane(int e, int k) {
    if (e < 2) return k;
    if (e == 2) return k & ~1;
    if (e == 3) return k | 1;
    if (e < 8) return (k & 4) + (e - 4);
    return e - 8;
}

void compute(VectorUnit& m, Op op, int e, int vd, int vs, int vt) {
    using namespace vector_model;
    // Operands are copied first so that vd may be the same register as vs or vt. out starts from
    // vd's old value, which vmov keeps in the lanes it doesn't write.
    int16_t s[8], t[8], out[8];
    for (int k = 0; k < 8; k++) {
        s[k] = m.vpr[vs][k];
        t[k] = m.vpr[vt][element_lane(e, k)];
        out[k] = m.vpr[vd][k];
    }
    for (int k = 0; k < 8; k++) {
        int64_t& acc = m.acc[k];
        const int64_t a = s[k], b = t[k];
        const int64_t carry = m.carry[k] ? 1 : 0;
        switch (op) {
            // Only -32768 times -32768 reaches the clamp: the shifted sum is 32768 and the lane
            // gets 32767, while the accumulator keeps the unclamped value.
            case Op::vmulf: acc = 2 * a * b + 0x8000; out[k] = clamp16(acc >> 16); break;
            case Op::vmacf: acc = wrap48(acc + 2 * a * b); out[k] = clamp16(acc >> 16); break;
            case Op::vmudl: acc = (u16(s[k]) * u16(t[k])) >> 16; out[k] = (int16_t)acc; break;
            case Op::vmudm: acc = a * u16(t[k]); out[k] = (int16_t)(acc >> 16); break;
            case Op::vmudn: acc = u16(s[k]) * b; out[k] = (int16_t)acc; break;
            case Op::vmudh: acc = (a * b) << 16; out[k] = clamp16(acc >> 16); break;
            case Op::vmadm: acc = wrap48(acc + a * u16(t[k])); out[k] = clamp16(acc >> 16); break;
            case Op::vmadn: {
                acc = wrap48(acc + u16(s[k]) * b);
                const int64_t high = acc >> 16;
                // The result is the low half while the accumulator fits in 32 signed bits; beyond
                // that it saturates to 0xFFFF above and 0 below.
                out[k] = high >= -32768 && high <= 32767 ? (int16_t)acc : high > 0 ? (int16_t)-1 : 0;
                break;
            }
            case Op::vmadh: acc = wrap48(acc + (a * b) * 65536); out[k] = clamp16(acc >> 16); break;
            // The accumulator takes the wrapped sum and the register the clamped one: 32767 + 1
            // leaves 0x8000 and 32767.
            case Op::vadd: set_low(acc, a + b + carry); out[k] = clamp16(a + b + carry); break;
            case Op::vsub: set_low(acc, a - b - carry); out[k] = clamp16(a - b - carry); break;
            case Op::vaddc: {
                const int64_t sum = u16(s[k]) + u16(t[k]);
                set_low(acc, sum);
                out[k] = (int16_t)sum;
                m.carry[k] = sum > 0xFFFF;
                break;
            }
            case Op::vand: set_low(acc, a & b); out[k] = (int16_t)(a & b); break;
            case Op::vor: set_low(acc, a | b); out[k] = (int16_t)(a | b); break;
            case Op::vxor: set_low(acc, a ^ b); out[k] = (int16_t)(a ^ b); break;
            case Op::vge:
            case Op::vlt: {
                // On a tie both operands are equal, so the pending flags change only the compare
                // flag, not the value selected.
                const bool pending = m.carry[k] && m.not_equal[k];
                const bool flag = op == Op::vge ? a > b || (a == b && !pending) : a < b || (a == b && pending);
                out[k] = flag ? s[k] : t[k];
                set_low(acc, out[k]);
                m.compare[k] = flag;
                m.clip[k] = false;
                break;
            }
            case Op::vmov:
                set_low(acc, b);
                // Here vs is the number of the lane to write, not a source register.
                if (k == (vs & 7)) out[k] = t[k];
                break;
            case Op::vsar: out[k] = (int16_t)(acc >> (e == 8 ? 32 : e == 9 ? 16 : 0)); break;
            default: break;
        }
        // These operations use up the flags. vaddc leaves its carry set, so a vadd on the high
        // halves can complete a 32-bit addition.
        if (op == Op::vadd || op == Op::vsub || op == Op::vge || op == Op::vlt) {
            m.carry[k] = false;
            m.not_equal[k] = false;
        }
        if (op == Op::vaddc) {
            m.not_equal[k] = false;
        }
    }
    std::copy(out, out + 8, m.vpr[vd]);
}

void transfer(VectorUnit& m, Op op, int e, int vt, uint32_t base, int32_t offset) {
    uint8_t bytes[16];
    for (int b = 0; b < 16; b++) {
        // Registers are big-endian in bytes: byte 0 is the high half of lane 0.
        bytes[b] = (uint8_t)((uint16_t)m.vpr[vt][b / 2] >> (b % 2 == 0 ? 8 : 0));
    }
    const auto at = [&](uint32_t a) -> uint8_t& { return m.dmem[a & 0xFFF]; };
    const int size = op == Op::lsv || op == Op::ssv ? 2 : op == Op::llv || op == Op::slv ? 4
                   : op == Op::ldv || op == Op::sdv ? 8 : 16;
    const uint32_t address = base + (uint32_t)(offset * size);
    const int misalign = (int)(address & 15);
    switch (op) {
        case Op::lsv: case Op::llv: case Op::ldv:
            for (int i = 0; i < size; i++) bytes[(e + i) & 15] = at(address + i);
            break;
        case Op::ssv: case Op::slv: case Op::sdv:
            // The register index wraps, so ssv with e = 15 stores byte 15 and then byte 0.
            for (int i = 0; i < size; i++) at(address + i) = bytes[(e + i) & 15];
            break;
        // lqv and lrv together load an unaligned quadword. At 0x104 lqv fills bytes 0 to 11 up to
        // 0x10F, and lrv at 0x114 fills bytes 12 to 15 from 0x110. On an aligned address lrv moves
        // nothing.
        case Op::lqv: for (int i = 0; i < 16 - misalign; i++) bytes[i] = at(address + i); break;
        case Op::sqv: for (int i = 0; i < 16 - misalign; i++) at(address + i) = bytes[i]; break;
        case Op::lrv: for (int i = 0; i < misalign; i++) bytes[16 - misalign + i] = at(address - misalign + i); break;
        case Op::srv: for (int i = 0; i < misalign; i++) at(address - misalign + i) = bytes[16 - misalign + i]; break;
        default: break;
    }
    for (int k = 0; k < 8; k++) {
        m.vpr[vt][k] = (int16_t)(bytes[2 * k] << 8 | bytes[2 * k + 1]);
    }
}

// e counts bytes, hence the halving. mfc2 sign-extends the lane, so 0x8000 reads as 0xFFFF8000;
// any other op writes the scalar's low 16 bits.
uint32_t move(VectorUnit& m, Op op, int e, int v, uint32_t scalar) {
    if (op == Op::mfc2) {
        return (uint32_t)(int32_t)m.vpr[v][e / 2];
    }
    m.vpr[v][e / 2] = (int16_t)scalar;
    return scalar;
}

} // namespace model
