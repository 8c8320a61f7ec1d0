#pragma once
// The colour combiner's selector decoding and the blender's analysis, shared
// by the State (which warns about blenders it cannot emulate) and the
// debugger (which prints both).
#include <cstdint>

namespace Prism {

// Colour inputs in one numbering for every selector: 0-5 COMBINED, TEXEL0,
// TEXEL1, PRIMITIVE, SHADE, ENVIRONMENT; 6 KEY_CENTER, 7 KEY_SCALE,
// 8 COMBINED_ALPHA, 9 TEXEL0_ALPHA, 10 TEXEL1_ALPHA, 11 PRIMITIVE_ALPHA,
// 12 SHADE_ALPHA, 13 ENV_ALPHA, 14 LOD_FRACTION, 15 PRIM_LOD_FRAC, 16 NOISE,
// 17 K4, 18 K5, 19 ONE, 20 ZERO.
uint32_t decodeColorCombinerSubA(uint32_t selector);
uint32_t decodeColorCombinerSubB(uint32_t selector);
uint32_t decodeColorCombinerMultiply(uint32_t selector);
uint32_t decodeColorCombinerAdd(uint32_t selector);
// Alpha inputs: 0-5 as for colour, 6 LOD_FRACTION, 7 PRIM_LOD_FRAC, 8 ONE,
// 9 ZERO. The subtract and add selectors map 6 to ONE and 7 to ZERO.
uint32_t decodeAlphaCombinerMultiply(uint32_t selector);
uint32_t decodeAlphaCombinerAddSub(uint32_t selector);

// The blender's 2-bit inputs of one cycle, from bits 16-31 of the low word:
// P and M pick a colour, A an alpha, B the second factor.
struct BlenderInputs {
    uint32_t p = 0, a = 0, m = 0, b = 0;
};
BlenderInputs blenderCycleInputs(uint64_t otherMode, uint32_t cycle);

struct BlenderCycleAnalysis {
    // The cycle reduces to one input (passes it through).
    bool plain = false;
    // Not plain, and the divisor is not one: the numerator can overflow.
    bool nonStandard = false;
    // P or M is the framebuffer colour.
    bool readsFramebuffer = false;
};

struct BlenderAnalysis {
    BlenderCycleAnalysis cycles[2];
    // The blender is emulated exactly by fixed-function blending.
    bool fastPathPossible = false;
    // Otherwise the approximation used: 0 none, 1 or 2.
    int32_t fastPathKind = 0;
};

// Bits 20-21 of the high word of the other mode: 0 one-cycle, 1 two-cycle,
// 2 copy, 3 fill.
inline uint32_t otherModeCycleType(uint64_t otherMode) { return uint32_t(otherMode >> 52) & 3; }
// Blender cycles that run: 1 or 2 for the one- and two-cycle modes, 0 for
// copy and fill.
uint32_t blenderCyclesUsed(uint64_t otherMode);
// Cycles the blender computes: the last used cycle only blends with force
// blend (low word bit 14) set.
uint32_t blenderCyclesComputed(uint64_t otherMode);

// The other mode as one word: the low word in the low half.
BlenderAnalysis analyzeBlender(uint64_t otherMode);

} // namespace Prism
