#version 450
// Presents a target through the video interface with the bound sampler's
// filtering (nearest or linear).
#extension GL_GOOGLE_include_directive : require
#include "library/vi.glsl"

void main() {
    vec2 uv = tiltedCoordinate(texCoord);
    vec2 u = uv * gConstants.videoResolution / gConstants.textureResolution;
    outColor = vec4(photoFilter(sampleView(u), texCoord), 1.0);
}
