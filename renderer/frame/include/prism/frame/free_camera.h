#pragma once
// The debugger's free camera. The inspector edits it; every workload carries
// a copy taken at submission, and while it is enabled the view and
// projection of the game scene `sceneIndex` are replaced by its own.
#include <cstdint>

#include "prism/vectors.h"

namespace Prism {

struct FreeCamera {
    bool enabled = false;
    int32_t sceneIndex = 0;
    float4x4 viewMatrix = float4x4::identity();
    float4x4 invViewMatrix{};
    float4x4 projectionMatrix{};
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float fieldOfView = 0.75f; // vertical, radians
};

} // namespace Prism
