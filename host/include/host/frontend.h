#pragma once
// The front end: the layer between the runtime and the desktop. It names the
// program, chooses the UI's fonts and theme, plugs the launcher into the UI
// and hands the runtime the callbacks through which it starts SDL, opens the
// window, creates the renderer's context, reads the controllers and runs the
// main thread's periodic work. Everything here runs on the main thread but
// the render-context factory, which the runtime's graphics thread calls.
#include <cstdint>
#include <memory>
#include <string>

#include "osemu/renderer_context.h"
#include "recomp/window_handle.h"

namespace recomp {
struct GameEntry;
struct StartConfiguration;
} // namespace recomp

namespace fennik {

inline constexpr const char* program_name = "Fennik LNO: Encore";
inline constexpr const char* program_id = "FennikLNOEncore";
inline constexpr int window_width = 1600;
inline constexpr int window_height = 900;
// The version the program reports and hands the runtime.
inline constexpr struct {
    int major, minor, patch;
} program_version{1, 4, 8};

// Once, before the game is registered and before any SDL call: the program's
// name and id, the fonts, the theme, the mod UI exports and their callback
// runner, single-player input, the input script, the settings' link to the
// renderer's bridge and the settings.
void frontend_setup(const recomp::GameEntry& entry);
// Fills the renderer, input, gfx and error slots of the start configuration
// and points the input layer's clock, the port status and the crash screen's
// pad reads at the front end.
void install_frontend_callbacks(recomp::StartConfiguration& configuration);

// The gfx slots. The first starts SDL (video only with FENNIK_NO_CONTROLLER
// set), reads "assets/controllerdb.txt", logs the controllers and runs the
// other units' SDL-time set-ups; it returns null.
void* frontend_sdl_init();
// Whether SDL can reach a display for the launcher's window. Without one SDL
// falls back to its off-screen driver, on which nothing can be seen: false
// then, unless SDL_VIDEODRIVER asked for such a driver, with the reason in
// `why`. Leaves SDL's video as it found it.
bool display_reachable(std::string& why);
// A centred, resizable 1600x900 window titled with the program name; its
// handle holds the SDL_Window*. {null, 0xFFFFFFFF} when SDL cannot make one.
// Its size is published to the wide-screen hooks (wide_factor.h) now and at
// every change, each change with a "[frontend] window WxH" line.
// FENNIK_WINDOW_SIZE ("WIDTHxHEIGHT") gives another size for unattended runs
// (the benchmark's output resolutions); a malformed value gives one
// "[testing]" line and the usual size.
recomp::WindowHandle frontend_create_window(void* sdl_init_result);
// "320x240" into its two numbers, each 1 to 16384 in plain decimal digits;
// false, leaving both alone, for anything else.
bool parse_window_size(const std::string& text, int& width, int& height);
// Every pass of the runtime's main-thread loop: SDL's events first, then the
// controller list and the per-frame overlays.
void frontend_frame_hook(void* sdl_init_result);
// The runtime's input poll: the input layer's devices, then one look sample.
void frontend_input_update();
// The game turning a port's Rumble Pak on or off: the pad's rumble, and the
// scripted run's line.
void frontend_set_rumble(uint32_t port, bool on);
// The renderer's context in its "Present Early" mode (2).
std::unique_ptr<osemu::renderer::RendererContext>
frontend_create_render_context(uint8_t* console_memory, recomp::WindowHandle window, bool developer_mode);

// Writes the 18 theme colours of the game's look over the UI's defaults.
void apply_theme_colors();

} // namespace fennik
