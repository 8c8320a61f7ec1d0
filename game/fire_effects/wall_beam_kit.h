#pragma once
// What the three wall-beam units share: the console addresses of the
// services they reach, and the small conversions they all make.
#include "game/fire_effects/wall_beams.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/gfx/leaf_maths.h"

namespace game::wall_beam_kit {

// The console's truncating conversions (never a host trap out of range).
inline int32_t trunc_s32(float f) { return static_cast<int32_t>(trunc_w_s(f)); }
inline uint32_t trunc_word(float f) { return static_cast<uint32_t>(trunc_s32(f)); }
inline uint32_t trunc_half(float f) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(trunc_s32(f)))); }

inline float unit(uint8_t* rdram, recomp_context* ctx) {
    return fn::rand_unit(rdram, ctx);
}
inline uint32_t u32(uint8_t* rdram, recomp_context* ctx) { return fn::rand_u32(rdram, ctx); }

inline void zero(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) write_u8(rdram, at + i, 0);
}
inline void copy(uint8_t* rdram, vaddr to, vaddr from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) write_u8(rdram, to + i, read_u8(rdram, from + i));
}

inline Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 scaled(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The payload of a beam object.
inline vaddr payload_of(vaddr beam) { return beam + wall_beam::at; }

} // namespace game::wall_beam_kit
