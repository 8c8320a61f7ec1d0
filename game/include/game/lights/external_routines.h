#pragma once
// Console addresses of data other subsystems own that the dynamic lights
// read. Their routines are called through their declarations.
#include "game/kit.h"

namespace game::lights_at {

inline constexpr vaddr cutscene_flag = 0x800C35EA;  // byte: 1 while a cutscene runs
inline constexpr vaddr camera_records = 0x800DBFF0;  // word: the CameraRecord array

} // namespace game::lights_at
