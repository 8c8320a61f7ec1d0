#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Decodes texture memory (4,096 bytes, one a texel of TMEM) into colours, as
// the RDP reads a tile of format `fmt` and pixel size `siz`.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
} gConstants;
layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2) writeonly uniform image2D RGBA32;

uint tmemByte(uint index) { return texelFetch(TMEM, int(index & 4095u), 0).r; }
#include "library/tmem_texels.glsl"

void main() {
    uvec2 xy = gl_GlobalInvocationID.xy;
    if (xy.x >= gConstants.Resolution.x || xy.y >= gConstants.Resolution.y) return;
    const TMEMTile tile = TMEMTile(gConstants.fmt, gConstants.siz, gConstants.address, gConstants.stride,
                                   gConstants.tlut, gConstants.palette);
    imageStore(RGBA32, ivec2(xy), tmemTexel(tile, xy));
}
