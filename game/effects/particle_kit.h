#pragma once
// What the particle routines share: a routine named by a template index,
// the spin over a stretch of time and the length of the velocity.
#include <cassert>
#include <cmath>

#include "game/effects/particles.h"
#include "game/gfx/matrix.h"

namespace game::particle_kit {

// Templates carry only indices their tables hold.
inline vaddr routine_of(uint8_t* rdram, vaddr table, uint32_t index) {
    assert(index < 256);
    return read_u32(rdram, table + 4 * index);
}

inline void spin(uint8_t* rdram, vaddr body, float dt) {
    for (uint32_t axis = 0; axis < 12; axis += 4) {
        const vaddr angle = body + particle_template::angles + axis;
        write_f32(rdram, angle, read_f32(rdram, angle) + read_f32(rdram, body + particle_template::spin + axis) * dt);
    }
}

inline float speed_of(uint8_t* rdram, vaddr body) {
    const Vec3 v = read_vec3(rdram, body + particle_template::velocity);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Rests the particle on the floor and turns its motion back by its rebound
// factor; below a vertical speed of 4 it lies still, with floor tests,
// gravity, movement and spin switched off.
void floor_bounce(uint8_t* rdram, vaddr particle, float floor);

} // namespace game::particle_kit
