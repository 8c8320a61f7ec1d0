// Two neighbouring pixels a 32-bit word (the output view's format), and
// PAIRS_PER_INVOCATION words (1 if not given) an invocation: for an image
// whose width is a multiple of 2 x PAIRS_PER_INVOCATION every invocation's
// pixels lie in one row, and the software device pays for each invocation
// and store. The includer gives `encodePixel`, a pixel's console word.
#ifndef PAIRS_PER_INVOCATION
#define PAIRS_PER_INVOCATION 1u
#endif
void main() {
    uvec2 xy = uvec2(gl_GlobalInvocationID.x * (2u * PAIRS_PER_INVOCATION), gl_GlobalInvocationID.y);
    if (xy.x >= gConstants.resolution.x || xy.y >= gConstants.resolution.y) return;
    for (uint k = 0u; k < PAIRS_PER_INVOCATION; k++) {
        uvec2 p = gConstants.offset + xy + uvec2(2u * k, 0u);
        uint index = p.y * gConstants.resolution.x + p.x;
        uint low = swapBySiz(encodePixel(p, index), SizBits16);
        uint high = swapBySiz(encodePixel(p + uvec2(1u, 0u), index + 1u), SizBits16);
        imageStore(gOutput, int(index >> 1), uvec4(low | (high << 16)));
    }
}
