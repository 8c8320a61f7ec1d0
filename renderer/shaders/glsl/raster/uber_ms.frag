#version 450
#extension GL_GOOGLE_include_directive : require
// The ubershader pixel program for multisampled targets.
#define UBERSHADER
#define FLAT_COLOR
#define MULTISAMPLED
#include "raster/pixel.glsl"
