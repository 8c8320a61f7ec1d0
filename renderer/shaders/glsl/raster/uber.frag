#version 450
#extension GL_GOOGLE_include_directive : require
// The ubershader pixel program: words read per draw.
#define UBERSHADER
#define FLAT_COLOR
#include "raster/pixel.glsl"
