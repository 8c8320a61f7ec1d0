#version 450
#extension GL_GOOGLE_include_directive : require
#define PIXEL_PAIRS
#define PAIRS_PER_INVOCATION 4u
#include "library/depth_to_ram.glsl"
