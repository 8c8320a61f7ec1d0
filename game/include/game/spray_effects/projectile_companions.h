#pragma once
// What rides along a fired projectile: a flash on it, a tracer streak that
// follows it and fades once it ends, and a trail piece that sheds droplets.
#include "game/record_view.h"

namespace game {

namespace projectile_companion_data {
inline constexpr vaddr flash_sprites = 0x800AA4B8;     // 4 words: sprite number in the low byte
inline constexpr vaddr still_vector = 0x800A5480;      // 3 floats
inline constexpr vaddr tracer_animation = 0x800AA490;  // the tracer's animation table
inline constexpr vaddr trail_rate = 0x800AA4C8;        // float
inline constexpr vaddr droplet_factors = 0x800AA4CC;   // K1 .. K4, floats
inline constexpr vaddr effect_detail_scale = 0x800DCA24;  // float
inline constexpr vaddr frame_time = 0x800BE9A4;        // float
inline constexpr vaddr frame_time_inverse = 0x800BE9A8;  // float
inline constexpr uint32_t tracer_behaviour = 27, tracer_shape = 25, trail_droplet_callback = 3;
} // namespace projectile_companion_data

// The projectile particle's fields read here (object offsets).
namespace projectile_particle {
inline constexpr RecordField<uint8_t> group{0x01};
inline constexpr RecordField<uint8_t> tag{0x0C};
inline constexpr uint32_t position = 0x38, velocity = 0x44;  // 3 floats each
} // namespace projectile_particle

// The tracer sprite's fields (object offsets; its template sits at +0x18).
namespace tracer_sprite {
inline constexpr uint32_t head = 0x34, tail = 0x40, tail_velocity = 0x4C;  // 3 floats each
inline constexpr RecordField<uint32_t> flags{0x58};
inline constexpr RecordField<uint32_t> projectile{0x110};  // the particle, 0 once it has ended
inline constexpr uint32_t counts_down = 1;                 // flag: the life counts down
} // namespace tracer_sprite

GAME_ROUTINE(projectile_flash_spawn, 0x151B8908, PtrOrNull(Ptr particle));
GAME_ROUTINE(tracer_sprite_spawn, 0x151B8400, PtrOrNull(Ptr particle));
// Sprite behaviour -> 1.
GAME_ROUTINE(tracer_sprite_follow, 0x151B85AC, uint32_t(Out sprite));
// Sprite shape -> the vertex block or 0.
GAME_ROUTINE(tracer_sprite_quad, 0x151B863C, PtrOrNull(Out sprite, int16_t view));
// -> a class-42 piece or 0.
GAME_ROUTINE(projectile_trail_piece, 0x151B8668, PtrOrNull(Ptr particle, uint8_t tag, uint32_t group));
// Emission callback.
GAME_ROUTINE(projectile_trail_droplet, 0x151B86F4, void(FloatReg x, FloatReg y, float z, float dx, float dy, float dz, Ptr piece));

} // namespace game
