/*
 * Translates raw colour and alpha combiner selectors into one shared numbering, and classifies the
 * blender set-up held in the 64-bit other mode. analyzeBlender takes the number of cycles that
 * matter from blenderCyclesComputed, unpacks each with blenderCycleInputs, judges each cycle alone
 * and then derives the fast-path answer from the pair. Results depend on the arguments alone, so
 * no call order is needed.
 */
#include "prism/combiner_blender.h"

namespace Prism {

namespace {

constexpr uint32_t ColorOne = 19, ColorZero = 20, ColorNoise = 16, ColorKeyCenter = 6, ColorK4 = 17, ColorK5 = 18;
constexpr uint32_t AlphaLodFraction = 6, AlphaPrimLodFrac = 7, AlphaOne = 8, AlphaZero = 9;

} // namespace

BlenderInputs blenderCycleInputs(uint64_t otherMode, uint32_t cycle) {
    const uint32_t word = uint32_t(otherMode) >> 16;
    // Cycle 0's inputs sit two bits above cycle 1's in each field.
    const uint32_t shift = cycle == 0 ? 2 : 0;
    // Counted from bit 0 of the other mode, cycle 0's fields start at bits 30, 26, 22 and 18,
    // cycle 1's at 28, 24, 20 and 16.
    return {(word >> (12 + shift)) & 3, (word >> (8 + shift)) & 3, (word >> (4 + shift)) & 3, (word >> shift) & 3};
}

uint32_t decodeColorCombinerSubA(uint32_t s) { return s <= 5 ? s : (s == 6 ? ColorOne : (s == 7 ? ColorNoise : ColorZero)); }

uint32_t decodeColorCombinerSubB(uint32_t s) { return s <= 5 ? s : (s == 6 ? ColorKeyCenter : (s == 7 ? ColorK4 : ColorZero)); }

uint32_t decodeColorCombinerMultiply(uint32_t s) {
    if (s <= 5) return s;
    // The shared numbering gives 6 to the key centre, so selectors 6 to 14 move up by one: 6
    // becomes 7 and 14 becomes 15.
    if (s <= 14) return s + 1; // KEY_SCALE .. PRIM_LOD_FRAC
    return s == 15 ? ColorK5 : ColorZero;
}

uint32_t decodeColorCombinerAdd(uint32_t s) { return s <= 5 ? s : (s == 6 ? ColorOne : ColorZero); }

uint32_t decodeAlphaCombinerMultiply(uint32_t s) {
    // Selector 0 is a special case in the multiply slot alone; the add and subtract slots pass 0
    // through.
    if (s == 0) return AlphaLodFraction;
    if (s <= 5) return s;
    return s == 6 ? AlphaPrimLodFrac : AlphaZero;
}

uint32_t decodeAlphaCombinerAddSub(uint32_t s) { return s <= 5 ? s : (s == 6 ? AlphaOne : AlphaZero); }

uint32_t blenderCyclesUsed(uint64_t otherMode) {
    switch (otherModeCycleType(otherMode)) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
    }
}

uint32_t blenderCyclesComputed(uint64_t otherMode) {
    const uint32_t used = blenderCyclesUsed(otherMode);
    const bool forceBlend = (otherMode & 0x4000) != 0;
    // Without force blend the last cycle does not blend, so two cycles become 1 and one becomes 0.
    // Testing for 0 first keeps the unsigned subtraction from wrapping.
    return forceBlend || used == 0 ? used : used - 1;
}

BlenderAnalysis analyzeBlender(uint64_t otherMode) {
    BlenderAnalysis result;
    const uint32_t cycles = blenderCyclesComputed(otherMode);
    BlenderInputs inputs[2]{};
    for (uint32_t c = 0; c < cycles; c++) {
        const BlenderInputs in = inputs[c] = blenderCycleInputs(otherMode, c);
        BlenderCycleAnalysis& out = result.cycles[c];
        out.plain = in.a == 3 || in.b == 3 || (in.p == in.m && in.b == 0);
        out.nonStandard = !out.plain && in.b != 0;
        out.readsFramebuffer = in.p == 1 || in.m == 1;
    }
    const BlenderCycleAnalysis& c0 = result.cycles[0];
    const BlenderCycleAnalysis& c1 = result.cycles[1];
    result.fastPathPossible = true;
    if (c0.nonStandard && c0.readsFramebuffer) {
        result.fastPathPossible = false;
        if (cycles < 2) return result;
    } else {
        if (cycles < 2) return result;
        if ((c0.readsFramebuffer && !c0.plain) || (c1.nonStandard && c1.readsFramebuffer)) {
            result.fastPathPossible = false;
        } else {
            return result;
        }
    }
    const BlenderInputs& i0 = inputs[0];
    const BlenderInputs& i1 = inputs[1];
    // Reached only with two computed cycles and the fast path ruled out. Cycle 0 as (p 0, a 0, m
    // 1, b 0) followed by the same in cycle 1 gives kind 1; changing cycle 0's p to 2 gives kind
    // 2.
    if (i0.m == 1 && i0.b == 0 && i1.p == 0 && i1.m == 1 && i1.b == 0 && i0.p != 1) {
        result.fastPathKind = (i0.p == 0 && i0.a == 0 && i1.a == 0) ? 1 : 2;
    }
    return result;
}

} // namespace Prism
