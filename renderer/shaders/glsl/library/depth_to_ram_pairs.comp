#version 450
#extension GL_GOOGLE_include_directive : require
#define PIXEL_PAIRS
#include "library/depth_to_ram.glsl"
