#pragma once
// Marks left where wet or broken things land, and the landing reactions of
// templated effects and debris chunks that make them.
#include "game/kit.h"

namespace game {

namespace landing_data {
inline constexpr vaddr material_colours = 0x800AB414;  // 3 bytes per material
inline constexpr vaddr sprite_size_factor = 0x800AB46C;
inline constexpr vaddr bounce_velocity_xz = 0x800AB44C;
inline constexpr vaddr bounce_lift = 0x800AB450;
inline constexpr vaddr bounce_velocity_y = 0x800AB454;
inline constexpr vaddr bounce_rest_speed = 0x800AB458;
inline constexpr vaddr splat_size_factor = 0x800AB45C;
inline constexpr vaddr burst_size_factor = 0x800AB460;
inline constexpr vaddr chunk_burst_size_factor = 0x800AB49C;
inline constexpr uint8_t sinking_floor = 3;  // FloorContact source kind
inline constexpr uint8_t landed_motion = 4;  // chunk motion handler once landed
} // namespace landing_data

// Templated effect fields the landing test reads (object offsets).
namespace landing_effect {
inline constexpr uint32_t width = 0x38, height = 0x3C, x = 0x40, y = 0x44, z = 0x48;
inline constexpr uint32_t velocity = 0x58, scalar_q = 0x64, flags = 0x68, shade = 0x2B;
inline constexpr uint32_t floor = 0x80, floor_triangle = 0x84, floor_source = 0x9D;
inline constexpr uint32_t factor_a = 0xB8, factor_b = 0xBC, material = 0xC0, tail_flags = 0xC1;
} // namespace landing_effect

// (material, size, shade, triangle or 0, sp+0x10 position, tag, group) -> the decal
RECOMP_FUNC void splat_scatter(uint8_t* rdram, recomp_context* ctx);
// (material, size, shade, triangle or 0, sp+0x10 position, tag, group)
RECOMP_FUNC void splat_with_sprite(uint8_t* rdram, recomp_context* ctx);
// (position, FloorContact, material byte pointer, tag, sp+0x10 group)
RECOMP_FUNC void splat_random_on_floor(uint8_t* rdram, recomp_context* ctx);
// (effect, reference point) -> 1 keeps the effect, 0 when it landed or left the world.
RECOMP_FUNC void effect_land_step(uint8_t* rdram, recomp_context* ctx);
// Chunk landing reactions: (chunk, -, -, -, sp+0x10 floor height, sp+0x14 triangle) -> 1.
RECOMP_FUNC void chunk_land_splat_or_sprite(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void chunk_land_splat_scatter(uint8_t* rdram, recomp_context* ctx);

} // namespace game
