#version 450
// Reinterprets a tile's pixels in another format. Its body is not written
// yet: it takes its interface and writes nothing.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform FbReinterpretCB {
    uvec2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uvec2 ditherOffset;
    uint usesHDR;
} gConstants;

void main() {}
