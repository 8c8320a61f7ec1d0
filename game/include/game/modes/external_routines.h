#pragma once
// Console addresses of routines other subsystems own that the object lists,
// the built-in objects, the mode requests and the frame submission call
// through the function registry.
#include "game/kit.h"

namespace game::modes_at {

// Kernel (the runtime's replacements are game::at's).
inline constexpr vaddr rom_dma_read = 0x10004514;
// Framework, graphics frame.
inline constexpr vaddr rumble_stop_all = 0x1501C53C;
inline constexpr vaddr gfx_frame_lists_begin = 0x1501A39C;
// Text, sprites and maths.
inline constexpr vaddr mtx_fixed_rot_scale_trans = 0x15043D90;
inline constexpr vaddr cosf = 0x15047C00;
inline constexpr vaddr sinf = 0x15047D60;
inline constexpr vaddr sprite_draw = 0x15094F70;
inline constexpr vaddr sprite_draw_at_world = 0x15095760;
inline constexpr vaddr sprite_draw_transformed = 0x1509629C;
// Render-state cache of the effect and behaviour helpers.
inline constexpr vaddr rs_set_combine = 0x1513F4E4;
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;
inline constexpr vaddr rs_set_env_color = 0x15142C10;
inline constexpr vaddr rs_set_prim_color = 0x15142CF0;
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;
inline constexpr vaddr range_clamp_pair = 0x15143D18;

} // namespace game::modes_at
