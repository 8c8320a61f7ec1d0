#version 450
#extension GL_GOOGLE_include_directive : require
#define DITHER_DARKEN
#include "raster/dither_noise.glsl"
