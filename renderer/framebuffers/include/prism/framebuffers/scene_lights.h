#pragma once
// The lights a projection's draw calls were lit with, gathered as they are
// flushed, and the one main light the renderer's own lighting takes from
// them at submission.
#include <cstdint>
#include <vector>

#include "prism/material_application.h"
#include "prism/vectors.h"

namespace Prism {

// Twenty 32-bit slots; the renderer that reads a projection's lights gives
// them their meaning.
using ProjectionLight = LightRecord;

struct SceneLights {
    struct DirectionalLight {
        float3 direction;
        float3 colourSum; // colours, each weighted by its squared length
        float weight = 0.0f;
    };

    std::vector<DirectionalLight> directionalLights; // one per distinct direction
    float3 ambientSum;
    uint32_t ambientCount = 0;

    // `light` is a console light record of 16 bytes in console byte order:
    // colour r, g, b at 0-2, byte 3 non-zero for a point light, direction
    // x, y, z as signed bytes at 8-10.
    void addLight(const uint8_t* light, bool skipPointLights);
    void addDirectionalLight(const uint8_t* light);
    void accumulateAmbient(const uint8_t* light);
    // The mean ambient colour times factor; black when none was added.
    float3 averageAmbient(float factor) const;
    // The strongest direction's light, placed `distance` away along it,
    // its colour scaled by `intensity`; a default light when none shines.
    ProjectionLight estimateMainLight(float intensity, float distance) const;
    void clear();
};

} // namespace Prism
