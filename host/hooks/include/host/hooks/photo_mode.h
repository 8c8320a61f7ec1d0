#pragma once
// Photo mode: P on the keyboard, or L held with D-Down, freezes the game; a
// camera of the player's own flies around the frozen scene, a panel of ten
// rows (shown, pose, hat, held item, motion, frame, lens, tilt, filter,
// vignette) is changed with the D-pad, and A asks for a picture.
//
// The controller filter and the photo step run on game threads (one at a
// time); the SDL watch on the thread that delivers events; the panel
// snapshot is read by the UI thread; the preview words by the renderer.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "host/hooks/photo_capture.h"
#include "recomp.h"

union SDL_Event;

namespace fennik {

// The console's button word.
namespace photo_button {
inline constexpr uint16_t a = 0x8000, b = 0x4000, z = 0x2000, start = 0x1000;
inline constexpr uint16_t d_up = 0x0800, d_down = 0x0400, d_left = 0x0200, d_right = 0x0100;
inline constexpr uint16_t l = 0x0020, r = 0x0010;
inline constexpr uint16_t c_up = 0x0008, c_down = 0x0004, c_left = 0x0002, c_right = 0x0001;
} // namespace photo_button

inline constexpr int photo_row_count = 10;

// Front-end set-up, once: the SDL watch, the capture callback in the
// renderer's slot and the test time lists (FENNIK_TEST_PHOTO,
// FENNIK_TEST_PHOTO_SHOT).
void photo_mode_setup();
// Reads the time lists only (photo_mode_setup does it too).
void photo_read_time_lists();
// The controller-input callback, for player 0 on every read: notes presses
// and the chord; while photo mode is open the game gets no buttons and no
// stick.
void photo_mode_input(uint16_t* buttons, float* stick_x, float* stick_y);
// SDL event watch: the P key's stamp and, while open, the wheel. Returns 1.
int photo_sdl_watch(void* userdata, SDL_Event* event);

// True while photo mode is open. Any thread.
bool photo_mode_active();

// What the UI thread shows: the panel's visibility, the selected row and the
// ten value texts.
struct PhotoPanelSnapshot {
    bool panel_visible = true;
    int selected_row = 0;
    std::array<std::string, photo_row_count> values;
};
PhotoPanelSnapshot photo_panel_snapshot();
// The row labels, in panel order.
const std::array<const char*, photo_row_count>& photo_row_labels();

// The values the picture and the preview are made with, published once per
// photo step (lens is also published to the field of view). Any thread.
struct PhotoLook {
    int filter = 0;   // 0 None .. 7 Noir
    int vignette = 0; // 0 or 1
    int tilt = 0;     // degrees, -45..45
};
PhotoLook photo_published_look();

// The words the renderer reads: the preview's filter, vignette and tilt,
// the photo-open word (no in-between frames while set), the picture
// request (taken by the renderer with an exchange, so a new request is
// never lost to its clear) and the capture callback slot. They point at the
// host's own words until the renderer's are connected.
struct PhotoRendererWords {
    std::atomic<int>* preview_filter;
    std::atomic<int>* preview_vignette;
    std::atomic<int>* preview_tilt;
    std::atomic<int>* open;
    std::atomic<int>* picture_request;
    std::atomic<PhotoCaptureFn>* capture_callback;
};
void connect_photo_renderer_words(const PhotoRendererWords& words);
// Tests read it: the renderer words photo mode was connected to.
const PhotoRendererWords& photo_renderer_words();

// Game hooks.
//
// Per-frame update, first: runs the attach tests and the photo step; while open (and no settle
// frame is due) it rebuilds the view for the photo camera and answers 1 with
// v0 = 1, so the game's update does not run.
int photo_mode_frame(uint8_t* rdram, recomp_context* ctx);
// View set-up, at entry: remembers a call for view 0 while closed.
void photo_capture_view_args(uint8_t* rdram, recomp_context* ctx);
// HUD drawing, at entry: while open, v0 = a0 and answers 1.
int photo_hide_hud(uint8_t* rdram, recomp_context* ctx);
// One character drawn, at entry (a1 = slot): while open and "Hidden", the
// player and what it owns are left out (v0 = a0, answers 1).
int photo_hide_object(uint8_t* rdram, recomp_context* ctx);
// The camera placement step (s0 = camera; look-at at sp+0xE0, eye at
// sp+0xEC): records the game's camera while closed, puts the photo camera
// in while open (true: placed).
bool photo_camera_place(uint8_t* rdram, recomp_context* ctx);

// True for slot 0 and for a slot whose owner links (byte +0x65: owner slot
// + 1) reach slot 0 within eight links.
bool is_owned_by_player(uint8_t* rdram, uint32_t slot);

// Installs the hooks in the game's slots, the placement step in the free
// camera's, and the attach and animation traces.
void install_photo_hooks();

// Tests only: every value back to start, the time lists and the renderer
// words' connection included.
void reset_photo_mode();

} // namespace fennik
