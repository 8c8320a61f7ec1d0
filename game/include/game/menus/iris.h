#pragma once
// The iris wipe: per view, black everywhere but a circle round a point of
// interest, closing from 0.0 (nothing) to 1.0 (the view black). Three
// behaviours move it once a frame: the death iris closes on a dying player
// in step with the death sequence, the iris-in opens a view at room entry
// through a small wobbling circle that follows the player, and otherwise the
// closure moves freely at its speed. A scope view is a fixed closure with
// reticle lines and images. The drawing is black bands round a square hole
// and a mirrored quarter-circle mask inside it.
#include "game/kit.h"

namespace game {

// IrisWipe, one per view (v = 0..3), as parallel arrays.
namespace iris_state {
inline constexpr vaddr closure = 0x800DDDC8;        // float per view
inline constexpr vaddr speed = 0x800DDDD8;          // float per view: closure per tick
inline constexpr vaddr centre = 0x800DDDE8;         // 2 floats per view, from the view's middle
inline constexpr vaddr wobble_frames = 0x800DDD70;  // byte per view
inline constexpr vaddr wobble_angle = 0x800DDD74;   // byte per view, 256ths of a turn
inline constexpr vaddr scope_frame = 0x800DDD78;    // byte per view: 0..2
inline constexpr vaddr hold_timer = 0x800DDD80;     // u16 per view
inline constexpr vaddr scope = 0x800DDE1C;          // byte per view: 0 none, 1 reticle, 2 and images
inline constexpr vaddr death_flag = 0x800DDE20;     // byte per view
inline constexpr vaddr in_state = 0x800DDE3C;       // byte per view: 0 none, 1 opening, 2 wobble, 3 hold, 4 opening fully
} // namespace iris_state

// The external drive a script command sets: a flag and the addresses of
// the floats that give the closure and the centre.
inline constexpr vaddr iris_external = 0x800DDE40;
inline constexpr vaddr iris_external_closure = 0x800DDE44;
inline constexpr vaddr iris_external_x = 0x800DDE48;
inline constexpr vaddr iris_external_y = 0x800DDE4C;

// Game data: the iris floats.
namespace iris_data {
inline constexpr vaddr first_stop = 0x800A7260;   // 4 floats, by last_view_index
inline constexpr vaddr second_stop = 0x800A7270;  // 4 floats, by last_view_index
inline constexpr vaddr centre_max = 0x800A7280;
inline constexpr vaddr centre_min_after_x_clamp = 0x800A7284;
inline constexpr vaddr centre_min = 0x800A7288;
inline constexpr vaddr external_scale = 0x800A728C;
inline constexpr vaddr size_per_closure = 0x800A7290;
inline constexpr vaddr small_circle = 0x800A7294;
inline constexpr vaddr wobble_amplitude = 0x800A7298;
inline constexpr vaddr death_speed_second = 0x800A729C;
inline constexpr vaddr death_speed_full = 0x800A72A0;
inline constexpr vaddr easing = 0x800A72A4;
inline constexpr vaddr in_speed_final = 0x800A72A8;
inline constexpr vaddr scope_closure = 0x800A72AC;
inline constexpr vaddr death_speed_start = 0x800A72B0;
inline constexpr vaddr in_speed_start = 0x800A72B4;
// The render-state list called first, and the image table: +4 the circle
// mask, +8 the inner scope image, +12/+16/+20 the scope animation frames.
inline constexpr vaddr setup_dl = 0x8008D018;
inline constexpr vaddr images = 0x80090298;
} // namespace iris_data

// Mode 0 projects a world point, other modes take (x, y) as a screen point.
GAME_ROUTINE(iris_set_center, 0x1517F814, void(uint32_t mode, float x, float y, float z, uint32_t view));
// Once a frame while the game runs.
GAME_ROUTINE(iris_wipe_update, 0x151814FC, void());
// -> 1 when the closure is exactly 0.0.
GAME_ROUTINE(iris_is_clear, 0x15181CC8, uint32_t(uint32_t view));
GAME_ROUTINE(iris_scope_set, 0x15181D00, void(uint32_t view, uint8_t mode));
GAME_ROUTINE(iris_death_start, 0x15181D70, void(uint32_t view));
GAME_ROUTINE(iris_off, 0x15181DC8, void(uint32_t view));
// At room entry, the iris-in, or in a multiplayer room a fade-in.
GAME_ROUTINE(viewport_fx_reset, 0x15181E18, void(uint32_t view));
GAME_ROUTINE(iris_draw, 0x15180580, Ptr(Out list, uint32_t view));
// size in pixels, texels in texels. -> list + 72.
GAME_ROUTINE(iris_circle_draw, 0x1517FB9C, Ptr(Out list, uint32_t size, uint32_t texels, float x_offset, float y_offset, uint32_t view));

} // namespace game
