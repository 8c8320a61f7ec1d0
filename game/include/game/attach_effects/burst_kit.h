#pragma once
// What the bursts share: a value picked from an already drawn word and a
// (minimum, range) pair, and the three-float helpers of their vectors.
#include "game/behaviours/common/random.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game::burst_kit {

// min + u % (range + 1) in unsigned 32-bit arithmetic for a value u already
// drawn; a range of -1 (all bits set) yields the minimum, logged once,
// instead of dividing by zero.
inline uint32_t pick(uint32_t u, uint32_t min, uint32_t range) {
    return static_cast<uint32_t>(value_in_range(u, static_cast<int32_t>(min), static_cast<int32_t>(range)));
}

// (u·x + v·z + axis) × scale, component by component.
Vec3 cone_velocity(const Vec3& u, const Vec3& v, const Vec3& axis, float x, float z, float scale);

// polar_to_xz of the game: x and z of a byte angle and a radius.
void polar(uint8_t* rdram, recomp_context* ctx, uint32_t angle, float radius, float& x, float& z);

} // namespace game::burst_kit
