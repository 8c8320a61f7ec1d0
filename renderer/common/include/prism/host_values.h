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

// 1 when the wide factor was above 1 at the view's last culling set-up: the
// picture is wider than 4:3, even in a room drawn as 4:3. Scissors and fill
// rectangles that nearly span the colour image are then widened to all of it.
inline std::atomic<int32_t> wider_than_4_3{0};

} // namespace Prism::host_values

namespace Prism::host_values {

// Photo mode (the host writes these every frame while it is open, and zeroes
// them when it closes). While `photo_mode_open` is not 0 the workload thread
// renders no interpolated frames; the VI renderer passes the other three to
// its shader.
inline std::atomic<int32_t> photo_mode_open{0};
// 0 "None", 1 "Black & White", 2 "Sepia", 3 "Warm", 4 "Cold", 5 "Vivid",
// 6 "Faded", 7 "Noir".
inline std::atomic<int32_t> photo_filter{0};
inline std::atomic<int32_t> photo_vignette{0};
// Whole degrees, -45..45.
inline std::atomic<int32_t> photo_tilt_degrees{0};

// Set to 1 to ask for the next presented image; the present thread hands it
// to `frame_capture_callback` and clears the request.
inline std::atomic<int32_t> frame_capture_requested{0};

// Receives the presented image: pixels, width, height, bytes per row and
// whether each channel has 16 bits (else 8). Called on the present thread;
// the pixels are valid only during the call.
using FrameCaptureCallback = void(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitch,
                                  bool sixteenBitChannels);
inline std::atomic<FrameCaptureCallback*> frame_capture_callback{nullptr};

} // namespace Prism::host_values

namespace Prism::host_values {

// Above 1 while the pause screen's background must be narrowed by this
// factor (the game hooks set it, 0 otherwise): a frame rendered to console
// memory then draws its full-width 3D views that much narrower.
inline std::atomic<float> wide_pause_factor{0.0f};

} // namespace Prism::host_values

namespace Prism::host_values {

// 1 for runs that must repeat exactly (lockstep): before a frame is rendered
// to console memory, every shader description submitted so far is compiled,
// on the rendering thread if no compile thread has taken it. Otherwise a
// draw takes its specialised program only once a compile thread (slower on
// a loaded machine) has built it, and the two programs may differ in a
// pixel's last bit: the game would read different bytes from run to run.
inline std::atomic<int32_t> compile_shaders_before_ram_frames{0};

} // namespace Prism::host_values

namespace Prism::host_values {

// Set by the UI when it has something new to draw: a context shown or
// hidden, a message for the window, input for it. When the game shows no new
// frame for a few retraces (stopped on an error, drawing nothing this
// renderer knows, held), the renderer presents the last one again, with the
// UI over it, and clears the value; an idle UI asks for nothing.
inline std::atomic<int32_t> ui_redraw_wanted{0};

} // namespace Prism::host_values

namespace Prism::host_values {

// What the renderer must tell the player (nothing of the game can be drawn):
// the host shows it in its window. Null: the terminal line alone.
using PlayerMessage = void(const char* text);
inline std::atomic<PlayerMessage*> tell_player{nullptr};

} // namespace Prism::host_values
