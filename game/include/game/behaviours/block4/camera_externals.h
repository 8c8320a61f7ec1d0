#pragma once
// Console addresses of globals other subsystems own that the block-4 camera
// hooks and the ambient switch read (what they share with the other blocks
// is in common/camera_externals.h).
#include "game/kit.h"

namespace game::block4_camera_at {

// The aim dot's forward aim vector (3 floats), which only its update writes.
inline constexpr vaddr aim_dot_vector = 0x800D9A50;

} // namespace game::block4_camera_at
