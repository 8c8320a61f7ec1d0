#pragma once
// Object callbacks of swaying billboards: the sway step, a callback that
// only reports success, and the per-view quad that faces the view.
#include "game/gfx/display_list.h"
#include "game/kit.h"

namespace game {

namespace billboards {
inline constexpr vaddr sway_rates = 0x8009F750;   // f32[2] game data: degrees per frame time
inline constexpr vaddr sway_sizes = 0x8009F758;   // f32[2] game data
inline constexpr vaddr view_yaw_sin = 0x800DD1D8; // f32 per view
inline constexpr vaddr view_yaw_cos = 0x800DD1E8; // f32 per view
inline constexpr vaddr frame_time = 0x800BE9A4;   // f32
inline constexpr uint32_t view_count = 4;
inline constexpr uint32_t quad_bytes = 4 * dl_vertex::size;
} // namespace billboards

// -> 1.
GAME_ROUTINE(sway_offsets_update, 0x150AE2A0, int32_t(Out object));
// -> 1.
GAME_ROUTINE(object_callback_true, 0x150AE35C, int32_t(Ptr object));
// -> this frame's four vertices, or 0.
GAME_ROUTINE(billboard_quad_vertices, 0x150AE36C, PtrOrNull(Out object, int16_t view));

} // namespace game
