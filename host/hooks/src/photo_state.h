#pragma once
// Photo mode's game-side state and the steps its units share. Only game
// threads touch PhotoState (one at a time), so its values are plain.
#include <cstdint>
#include <string>
#include <vector>

#include "game/gfx/matrix.h"
#include "recomp.h"

namespace fennik::photo {

inline constexpr uint32_t player_record = 0x800CC2D0;

struct PhotoState {
    // Controller filter.
    uint16_t buttons = 0; // held at the latest read
    float stick_x = 0.0f, stick_y = 0.0f;
    bool chord_seen = false;
    int64_t chord_time = 0;

    // Panel values.
    bool open = false;
    bool panel_visible = true;
    int selected_row = 0;
    bool shown = true;
    int pose = 0;
    bool motion_playing = false;
    int lens = 0;
    int tilt = 0;
    int filter = 0;
    bool vignette = false;
    int hat = 0;
    int held_item = 0;
    int settle_frames = 0;

    // D-pad repeat.
    int64_t step_pressed_at = 0;
    int64_t next_step_at = 0;
    int step_direction = 0;

    // Cameras: the game's last placement and the photo camera.
    bool camera_seen = false;
    game::Vec3 game_eye{}, game_look{};
    game::Vec3 target{};
    float yaw = 0.0f, pitch = 0.0f, distance = 0.0f;
    int64_t last_frame_time = 0;

    // The game's last view set-up call for view 0 while closed.
    bool view_call_remembered = false;
    gpr view_args[4] = {};
    uint32_t view_fifth = 0;

    // Poses and visibility.
    bool pose_remembered = false;
    int remembered_animation = 0;
    float remembered_frame = 0.0f;
    int remembered_block_half = 0;
    int pose_step = 0;
    int step_repeats = 0;
    float pose_elapsed = 0.0f;
    float saved_visibility = 1.0f;

    // Test time lists.
    std::vector<double> open_times, shot_times;
    size_t open_position = 0, shot_position = 0;
};

PhotoState& state();

// The steady clock in nanoseconds (the host clock tests replace).
int64_t now_ns();

// The photo step: toggles, open and close, the picture request, panel
// input, camera, pose playback, publishing (photo_mode.cpp).
void step(uint8_t* rdram, recomp_context* ctx);
// Wheel steps gathered since the last call.
int take_wheel_steps();

// Camera (photo_camera.cpp).
//
// A right-stick axis with its dead zone (0.2), rescaled to reach 1 at the
// edge.
float look_axis(float v);
void camera_update(float dt);
game::Vec3 camera_eye();
// The photo camera where the game's was; FENNIK_TEST_PHOTO_VIEW may move it.
void camera_start(uint8_t* rdram);

// Poses, wear and visibility (photo_poses.cpp).
//
// The game's attach and detach of an attach set on the player, each on a
// scratch frame below the interrupted routine's; the context comes back as
// it was. attach_to_player gives what the attach gives.
uint32_t attach_to_player(uint8_t* rdram, recomp_context* ctx, int set);
void detach_from_player(uint8_t* rdram, recomp_context* ctx, int set);
void apply_pose(uint8_t* rdram, recomp_context* ctx);
void pose_tick(uint8_t* rdram, recomp_context* ctx, float dt);
void frame_step(uint8_t* rdram, recomp_context* ctx, int step);
void restore_pose(uint8_t* rdram, recomp_context* ctx);
void set_shown(uint8_t* rdram, recomp_context* ctx, bool shown);
void wear(uint8_t* rdram, recomp_context* ctx, bool on, int set);
int hat_set(int index);
int held_item_set(int index);
inline constexpr int hat_count = 7, held_item_count = 5;
// The value texts of rows 1 to 3.
std::string pose_text(int pose);
const char* hat_name(int index);
const char* held_item_name(int index);
// The player's animation frame (+0xB4).
float player_frame(uint8_t* rdram);
// The switches applied after a successful open.
void apply_open_switches(uint8_t* rdram, recomp_context* ctx);

} // namespace fennik::photo
