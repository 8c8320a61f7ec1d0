#pragma once
// The 49 arguments of particle_emitter_create as one record in argument
// order, so that spawners state a parameter set once and one routine makes
// the call.
#include <array>

#include "game/frame.h"
#include "game/sprite_particles/emitter_particles.h"
#include "game/sprite_particles/particle_emitters.h"

namespace game::sprite_particles {

struct EmitterArgs {
    std::array<uint32_t, 3> source{};  // x, y, z; an address's halves; an attach index
    uint32_t sprite = 0, frame = 0;
    std::array<uint32_t, 4> colour{};  // r, g, b, alpha
    std::array<uint32_t, 3> env{};
    uint32_t kind = 0;
    std::array<uint32_t, 4> motion_base{};
    std::array<uint32_t, 6> behaviour{};
    std::array<uint32_t, 4> motion_range{};
    uint32_t width = 0, height = 0, width_range = 0, height_range = 0;
    uint32_t life = 0;
    uint32_t scatter_radius = 0, scatter_height = 0;
    uint32_t slot = 0xFF;
    uint32_t particle_timer = 0;
    uint32_t speed_y = 0, speed_y_range = 0;
    uint32_t flags = 0;
    uint32_t interval = 0, chance = 0, count = 1;
    uint32_t launch_speed = 0, launch_offset = 0;
    uint32_t class_flag = 0;
    uint32_t joint = 0;
    uint32_t timed_action = 0;
};

// The spark preset's look (sprite 27, white, ten sparks at a time).
EmitterArgs spark_fountain();

// particle_emitter_create through its declaration; the emitter or 0.
inline vaddr create_emitter(uint8_t* rdram, recomp_context* ctx, const EmitterArgs& e, uint32_t tag, uint32_t group) {
    const auto& [x, y, z] = e.source;
    const auto& [r, g, b, alpha] = e.colour;
    const auto& [env_r, env_g, env_b] = e.env;
    const auto& [m0, m1, m2, m3] = e.motion_base;
    const auto& [b0, b1, b2, b3, b4, b5] = e.behaviour;
    const auto& [mr0, mr1, mr2, mr3] = e.motion_range;
    return fn::particle_emitter_create(rdram, ctx, x, y, z, e.sprite, e.frame, r, g, b, alpha, env_r, env_g, env_b,
                                       e.kind, m0, m1, m2, m3, b0, b1, b2, b3, b4, b5, mr0, mr1, mr2, mr3, e.width,
                                       e.height, e.width_range, e.height_range, e.life, e.scatter_radius,
                                       e.scatter_height, e.slot, e.particle_timer, e.speed_y, e.speed_y_range, e.flags,
                                       e.interval, e.chance, e.count, e.launch_speed, e.launch_offset, e.class_flag,
                                       e.joint, e.timed_action, tag, group);
}

// The 31 arguments of emitter_particle_create in argument order.
struct ParticleArgs {
    int32_t x = 0, y = 0, z = 0;
    uint32_t sprite = 0, frame = 0;
    std::array<uint32_t, 3> colour{};
    uint32_t alpha = 0;
    std::array<uint32_t, 3> env{};
    uint32_t kind = 0;
    std::array<uint32_t, 4> motion{};     // x speed high, low, z speed high, low
    std::array<uint32_t, 6> behaviour{};  // x, z fractions, then +0x2C..+0x2F
    int32_t width = 0, height = 0;
    uint32_t timer = 0;
    int32_t speed_y = 0;
    uint32_t class_flag = 0, timed_action = 0;

    void set_speeds(int32_t vx, int32_t vz) {
        motion = {static_cast<uint32_t>(vx >> 8) & 0xFF, static_cast<uint32_t>(vx) & 0xFF,
                  static_cast<uint32_t>(vz >> 8) & 0xFF, static_cast<uint32_t>(vz) & 0xFF};
    }
};

// emitter_particle_create through its declaration.
inline void create_particle(uint8_t* rdram, recomp_context* ctx, const ParticleArgs& p, uint32_t tag, uint32_t group) {
    const auto& [r, g, b] = p.colour;
    const auto& [env_r, env_g, env_b] = p.env;
    const auto& [m0, m1, m2, m3] = p.motion;
    const auto& [b4, b5, b6, b7, b8, b9] = p.behaviour;
    fn::emitter_particle_create(rdram, ctx, p.x, p.y, p.z, p.sprite, p.frame, r, g, b, p.alpha, env_r, env_g, env_b,
                                p.kind, m0, m1, m2, m3, b4, b5, b6, b7, b8, b9, p.width, p.height, p.timer, p.speed_y,
                                p.class_flag, p.timed_action, tag, group);
}

struct Direction {
    float x, y, z;
};
// A direction from random_unit_direction (flag 0x40: the upper half only).
Direction unit_direction(uint8_t* rdram, recomp_context* ctx, uint32_t flags);
float byte_sin(uint8_t* rdram, recomp_context* ctx, uint32_t angle);
float byte_cos(uint8_t* rdram, recomp_context* ctx, uint32_t angle);

// A float truncated toward zero, as the console converts.
inline int32_t trunc32(float f) { return static_cast<int32_t>(trunc_w_s(f)); }
inline int16_t trunc16(float f) { return static_cast<int16_t>(trunc_w_s(f)); }

// A source address as the emitter keeps it: high half, low half, offset.
inline std::array<uint32_t, 3> source_address(vaddr at) { return {at >> 16, at & 0xFFFF, 0}; }

} // namespace game::sprite_particles
