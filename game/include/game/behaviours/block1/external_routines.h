#pragma once
// Console addresses of routines other subsystems own that the block-1
// behaviours reach through the function registry.
#include "game/kit.h"

namespace game::block1_at {

inline constexpr vaddr frame_scratch_get = 0x151D5D60;    // (slots, view, half size, result*, fresh* or 0)
inline constexpr vaddr camera_eye_position = 0x15144B34;  // (view) -> address of the eye's x, y, z
inline constexpr vaddr rs_set_texture = 0x15142E24;
inline constexpr vaddr rs_set_geometry_mode = 0x15142B7C;
inline constexpr vaddr rs_set_combine = 0x1513F4E4;
inline constexpr vaddr rs_set_env_color = 0x15142C10;
inline constexpr vaddr rs_set_othermode = 0x15142FBC;

} // namespace game::block1_at
