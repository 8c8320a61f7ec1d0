#pragma once
// Values the host program sets and the renderer reads on its own threads.
// The renderer never links the host: the host stores into these and the
// renderer loads them, each as a relaxed atomic (a value, not a hand-over of
// other memory).
#include <atomic>
#include <cstdint>

namespace Prism::host_values {

// How the light set-up lights the world: 1 works lights out for every pixel,
// 0 at the corners of each triangle as the console did.
inline std::atomic<int32_t> shading{0};

// The test harness's log window (FENNIK_LOG_WINDOW): 1 while the game is in
// the chosen room within the chosen room-timer span; the vertex-light log
// writes only then.
inline std::atomic<int32_t> test_harness_capture_window{0};

} // namespace Prism::host_values

namespace Prism::host_values {

// Non-zero while the wide-screen option is on and the window is wider than
// 4:3: scissors and fill rectangles that nearly span the colour image are
// widened to all of it.
inline std::atomic<int32_t> widescreen_window_active{0};

} // namespace Prism::host_values

namespace Prism::host_values {

// 1 when the wide factor was above 1 at the view's last culling set-up: the
// picture is wider than 4:3, even in a room drawn as 4:3.
inline std::atomic<int32_t> wider_than_4_3{0};

} // namespace Prism::host_values
