// Where a raster program takes its combiner and other-mode words: the
// ubershaders read them per draw, the specialisable programs from
// specialization constants 0-4 (vertex programs declare 0, 1 and 4).
#ifndef PRISM_RENDER_PARAMS_GLSL
#define PRISM_RENDER_PARAMS_GLSL
#include "raster/raster_records.glsl"
#include "spec_constants.glsl"

#ifdef UBERSHADER
RenderParams currentRenderParams() { return DynamicRenderParams[currentRenderIndices().instanceIndex]; }
#else
layout(constant_id = 0) const uint rpOtherModeL = 0u;
layout(constant_id = 1) const uint rpOtherModeH = 0u;
layout(constant_id = 4) const uint rpFlagsValue = 0u;
#ifdef PIXEL_PROGRAM
layout(constant_id = 2) const uint rpColorCombinerL = 0u;
layout(constant_id = 3) const uint rpColorCombinerH = 0u;
#endif
RenderParams currentRenderParams() {
    RenderParams rp;
#ifdef PIXEL_PROGRAM
    rp.ccL = specUint(rpColorCombinerL);
    rp.ccH = specUint(rpColorCombinerH);
#else
    rp.ccL = 0u;
    rp.ccH = 0u;
#endif
    rp.omL = specUint(rpOtherModeL);
    rp.omH = specUint(rpOtherModeH);
    rp.flags = specUint(rpFlagsValue);
    return rp;
}
#endif

// Fields of the words the programs read.
uint bitsOf(uint word, uint first, uint count) { return (word >> first) & ((1u << count) - 1u); }
bool bitOf(uint word, uint bit) { return ((word >> bit) & 1u) != 0u; }

const uint CycleOne = 0u;
const uint CycleTwo = 1u;
const uint CycleCopy = 2u;
const uint CycleFill = 3u;
uint cycleType(RenderParams rp) { return bitsOf(rp.omH, 20u, 2u); }

const uint FlagRectangle = 0u;
const uint FlagSmoothShading = 3u;
const uint FlagNativeFiltering = 4u;
const uint FlagExceedsTMEM = 8u;

#endif
