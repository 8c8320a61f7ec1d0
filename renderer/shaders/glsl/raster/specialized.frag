#version 450
#extension GL_GOOGLE_include_directive : require
// Specialisable pixel program with the flat-colour input.
#define FLAT_COLOR
#include "raster/pixel.glsl"
