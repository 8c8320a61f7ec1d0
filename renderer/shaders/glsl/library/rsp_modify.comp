#version 450
// Vertex modifications applied to screen positions: one thread a
// modification of two words, the vertex (times two, bit 0 choosing depth)
// and the value.
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#include "records/draw_records.glsl"

layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform RSPModifyCBBlock { RSPModifyCB gConstants; };
layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2, scalar) buffer ScreenPosBlock { vec4 screenPos[]; };

void main() {
    uint m = gl_GlobalInvocationID.x;
    if (m >= gConstants.modifyCount) return;
    uint w0 = texelFetch(srcModifyPos, int(2u * m)).r;
    uint w1 = texelFetch(srcModifyPos, int(2u * m + 1u)).r;
    uint v = w0 >> 1;
    if ((w0 & 1u) != 0u) {
        screenPos[v].z = float(w1) * (1.0 / 65536.0);
    } else {
        screenPos[v].x = float(int(w1) >> 16) / 4.0;
        screenPos[v].y = float(int(w1 << 16) >> 16) / 4.0;
    }
}
