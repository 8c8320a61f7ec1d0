/*
 * Maps a draw attribute number to a short display name, returning string literals that callers
 * need not free and "Unknown", not null, for a number without a case.
 */
#include "prism/draw_status.h"

namespace Prism {

const char* drawAttributeName(uint32_t attribute) {
    switch (attribute) {
        case DrawAttributeZero: return "Zero";
        case DrawAttributeUID: return "UID";
        case DrawAttributeTris: return "Tris";
        case DrawAttributeScissor: return "Scissor";
        case DrawAttributeCombine: return "Combine";
        case DrawAttributeTexture: return "Texture";
        case DrawAttributeOtherMode: return "OtherMode";
        case DrawAttributeGeometryMode: return "GeometryMode";
        case DrawAttributePrimColor: return "PrimColor";
        case DrawAttributeEnvColor: return "EnvColor";
        case DrawAttributeFogColor: return "FogColor";
        case DrawAttributeFillColor: return "FillColor";
        case DrawAttributeBlendColor: return "BlendColor";
        case DrawAttributeLights: return "Lights";
        // The shown text differs from the enumerator here, so searching for the on-screen word
        // will not lead to DrawAttributeVertexTest by name.
        case DrawAttributeVertexTest: return "Extended";
        default: return "Unknown";
    }
}

} // namespace Prism
