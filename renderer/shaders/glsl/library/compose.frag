#version 450
// Composes the lighting images: diffuse lit by direct and indirect light,
// plus reflection and refraction, with the transparent layer over it.
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;
layout(set = 0, binding = 0) uniform sampler gSampler;
layout(set = 0, binding = 2) uniform texture2D gDiffuse;
layout(set = 0, binding = 3) uniform texture2D gDirectLight;
layout(set = 0, binding = 4) uniform texture2D gIndirectLight;
layout(set = 0, binding = 5) uniform texture2D gReflection;
layout(set = 0, binding = 6) uniform texture2D gRefraction;
layout(set = 0, binding = 7) uniform texture2D gTransparent;

vec4 read(texture2D image) { return texture(sampler2D(image, gSampler), texCoord); }

void main() {
    vec4 diffuse = read(gDiffuse);
    vec3 lit = diffuse.rgb * (read(gDirectLight).rgb + read(gIndirectLight).rgb) + read(gReflection).rgb + read(gRefraction).rgb;
    vec4 transparent = read(gTransparent);
    outColor = vec4(mix(lit, transparent.rgb, transparent.a), diffuse.a);
}
