#pragma once
// View and projection set-up: the field-of-view angles of each view and
// their remembered requests, the perspective and orthographic projections,
// the frame's view and view-projection matrices, the display-list preamble
// that selects a view and the two culling factors of the world walk.
#include "game/kit.h"

namespace game {

inline constexpr vaddr view_overrides = 0x800C3648;  // angle offset, near, far
inline constexpr vaddr near_plane = 0x800D9B20;
inline constexpr vaddr far_plane = 0x800D9B1C;
inline constexpr vaddr ortho_projection = 0x800D9B28;
inline constexpr vaddr view_angle_requests = 0x800D9AC0;  // 12 bytes per view
inline constexpr vaddr view_angle_requests_pending = 0x800D9AF0;
inline constexpr vaddr view_clip_requests = 0x800D9AF8;   // 8 bytes per view
inline constexpr vaddr view_clip_requests_pending = 0x800D9B18;
inline constexpr vaddr view_matrices = 0x800D9C10;
inline constexpr vaddr view_proj_matrices = 0x800D9D10;
inline constexpr vaddr view_cone_x = 0x800D35E0;
inline constexpr vaddr view_cone_y = 0x800D35E4;
inline constexpr vaddr view_far_z = 0x800D3670;
inline constexpr vaddr camera_view_matrices = 0x800DC2A0;  // word per frame parity
inline constexpr vaddr room_view_near = 0x800DD2F2;        // s16
inline constexpr vaddr room_view_far = 0x800DD2F4;         // s16
inline constexpr vaddr identity_fixed_matrix = 0x80089470;

// Float constants of the game's data.
inline constexpr vaddr ortho_far = 0x800A2C20;
inline constexpr vaddr perspective_radians_h = 0x800A2C24;
inline constexpr vaddr perspective_radians_v = 0x800A2C28;

// Near and far from the room, and the 2-D projection.
GAME_ROUTINE(view_set_ortho, 0x1510B070, void(uint32_t not_read_a));
// Near 0: none.
GAME_ROUTINE(view_set_perspective, 0x1510B128, void(uint32_t view, float dh, float dv, float scale, float near));
// Applies and remembers.
GAME_ROUTINE(view_set_angles_saved, 0x1510B32C, void(uint32_t view, float dh, float dv, float scale));
GAME_ROUTINE(view_angles_replay, 0x1510B3B0, void());
// 0: the room's. Applies and remembers.
GAME_ROUTINE(view_set_clip, 0x1510B458, void(uint32_t view, float near, float far));
GAME_ROUTINE(view_clip_replay, 0x1510B51C, void());
GAME_ROUTINE(viewport_projection_build, 0x1510B5F8, void(uint32_t view, Out norm, float vangle, float hangle, float near, float far, float scale));
GAME_ROUTINE(viewports_build_matrices, 0x1510B690, void());
// -> list + 96.
GAME_ROUTINE(gfx_viewport_begin, 0x1510B7B4, Ptr(Out list, uint32_t view));
GAME_ROUTINE(view_cone_update, 0x1510B958, void(uint32_t view));

} // namespace game
