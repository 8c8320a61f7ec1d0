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

// (mode, x, y, z as float bits, sp+0x10 view): mode 0 projects a world
// point, other modes take (x, y) as a screen point.
RECOMP_FUNC void iris_set_center(uint8_t* rdram, recomp_context* ctx);
// Once a frame while the game runs.
RECOMP_FUNC void iris_wipe_update(uint8_t* rdram, recomp_context* ctx);
// (view) -> 1 when the closure is exactly 0.0.
RECOMP_FUNC void iris_is_clear(uint8_t* rdram, recomp_context* ctx);
// (view, mode).
RECOMP_FUNC void iris_scope_set(uint8_t* rdram, recomp_context* ctx);
// (view).
RECOMP_FUNC void iris_death_start(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void iris_off(uint8_t* rdram, recomp_context* ctx);
// (view): at room entry, the iris-in, or in a multiplayer room a fade-in.
RECOMP_FUNC void viewport_fx_reset(uint8_t* rdram, recomp_context* ctx);
// (list, view) -> list.
RECOMP_FUNC void iris_draw(uint8_t* rdram, recomp_context* ctx);
// (list, size in pixels, texture size in texels, x offset (float bits),
// sp+0x10 y offset (float bits), sp+0x14 view) -> list + 72.
RECOMP_FUNC void iris_circle_draw(uint8_t* rdram, recomp_context* ctx);

} // namespace game
