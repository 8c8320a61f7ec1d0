// The inspector's free camera: drags pan, dolly and turn it, and its view
// stays the inverse of its basis.
#include <gtest/gtest.h>

#include <random>

#include "prism/frame/free_camera.h"
#include "prism/transform_math.h"

namespace {

using namespace Prism;

// The planes lie 500 apart, which gives the speed of 100 that scales the pan and dolly distances
// expected below; changing them changes those distances. The camera looks at the origin from off
// every axis, so its basis rows differ from the world axes and a swapped axis shows.
FreeCamera placedCamera() {
    FreeCamera camera;
    camera.enabled = true;
    camera.nearPlane = 10.0f;
    camera.farPlane = 510.0f; // speed 100
    camera.lookAt({30, 20, 100, 1}, {0, 0, 0, 1});
    return camera;
}

void expectIdentity(const float4x4& m, float tolerance) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) EXPECT_NEAR(m(r, c), r == c ? 1.0f : 0.0f, tolerance) << r << "," << c;
    }
}

// A held middle button in an 800 by 600 window. The caller passes the drag's start as the last
// position, and the distance counts as a fraction of the window: from x 400 to 600 is 200 / 800 =
// 0.25.
FreeCameraInput drag(int32_t x, int32_t y, bool ctrl = false, bool alt = false) {
    FreeCameraInput input;
    input.mouse = {x, y};
    input.displaySize = {800, 600};
    input.middleButton = true;
    input.leftCtrl = ctrl;
    input.leftAlt = alt;
    return input;
}

TEST(FreeCamera, ViewStaysTheInverseOfTheBasisThroughMovesAndTurns) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> amount(-1.0f, 1.0f);
    FreeCamera camera = placedCamera();
    expectIdentity(mul(camera.viewMatrix, camera.invViewMatrix), 1e-4f);
    for (int i = 0; i < 200; i++) {
        if (i % 2 == 0) {
            camera.move({amount(random) * 50, amount(random) * 50, amount(random) * 50, 0});
        } else {
            camera.turn(amount(random), amount(random));
        }
    }
    // Each move or turn can add rounding error to either matrix. After 100 of both, the product
    // must still meet the tolerance it met at the start.
    expectIdentity(mul(camera.viewMatrix, camera.invViewMatrix), 1e-4f);
}

TEST(FreeCamera, MiddleDragsPanDollyAndTurn) {
    const float4 point{5, -3, 7, 1};
    struct Case {
        const char* name;
        FreeCameraInput input;
        float4 shift; // of the point in view space
    };
    // A dolly adds the two fractions: 800 / 800 + 600 / 600 = 2 gives 200, and 800 / 800 + 150 /
    // 600 = 1.25 gives 125. With both keys held the shift equals the plain dolly's, so Alt adds no
    // turn.
    const Case cases[] = {
        // The picture follows the drag: x with it, y against the window's
        // downward axis. Unequal fractions (0.25 across, 0.1 down) tell the
        // two apart.
        {"pan", drag(400 + 200, 300 + 60), {100 * 0.25f, -100 * 0.1f, 0, 0}},
        {"dolly corner to corner", drag(800, 600, true), {0, 0, 200, 0}},
        {"dolly by the sum of both fractions", drag(800, 150, true), {0, 0, 100 * 1.25f, 0}},
        {"Ctrl wins over Alt", drag(800, 600, true, true), {0, 0, 200, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeCamera camera = placedCamera();
        const float4 before = mul(point, camera.viewMatrix);
        // The first letter of the case's name picks the start: the pan begins at the window's
        // centre, the others at the corner. A new case whose name begins with p starts at the
        // centre too.
        PixelPoint last = c.name[0] == 'p' ? PixelPoint{400, 300} : PixelPoint{0, 0};
        FreeCamera::processInput(last, camera, c.input);
        const float4 after = mul(point, camera.viewMatrix);
        EXPECT_NEAR(after.x - before.x, c.shift.x, 1e-3f);
        EXPECT_NEAR(after.y - before.y, c.shift.y, 1e-3f);
        EXPECT_NEAR(after.z - before.z, c.shift.z, 1e-3f);
        // The mouse position is written back, so the next call measures its drag from here.
        EXPECT_EQ(last.x, c.input.mouse.x);
    }
}

TEST(FreeCamera, AltDragAcrossTheWindowTurnsFiveRadians) {
    FreeCamera camera = placedCamera();
    const float4 forward = camera.invViewMatrix[2];
    const float4 position = camera.invViewMatrix[3];
    PixelPoint last{0, 300};
    FreeCamera::processInput(last, camera, drag(800, 300, false, true));
    // Yaw about the vertical axis: the forward row turns by 5 radians in
    // the horizontal plane and the camera stays where it was.
    const float4 turned = camera.invViewMatrix[2];
    const float before = std::atan2(forward.x, forward.z), after = std::atan2(turned.x, turned.z);
    const float angle = after - before;
    // Both headings come from atan2, so their difference may be a full turn off: -5 can also
    // appear as -5 + 6.283 = 1.283. The remainder folds both to zero.
    EXPECT_NEAR(std::remainder(angle + 5.0f, 2.0f * float(M_PI)), 0.0f, 1e-4f);
    EXPECT_NEAR(turned.y, forward.y, 1e-5f);
    EXPECT_EQ(camera.invViewMatrix[3], position);
}

TEST(FreeCamera, AltDragPitchesAboutTheCamerasOwnRightAxis) {
    FreeCamera camera = placedCamera();
    const float4x4 basis = camera.invViewMatrix;
    PixelPoint last{0, 300};
    // Yaw 5 x 0.2 = 1 and pitch 5 x 0.1 = 0.5 radians.
    FreeCamera::processInput(last, camera, drag(160, 360, false, true));
    const float yaw = 1.0f, pitch = 0.5f;
    // Each row yawed about the world's vertical axis (a row vector times Y),
    // then up and forward turned into each other about the new right row.
    const float3x3 y = rotationMatrixY(yaw);
    const auto yawed = [&](const float4& row) { return y.rows[0] * row.x + y.rows[1] * row.y + y.rows[2] * row.z; };
    const float4 right = yawed(basis[0]), up = yawed(basis[1]), forward = yawed(basis[2]);
    const float c = std::cos(pitch), s = std::sin(pitch);
    // The new up and forward mix the old two with cos 0.5 = 0.878 and sin 0.5 = 0.479. As the
    // squares add up to 1, the rows keep their length and stay at right angles.
    const float4 expected[] = {right, up * c - forward * s, up * s + forward * c};
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) EXPECT_NEAR(camera.invViewMatrix(r, k), expected[r][k], 1e-5f) << r << "," << k;
        EXPECT_EQ(camera.invViewMatrix(r, 3), 0.0f) << r;
    }
    EXPECT_EQ(camera.invViewMatrix[3], basis[3]) << "the camera stays where it was";
    expectIdentity(mul(camera.viewMatrix, camera.invViewMatrix), 1e-5f);
}

TEST(FreeCamera, NothingMovesWhileTheUiTakesTheMouseOrTheCameraIsOff) {
    struct Case {
        const char* name;
        bool enabled, uiWantsMouse, middle;
        int32_t width;
    };
    // Each case breaks one condition of a working drag, so each is shown to stop the camera by
    // itself. A width of 0 would otherwise be the divisor of the drag's fraction.
    const Case cases[] = {{"UI takes the mouse", true, true, true, 800},
                          {"camera off", false, false, true, 800},
                          {"no button", true, false, false, 800},
                          {"window without size", true, false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeCamera camera = placedCamera();
        camera.enabled = c.enabled;
        const FreeCamera before = camera;
        FreeCameraInput input = drag(500, 400);
        input.uiWantsMouse = c.uiWantsMouse;
        input.middleButton = c.middle;
        input.displaySize.x = c.width;
        PixelPoint last{10, 10};
        FreeCamera::processInput(last, camera, input);
        EXPECT_EQ(camera.viewMatrix, before.viewMatrix);
        // The last position follows the mouse even when the drag is ignored. If it stayed at (10,
        // 10), the first accepted drag would jump by the whole distance moved meanwhile.
        EXPECT_EQ(last.x, 500);
        EXPECT_EQ(last.y, 400);
    }
}

} // namespace
