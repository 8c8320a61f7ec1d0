#version 450
// Vertex processing of a workload's vertices. Its body is not written yet:
// it takes its interface and writes nothing.
layout(local_size_x = 64) in;
layout(push_constant) uniform RSPProcessCB {
    uint vertexStart;
    uint vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
} gConstants;

void main() {}
