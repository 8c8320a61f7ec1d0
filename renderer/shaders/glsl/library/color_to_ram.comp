#version 450
#extension GL_GOOGLE_include_directive : require
#include "library/color_to_ram.glsl"
