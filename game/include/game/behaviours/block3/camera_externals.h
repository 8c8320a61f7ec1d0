#pragma once
// Console addresses of game data other subsystems own that the block-3
// camera hooks read (what they share with the other blocks is in
// common/camera_externals.h).
#include "game/kit.h"

namespace game::block3_camera_at {

// Scripting: the 27-byte progress bit set.
inline constexpr vaddr progress_bits = 0x800D2E4C;  // word

} // namespace game::block3_camera_at
