#pragma once
// The free camera: while the game's follow camera runs, the right stick (and,
// when chosen, the mouse) turns the eye around the player, the wheel and the
// right-stick click change the distance, and the eye keeps out of walls and
// above the ground through the game's own collision queries. The game takes
// the eye back whenever its aim or look camera runs, its follow camera does
// not run, or the player turns the camera with the C-buttons.
//
// Everything here runs on the game thread, except the SDL wheel watch (it
// only adds to an atomic total) and the input reads the front end makes.
#include <cstdint>

#include "game/gfx/matrix.h"
#include "recomp.h"

typedef struct _SDL_GameController SDL_GameController;
union SDL_Event;

namespace fennik {

// One player's free camera. Zero at start; only game-thread hooks touch it.
struct FreeCameraSlot {
    bool engaged = false;       // the free camera controls the eye
    bool follow_ran = false;    // the game's follow camera ran this frame
    bool look_ran = false;      // the game's aim or look camera ran this frame
    bool input_read = false;    // this frame's input has been taken
    bool was_engaged = false;   // engaged at the end of the previous frame
    game::Vec3 previous_target{};
    game::Vec3 target{};        // the eye last written by the free camera
    float yaw = 0.0f;           // radians
    float pitch = 0.0f;         // radians, > 0: eye above the look point
    float distance = 0.0f;      // chosen orbit distance
    bool zoomed = false;        // the player chose a distance since start
    double update_time = 0.0;   // game clock of the last orbit update
    float yaw_speed = 0.0f;     // smoothed turn rates, 0.2 degree units a second
    float pitch_speed = 0.0f;
    bool direct = false;        // the free camera wrote the eye this frame
    game::Vec3 placed{};        // the eye handed to the game's placement
    float shown_distance = 0.0f;  // distance shown after follow smoothing
    float reach = 0.0f;         // smoothed distance the eye tries to reach
    float lift = 0.0f;          // smoothed extra pitch of the sight search
    float side = 0.0f;          // smoothed yaw offset of the sight search
    float pitch_raise = 0.0f;   // pitch asked for below the floor limit
    float last_ground = 0.0f;   // last floor height along the sight line
    float hold_distance = 0.0f; // limit held after a close obstacle
    int32_t hold_frames = 0;
    bool hold_by_sight = false; // the hold came from the sight search, not the game's placement
    bool has_slope_sample = false;
    game::Vec3 slope_sample{};  // x, ground height, z
    float slope = 0.0f;         // ground slope along the view direction
    float smoothed_slope = 0.0f;
    double follow_time = 0.0;   // game clock of the last follow smoothing
    bool sudden_approach = false;
    bool zoom_cycle_request = false;
    bool button_was_down = false;
    double input_time = 0.0;    // game clock of the last input step
};

inline constexpr int free_camera_slot_count = 4;

// The player slot 0..3 owning a camera record, -1 for none.
int camera_player_index(uint8_t* rdram, uint32_t camera);
// The camera's slot, or null: for no player, for a record outside console
// RAM, and for player 1 unless the camera is the current one. Stores the
// player when asked.
FreeCameraSlot* free_camera_state_for(uint8_t* rdram, uint32_t camera, int* player = nullptr);

// The aim hooks call this: the camera's slot lets go this frame, and the
// request of the aim-and-look camera update is answered by it alone.
void free_camera_request_reset(uint8_t* rdram, uint32_t camera);
// Hook: the aim-and-look camera update starts; unless an aim hook answers
// for one camera, every slot lets go.
void free_camera_request_reset_all(uint8_t* rdram, recomp_context* ctx);
// Applies a pending request of free_camera_request_reset_all.
void free_camera_reset_pending();

// The device of a player's camera input: false when the runtime's analog
// bindings are to be read instead (one controller or none, single player,
// player 1); otherwise true with the player's controller, or null when the
// player has none.
bool controller_for_player(int player, SDL_GameController** controller);
// The right stick in -1..1, y up.
void free_camera_stick(int player, float* x, float* y);
// The right-stick click.
bool free_camera_button(int player);
// SDL event watch: adds each wheel movement to the wheel total.
int free_camera_mouse_watch(void* userdata, SDL_Event* event);
void install_free_camera_mouse_watch();
// The camera turn a player asks for, with the dead zone and the inversion
// settings; player 1's input-script pair when a script drives the sticks.
// The controller-input callback clears the C-buttons of the axes that move.
void free_camera_axes(int player, float* x, float* y);

// Hook: a camera's orbit update, at the entry of the camera mode update
// (a0 = camera record).
void free_camera_update(uint8_t* rdram, recomp_context* ctx);

// Hooks of the hand-over with the game's own camera code.
//
// At the entry of the camera update step (a0 = camera): distance smoothing
// and the end of the slot's frame.
void camera_follow_smoothing(uint8_t* rdram, recomp_context* ctx);
// At the end of the follow camera (s0 = camera): the follow camera ran;
// C-Right or C-Left held gives the eye back to the game.
void free_camera_note_follow(uint8_t* rdram, recomp_context* ctx);
// At the end of the pitch step (a0 = camera): the pitch raise reaches the
// game's own pitch.
void free_camera_raise_pitch(uint8_t* rdram, recomp_context* ctx);
// In the view build (s0 = camera; look-at at sp+224, eye at sp+236, read
// back): the trace record, the hold after the game pulled the eye in, and
// the pitch raise of the look-at point.
void free_camera_place(uint8_t* rdram, recomp_context* ctx);
// When the camera switches to aiming right after free-camera use, the
// player turns to the free camera's heading (run by the smoothing of
// player 1's camera).
void aim_reset_heading(uint8_t* rdram, uint32_t camera);
// Player 1's follow camera ran without an aim or look camera at its last
// smoothing step.
bool free_camera_player1_active();

// Photo mode's placement runs first in free_camera_place; true when it
// placed the camera itself. Null: none.
using CameraPlaceStep = bool (*)(uint8_t* rdram, recomp_context* ctx);
void set_photo_camera_place(CameraPlaceStep step);

// Installs the hook bodies in the game's camera hook slots, and the walk
// filter's state as the source of the camera trace's walk fields.
void install_free_camera_hooks();

// Tests only: a player's slot, and every slot and unit value back to start.
FreeCameraSlot& free_camera_slot(int player);
void reset_free_camera();

} // namespace fennik
