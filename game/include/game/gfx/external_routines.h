#pragma once
// Console addresses of routines other subsystems own that the graphics
// routines call through the function registry.
#include "game/kit.h"

namespace game::gfx_at {

inline constexpr vaddr heap_alloc = 0x10003C40;
inline constexpr vaddr level_view_setup = 0x150006E0;
inline constexpr vaddr cosf = 0x15047C00;
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr mtx_perspective_f = 0x15047F00;
inline constexpr vaddr atan2f_positive = 0x150484A0;
inline constexpr vaddr angle_delta_deg = 0x15048A70;
inline constexpr vaddr util_mtx_ortho_fixed = 0x151EF954;
inline constexpr vaddr util_mtx_fixed_to_float = 0x151EFEB8;

} // namespace game::gfx_at
