#pragma once
// The debugger's free camera. The inspector edits it; every workload carries
// a copy taken at submission, and while it is enabled the view and
// projection of the game scene `sceneIndex` are replaced by its own.
#include <cstdint>

#include "prism/vectors.h"

namespace Prism {

struct PixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// What the inspector's UI reports for one frame; the camera never asks the
// UI library itself.
struct FreeCameraInput {
    PixelPoint mouse;
    PixelPoint displaySize;
    bool middleButton = false;
    bool leftCtrl = false;
    bool leftAlt = false;
    bool uiWantsMouse = false; // the UI takes the mouse this frame
};

struct FreeCamera {
    bool enabled = false;
    int32_t sceneIndex = 0;
    // World to view, row vectors; always the inverse of `invViewMatrix`.
    float4x4 viewMatrix = float4x4::identity();
    // The camera basis: rows right, up, forward (w 0) and position (w 1).
    float4x4 invViewMatrix{};
    float4x4 projectionMatrix{};
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float fieldOfView = 0.75f; // vertical, radians

    // A middle-button drag pans; with left Ctrl it dollies along the view
    // axis, with left Alt it turns (Ctrl wins). Speed follows the clip
    // range. Nothing moves while the UI takes the mouse or the camera is
    // off; `lastMouse` always becomes the mouse position.
    static void processInput(PixelPoint& lastMouse, FreeCamera& camera, const FreeCameraInput& input);
    // Shifts the picture by t in view space.
    void move(const float4& t);
    // Yaw about the world's vertical axis, pitch about the camera's right
    // axis, in radians.
    void turn(float yaw, float pitch);
    void lookAt(const float4& eye, const float4& target);
};

// a x b of 3 x 3 matrices kept as three float4 rows (w ignored).
float3x3 multiplyMatrix3x3(const float3x3& a, const float3x3& b);

} // namespace Prism
