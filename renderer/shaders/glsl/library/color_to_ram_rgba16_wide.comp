#version 450
#extension GL_GOOGLE_include_directive : require
#define RGBA16_ONLY
#define PIXEL_PAIRS
#define PAIRS_PER_INVOCATION 4u
#include "library/color_to_ram.glsl"
