// Push constants of the programs that move framebuffer pixels between
// console memory and the GPU.
#ifndef PRISM_FRAMEBUFFER_CONSTANTS_GLSL
#define PRISM_FRAMEBUFFER_CONSTANTS_GLSL

layout(push_constant) uniform FbCommonCB {
    uvec2 offset;
    uvec2 resolution;
    uint fmt;
    uint siz;
    uint ditherPattern;
    uint ditherRandomSeed;
    uint usesHDR;
} gConstants;

#endif
