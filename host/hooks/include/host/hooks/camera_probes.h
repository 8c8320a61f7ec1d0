#pragma once
// The free camera's questions to the game's own collision code, asked from
// inside a camera hook on a scratch frame below the interrupted routine's:
// can a sphere move along a segment, how far can the eye move from the look
// point along a direction, and where is the floor below a point. Every
// register, the collision probe's scratch words, the collision-set enables
// and the camera's probe radius come back as they were.
#include <cstdint>

#include "game/gfx/matrix.h"
#include "recomp.h"

namespace fennik {

// Answer of camera_ground_probe when there is no floor; heights at or below
// no_floor_limit mean "no floor".
inline constexpr float no_floor = -10000.0f;
inline constexpr float no_floor_limit = -9999.0f;

// True when a sphere of `radius` can move from start to end: the game's probe
// leaves its end point within 2 units of the requested one. False (blocked)
// as well when the scratch frame or the camera record would not lie in
// console RAM, without calling the game.
bool camera_collision_probe(uint8_t* rdram, recomp_context* ctx, uint32_t camera, const game::Vec3& start,
                            const game::Vec3& end, float radius);

// How far from `origin` along the unit `direction` the eye can go, at most
// `maximum`: a thick probe while it gets through, thinner ones only to come
// closer than 60 units, each stop bisected to 1/16 of a step.
float camera_clearance_search(uint8_t* rdram, recomp_context* ctx, uint32_t camera, const game::Vec3& origin,
                              const game::Vec3& direction, float maximum);

// The height of the floor below (x, y, z), no_floor when there is none (or
// when the scratch frame would not lie in console RAM).
float camera_ground_probe(uint8_t* rdram, recomp_context* ctx, float x, float y, float z);

} // namespace fennik
