#version 450
#extension GL_GOOGLE_include_directive : require
// Specialisable pixel program for smooth shading, multisampled.
#define MULTISAMPLED
#include "raster/pixel.glsl"
