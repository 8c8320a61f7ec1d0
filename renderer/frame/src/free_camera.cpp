/*
 * Moves a debug view camera from mouse drags and keeps its view matrix and the inverse in step.
 * Vectors are rows here, so the inverse view holds the camera's axes in its first three rows and
 * the eye position in the fourth. Moving edits the view and derives the inverse; turning and
 * aiming edit the inverse and derive the view.
 */
#include "prism/frame/free_camera.h"

#include "prism/transform_math.h"

namespace Prism {

namespace {

// A zero-length vector comes back as zero instead of dividing by zero.
float4 normalized3(const float4& v) {
    const float length = length3(v);
    return length > 0.0f ? float4{v.x / length, v.y / length, v.z / length, 0.0f} : float4{};
}

} // namespace

float3x3 multiplyMatrix3x3(const float3x3& a, const float3x3& b) {
    float3x3 r;
    // Row i of the product blends the rows of b by row i of a, so a row vector meets a first and b
    // second.
    for (int i = 0; i < 3; i++) r.rows[i] = b.rows[0] * a(i, 0) + b.rows[1] * a(i, 1) + b.rows[2] * a(i, 2);
    return r;
}

void FreeCamera::processInput(PixelPoint& lastMouse, FreeCamera& camera, const FreeCameraInput& input) {
    const PixelPoint last = lastMouse;
    // Stored even when the input is ignored, so a drag that starts later measures from the current
    // position and does not jump.
    lastMouse = input.mouse;
    // A window without size gives no drag fraction.
    if (!camera.enabled || input.uiWantsMouse || !input.middleButton || input.displaySize.x <= 0 ||
        input.displaySize.y <= 0) {
        return;
    }
    // Scales with the depth range: planes at 0 and 1000 move 200 units for a drag across the whole
    // window.
    const float speed = (camera.farPlane - camera.nearPlane) / 5.0f;
    const float dx = float(input.mouse.x - last.x) / float(input.displaySize.x);
    const float dy = float(input.mouse.y - last.y) / float(input.displaySize.y);
    if (input.leftCtrl) {
        camera.move({0.0f, 0.0f, speed * (dx + dy), 0.0f});
    } else if (input.leftAlt) {
        camera.turn(5.0f * dx, 5.0f * dy);
    } else {
        camera.move({speed * dx, -speed * dy, 0.0f, 0.0f});
    }
}

void FreeCamera::move(const float4& t) {
    viewMatrix = mul(viewMatrix, translationMatrix({t.x, t.y, t.z, 1.0f}));
    invViewMatrix = invertMatrix(viewMatrix);
}

void FreeCamera::turn(float yaw, float pitch) {
    const float3x3 basis{{invViewMatrix[0], invViewMatrix[1], invViewMatrix[2]}};
    // Pitch multiplies from the left and so turns about the camera's own X axis; yaw multiplies
    // from the right and turns about the world's Y axis, which keeps the horizon level. The eye
    // row is untouched, so the camera turns in place.
    const float3x3 turned =
        multiplyMatrix3x3(rotationMatrixX(pitch), multiplyMatrix3x3(basis, rotationMatrixY(yaw)));
    for (int i = 0; i < 3; i++) {
        const float w = invViewMatrix[i].w;
        invViewMatrix[i] = turned.rows[i];
        invViewMatrix[i].w = w;
    }
    viewMatrix = invertMatrix(invViewMatrix);
}

void FreeCamera::lookAt(const float4& eye, const float4& target) {
    // Points from the target back to the eye, so the camera looks along its negative Z axis.
    const float4 forward = normalized3(eye - target);
    const float4 right = normalized3(cross3({0.0f, 1.0f, 0.0f, 0.0f}, forward));
    const float4 up = normalized3(cross3(forward, right));
    invViewMatrix = {{right, up, forward, {eye.x, eye.y, eye.z, 1.0f}}};
    viewMatrix = invertMatrix(invViewMatrix);
}

} // namespace Prism
