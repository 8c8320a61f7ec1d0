#pragma once
// What most characters show when hit: an effect at the hit, a spray along
// the hit direction, a ring of chunks thrown sideways, and marks where rays
// along the direction meet walls and floors; built in a frame made from
// the caller's points and direction.
#include "game/record_view.h"

namespace game {

namespace hit_splatter_data {
inline constexpr vaddr spray_speed_range = 0x800A4634, spray_speed = 0x800A4638;
inline constexpr vaddr spray_scale_rate = 0x800A463C, spray_kept = 0x800A4640;
inline constexpr vaddr chunk_parameter_range = 0x800A4644, chunk_parameter = 0x800A4648;
inline constexpr vaddr mark_reach = 0x800A464C;  // marks only nearer than this
} // namespace hit_splatter_data

// Results of hit_frame_build.
namespace hit_frame {
inline constexpr uint32_t none = 0, full = 1, no_sides = 2;
} // namespace hit_frame

// -> 0, 1 or 2.
GAME_ROUTINE(hit_frame_build, 0x15137C64, uint32_t(OutTo<float[3]> origin, OutTo<float[3]> end, OutTo<float[3]> direction, OutTo<float[3]> side, OutTo<float[3]> up, PtrOrNull from, PtrOrNull to, PtrOrNull given));
GAME_ROUTINE(hit_splatter, 0x15136F50, void(PtrOrNull from, PtrOrNull to, PtrOrNull given, uint8_t variant, uint8_t tag, uint32_t group));

} // namespace game
