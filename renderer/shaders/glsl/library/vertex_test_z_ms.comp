#version 450
// Keeps or drops the faces of a vertex-test draw by depth. Its body is not
// written yet: it takes its interface and writes nothing.
layout(local_size_x = 1) in;
layout(push_constant) uniform RSPVertexTestZCB {
    vec2 resolutionScale;
    uint vertexIndex;
    uint srcIndexStart;
    uint dstIndexStart;
    uint indexCount;
} gConstants;

void main() {}
