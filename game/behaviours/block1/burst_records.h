#pragma once
// The descriptors several of the block's bursts fill for the same service:
// the ring of templated effects, the particle burst from ranges, and the
// character fields they read.
#include "burst_kit.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"

namespace game::block1_bursts {

// Character fields the bursts read.
namespace ch {
inline constexpr uint32_t position = 0x14;
inline constexpr RecordField<uint32_t> word{0x00}, joints{0x1D4}, surface{0x184};
inline constexpr RecordField<uint8_t> type{0x04}, id{0x3B};
inline constexpr RecordField<float> x{0x14}, y{0x18}, z{0x1C}, speed_y{0x20}, speed{0x3C};
inline constexpr RecordField<float> rot_x{0xB8}, rot_y{0x40}, rot_z{0xC4};
inline constexpr RecordField<float> scale_h{0x14C}, scale_v{0x150}, floor{0x180};
inline constexpr RecordField<uint16_t> yaw{0x76}, facing{0x7A};
inline constexpr RecordField<int16_t> radius{0xE4}, height{0xE6};
} // namespace ch

inline Vec3 char_position(uint8_t* rdram, vaddr c) { return read_vec3(rdram, c + ch::position); }
inline int32_t yaw_byte(uint8_t* rdram, vaddr c) { return load(rdram, c, ch::yaw) >> 8; }

// The ring of class-82 effects `ring_effect_burst` throws (108 bytes).
struct RingBurst {
    int16_t count, count_range;
    int16_t life, life_range;
    uint8_t colours[7];
    uint8_t alpha, alpha_range;
    int16_t fade_start, fade_rate, size_start;
    float size_factor, size, size_range;
    Vec3 centre;
    int16_t yaw, yaw_range, pitch, pitch_range;
    float speed, speed_range, gravity, gravity_range;
    uint32_t flags;
    float payload;
};

inline constexpr uint32_t ring_burst_size = 108;

inline void fill_ring_burst(const Fill& r, const RingBurst& v) {
    r.h(0x00, v.count);
    r.h(0x02, v.count_range);
    r.b(0x04, 108);
    r.h(0x06, 0x5103);
    r.w(0x08, 0x00200005);
    r.h(0x10, v.life);
    r.h(0x12, v.life_range);
    for (uint32_t i = 0; i < 7; i++) r.b(0x1C + i, v.colours[i]);
    r.b(0x23, v.alpha);
    r.b(0x24, v.alpha_range);
    r.b(0x25, 255);
    r.h(0x26, v.fade_start);
    r.h(0x28, v.fade_rate);
    r.h(0x2A, v.size_start);
    r.f(0x2C, v.size_factor);
    r.f(0x30, v.size);
    r.f(0x34, v.size_range);
    r.v3(0x38, v.centre);
    r.h(0x44, v.yaw);
    r.h(0x46, v.pitch);
    r.h(0x48, v.yaw_range);
    r.h(0x4A, v.pitch_range);
    r.f(0x4C, v.speed);
    r.f(0x50, v.speed_range);
    r.f(0x54, v.gravity);
    r.f(0x58, v.gravity_range);
    r.w(0x5C, v.flags);
    r.bytes(0x60, {16, 255, 8, 6, 1});
    r.f(0x68, v.payload);
}

// The particle burst `particle_burst_from_ranges` reads (60 bytes).
struct ParticleRanges {
    uint32_t count, count_range;
    Vec3 centre;
    int16_t yaw, yaw_range, pitch, pitch_range;
    float speed, speed_range, gravity, gravity_range;
    int16_t life, life_range;
    float size, size_range, spin;
};

inline constexpr uint32_t particle_ranges_size = 60;

inline void fill_particle_ranges(const Fill& r, const ParticleRanges& v) {
    r.w(0x00, v.count);
    r.w(0x04, v.count_range);
    r.v3(0x08, v.centre);
    r.h(0x14, v.yaw);
    r.h(0x16, v.yaw_range);
    r.h(0x18, v.pitch);
    r.h(0x1A, v.pitch_range);
    r.f(0x1C, v.speed);
    r.f(0x20, v.speed_range);
    r.f(0x24, v.gravity);
    r.f(0x28, v.gravity_range);
    r.h(0x2C, v.life);
    r.h(0x2E, v.life_range);
    r.f(0x30, v.size);
    r.f(0x34, v.size_range);
    r.f(0x38, v.spin);
}

// The 124-byte particle template: the fields every particle of the block
// sets alike (scale 1.0, alpha 255, motion handler 1).
inline void particle_template_base(const Fill& t) {
    t.f(0x1C, 1.0f);
    t.f(0x20, 1.0f);
    t.f(0x24, 1.0f);
    t.b(0x60, 255);
    t.b(0x61, 1);
}

// The 112-byte effect template of the glows and flashes.

} // namespace game::block1_bursts
