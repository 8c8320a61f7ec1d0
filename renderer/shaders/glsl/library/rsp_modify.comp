#version 450
// Applies vertex modifications to screen positions. Its body is not written
// yet: it takes its interface and writes nothing.
layout(local_size_x = 64) in;
layout(push_constant) uniform RSPModifyCB { uint modifyCount; } gConstants;

void main() {}
