#version 450
#extension GL_GOOGLE_include_directive : require
// Specialisable vertex program for smooth shading (no flat-colour output).
#include "raster/vertex.glsl"
