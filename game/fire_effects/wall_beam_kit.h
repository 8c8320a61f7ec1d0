#pragma once
// What the three wall-beam units share: the console addresses of the
// services they reach, and the small conversions they all make.
#include "game/fire_effects/wall_beams.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"

namespace game::wall_beam_kit {

namespace at {
inline constexpr vaddr rand_u32 = 0x150ADA20, rand_unit = 0x150ADA68;
inline constexpr vaddr fast_sinf = 0x150AD78C, wrap_angle_360 = 0x15144B68;
inline constexpr vaddr mtx_from_angles = 0x150A8050, mtx_xform_point = 0x150A7960;
inline constexpr vaddr vec3_normalize = 0x15145128, triangle_normal = 0x15144E80;
inline constexpr vaddr angles_from_vector = 0x15145974, segment_closest_point = 0x15145548;
inline constexpr vaddr segment_sphere_hit = 0x151451F0, camera_eye_position = 0x15144B34;
inline constexpr vaddr col_segment_test = 0x150AC9C0, col_select_set = 0x1510F800, coltree_find_region = 0x1510FD20;
inline constexpr vaddr object_destroy = 0x1516972C;
inline constexpr vaddr sprite_effect_create_c = 0x1513D4B8, halo_create = 0x151407D0;
inline constexpr vaddr sprite_effect_destroy_retire = 0x1513CA6C, sprite_effect_destroy_free = 0x1513CAA0;
inline constexpr vaddr particle_spawn_simple = 0x15132A4C, particle_matrix_plain = 0x15133760;
inline constexpr vaddr light_at_position = 0x151602C0, light_at_position_ex = 0x1516284C;
inline constexpr vaddr sound_play_at_position = 0x1000FA64, sound_stop_positional_by_owner = 0x1000FD38;
inline constexpr vaddr sound_play_3d = 0x10010F88, sound_stock_callback = 0x1000EC24;
inline constexpr vaddr frame_scratch_get = 0x151D5D60;
inline constexpr vaddr broadcast_message4 = 0x151403A8;
inline constexpr vaddr orient_from_triangle = 0x1514FBFC, splat_random_on_surface = 0x150E7FEC;
inline constexpr vaddr view_shake = 0x15164F0C, rumble_start = 0x151D8868, char_hit_from_object = 0x1505D024;
inline constexpr vaddr char_size = 0x1507C3E0;
// The beam's own routines, reached by address from data and stored callbacks.
inline constexpr vaddr wall_beam_hum_gate = 0x151C87AC;
} // namespace at

// The console's truncating conversions (never a host trap out of range).
inline int32_t trunc_s32(float f) { return static_cast<int32_t>(trunc_w_s(f)); }
inline uint32_t trunc_word(float f) { return static_cast<uint32_t>(trunc_s32(f)); }
inline uint32_t trunc_half(float f) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(trunc_s32(f)))); }

inline float unit(uint8_t* rdram, recomp_context* ctx) {
    call_address(rdram, ctx, at::rand_unit);
    return ctx->f0.fl;
}
inline uint32_t u32(uint8_t* rdram, recomp_context* ctx) { return U32(call_address(rdram, ctx, at::rand_u32)); }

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
