// Change-drawing programs: a full-screen triangle, clipped to the rows being
// drawn, that writes the pool texture's decoded pixels where they changed.
#extension GL_EXT_samplerless_texture_functions : require

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 outColor;
layout(push_constant) uniform FbChangesDrawCommonCB { uvec2 Resolution; } gConstants;
layout(set = 0, binding = 1) uniform texture2D gColor;
layout(set = 0, binding = 2) uniform texture2D gDepth;
layout(set = 0, binding = 3) uniform utexture2D gBoolean;

ivec2 changedTexel() {
    ivec2 texel = ivec2(texCoord * vec2(gConstants.Resolution));
    if (texelFetch(gBoolean, texel, 0).r == 0u) discard;
    return texel;
}
