#version 450
#extension GL_GOOGLE_include_directive : require
// Specialisable pixel program with the flat-colour input, multisampled.
#define FLAT_COLOR
#define MULTISAMPLED
#include "raster/pixel.glsl"
