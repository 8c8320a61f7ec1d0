#pragma once
// The player views on the screen: the ViewportRecord array, its set-up for
// a screen layout, the display-list commands that select a view's screen
// area, the projection of a world point to a view's screen, the culling
// planes of a view and the per-view light direction.
#include "game/kit.h"
#include "game/screen_globals.h"

namespace game {

// Byte offsets in a 384-byte ViewportRecord.
namespace viewport_record {
inline constexpr uint32_t size = 384;
inline constexpr uint32_t fits_screen = 0x01;   // byte
inline constexpr uint32_t width = 0x04;
inline constexpr uint32_t height = 0x08;
inline constexpr uint32_t half_width = 0x0C;
inline constexpr uint32_t half_height = 0x10;
inline constexpr uint32_t scale_x = 0x14;
inline constexpr uint32_t scale_y = 0x18;
inline constexpr uint32_t proj_factor_x = 0x1C;
inline constexpr uint32_t proj_factor_y = 0x20;
inline constexpr uint32_t top = 0x24;
inline constexpr uint32_t bottom = 0x28;
inline constexpr uint32_t left = 0x2C;
inline constexpr uint32_t right = 0x30;
inline constexpr uint32_t centre_x = 0x34;
inline constexpr uint32_t centre_y = 0x38;
inline constexpr uint32_t rsp_viewports = 0x40;  // 16 bytes per frame parity
inline constexpr uint32_t aspect = 0x60;
inline constexpr uint32_t cone_base_x = 0x64;
inline constexpr uint32_t cone_base_y = 0x68;
inline constexpr uint32_t base_angle_h = 0x6C;
inline constexpr uint32_t base_angle_v = 0x70;
inline constexpr uint32_t angle_h = 0x74;
inline constexpr uint32_t angle_v = 0x78;
inline constexpr uint32_t tan_factor_x = 0x7C;
inline constexpr uint32_t tan_factor_y = 0x80;
inline constexpr uint32_t view_scale = 0x84;
inline constexpr uint32_t plane_left = 0x88;     // 3 floats each
inline constexpr uint32_t plane_right = 0x94;
inline constexpr uint32_t plane_bottom = 0xA0;
inline constexpr uint32_t plane_top = 0xAC;
inline constexpr uint32_t persp_norm = 0xB8;     // u16
inline constexpr uint32_t projection = 0xBC;     // FloatMatrix
inline constexpr uint32_t projection_fixed = 0x100;  // FixedMatrix per frame parity
} // namespace viewport_record

inline constexpr vaddr last_view_index = 0x80082FA0;
inline constexpr vaddr current_viewport = 0x80082FA4;
inline constexpr vaddr view_fov_defaults = 0x80082FA8;  // float per layout, game data
inline constexpr vaddr viewports = 0x800BE628;
inline constexpr vaddr viewport_vp_copies = 0x800BE62C;
inline constexpr vaddr viewport_order = 0x800BE630;
inline constexpr vaddr frame_clear_flag = 0x800BE635;
inline constexpr vaddr view_sizes_w = 0x800BE638;
inline constexpr vaddr view_sizes_h = 0x800BE650;
inline constexpr vaddr view_centres = 0x800BE668;  // 5 (x, y) s16 pairs per layout
inline constexpr vaddr two_view_width_factor = 0x800BE6B8;
inline constexpr vaddr view_light_pitch = 0x800BE6C0;
inline constexpr vaddr view_light_yaw = 0x800BE6D0;
inline constexpr vaddr view_light_dirs = 0x800DCD30;
inline constexpr vaddr frame_lists_stale = 0x800BE614;
inline constexpr vaddr viewport_layout_changed = 0x800BE617;
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr game_paused = 0x800BEAC0;
inline constexpr vaddr camera_records = 0x800DBFF0;  // word: the records' address
inline constexpr uint32_t camera_record_size = 2464;
inline constexpr vaddr camera_timers = 0x800DBFF4;   // four bytes

// Float constants of the game's data.
inline constexpr vaddr two_view_width_step = 0x800968E0;
inline constexpr vaddr two_view_base_angle = 0x800968E4;
inline constexpr vaddr base_angle_h_default = 0x800968E8;
inline constexpr vaddr tan_factor_x_radians = 0x800968EC;
inline constexpr vaddr tan_factor_y_radians = 0x800968F0;
inline constexpr vaddr fit_angles_radians = 0x800968F4;
inline constexpr vaddr fit_angles_degrees_x = 0x800968F8;
inline constexpr vaddr fit_angles_degrees_y = 0x800968FC;
inline constexpr vaddr cull_planes_radians_h = 0x80096900;
inline constexpr vaddr cull_planes_radians_v = 0x80096904;
inline constexpr vaddr light_blend_slow = 0x80096910;
inline constexpr vaddr light_blend_normal = 0x80096914;
inline constexpr vaddr light_pitch_radians = 0x80096918;
inline constexpr vaddr light_yaw_radians = 0x8009691C;

// Allocates and sets up the records.
GAME_ROUTINE(viewports_setup, 0x1501A220, void(int32_t layout, uint32_t projection));
GAME_ROUTINE(viewport_init, 0x1501A8C0, void(uint32_t index, uint32_t layout, uint32_t depth, int16_t flag));
// -> 1 when the view box lies on the drawable screen.
GAME_ROUTINE(viewport_fits_screen, 0x1501AE94, uint32_t(uint32_t index));
// Clamps the floats to the drawable screen.
GAME_ROUTINE(screen_rect_clamp, 0x1501AF44, void(OutTo<float> left, OutTo<float> top, OutTo<float> right, OutTo<float> bottom));
// Angles that show the layout's picture in the box.
GAME_ROUTINE(viewport_fit_angles, 0x1501B0A0, void(uint32_t index, uint32_t layout));
// View 0xFF: the whole screen.
GAME_ROUTINE(gfx_set_scissor, 0x1501A490, Ptr(Out list, int16_t view, uint32_t not_read_a, uint32_t not_read_b, int32_t bottom_limit, uint32_t mode));
// The colour image of the current frame.
GAME_ROUTINE(gfx_set_framebuffer, 0x1501A680, Ptr(Out list));
GAME_ROUTINE(gfx_fill_rect, 0x1501A6CC, Ptr(Out list, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1));
GAME_ROUTINE(view_project_point, 0x1501A764,
             void(int16_t viewport, float x, float y, float z, OutTo<float> screen_x, OutTo<float> screen_y, OutTo<float> depth));
GAME_ROUTINE(viewport_cull_planes_setup, 0x1501B22C, void(uint32_t index));
GAME_ROUTINE(view_light_dir_update, 0x1501B320, void(uint32_t view));
GAME_ROUTINE(view_light_dir_step, 0x1501B640, void(uint32_t view));

} // namespace game
