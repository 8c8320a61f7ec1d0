#version 450
// Zeroes the changed-pixel counter before a comparing upload.
layout(local_size_x = 1) in;
layout(set = 0, binding = 0, std430) buffer OutputCount { uint gOutputCount[]; };

void main() { gOutputCount[0] = 0u; }
