#version 450
#extension GL_GOOGLE_include_directive : require
#include "library/depth_to_ram.glsl"
