#version 450
// Presents a target through the video interface keeping each source pixel
// sharp: only the edges between pixels are blended, over one output pixel.
#extension GL_GOOGLE_include_directive : require
#include "library/vi.glsl"

void main() {
    vec2 uv = tiltedCoordinate(texCoord);
    vec2 t = uv * gConstants.videoResolution;
    vec2 m = floor(t + 0.5);
    vec2 w = fwidth(t);
    vec2 u = clamp((t - m) / w + m, m - 0.5, m + 0.5) / gConstants.textureResolution;
    outColor = vec4(photoFilter(sampleView(u), texCoord), 1.0);
}
