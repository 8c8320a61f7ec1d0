// Two neighbouring pixels an invocation, stored as one 32-bit word (the
// output view's format): for an image of even width every row starts on a
// word, and the software device pays for each invocation and store. The
// includer gives `encodePixel`, a pixel's console word.
void main() {
    uvec2 xy = uvec2(gl_GlobalInvocationID.x * 2u, gl_GlobalInvocationID.y);
    if (xy.x >= gConstants.resolution.x || xy.y >= gConstants.resolution.y) return;
    uvec2 p = gConstants.offset + xy;
    uint index = p.y * gConstants.resolution.x + p.x;
    uint low = swapBySiz(encodePixel(p, index), SizBits16);
    uint high = swapBySiz(encodePixel(p + uvec2(1u, 0u), index + 1u), SizBits16);
    imageStore(gOutput, int(index >> 1), uvec4(low | (high << 16)));
}
