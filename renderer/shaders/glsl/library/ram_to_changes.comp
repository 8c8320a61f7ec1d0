#version 450
#extension GL_GOOGLE_include_directive : require
#include "library/ram_to_changes.glsl"
