#version 450
#extension GL_GOOGLE_include_directive : require
// Specialisable vertex program with the flat-colour output.
#define FLAT_COLOR
#include "raster/vertex.glsl"
