#pragma once
// Marks left where wet or broken things land, and the landing reactions of
// templated effects and debris chunks that make them.
#include "game/record_view.h"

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

// The decal template the decal makers copy (40 bytes, to the decal at +0x18).
namespace decal_template {
inline constexpr uint32_t size = 40;
inline constexpr RecordField<uint32_t> flags{0x00};
inline constexpr RecordField<int16_t> lifetime{0x04};
inline constexpr RecordField<uint8_t> sprite{0x06};
inline constexpr RecordField<uint8_t> alpha{0x10}, second_alpha{0x11};
inline constexpr RecordField<uint8_t> colour{0x12};  // red, green, blue, fourth byte
inline constexpr RecordField<uint8_t> primitive_mode{0x16}, environment_mode{0x17};
inline constexpr RecordField<uint16_t> combiner{0x18}, render_mode{0x1A};
inline constexpr RecordField<uint8_t> viewport_mask{0x20};
inline constexpr RecordField<int16_t> fade_start{0x22}, fade_rate{0x24};
} // namespace decal_template

// A drip emitter's payload (24 bytes at SimpleObject +0x28), read by
// drop_emitter_update.
namespace drip_payload {
inline constexpr uint32_t object_offset = 0x28, size = 24;
inline constexpr RecordField<int16_t> countdown{0x00};
inline constexpr RecordField<float> drop_size{0x04};
inline constexpr uint32_t position = 0x08;
inline constexpr RecordField<uint8_t> alpha{0x14}, lit{0x15}, kind{0x16};
} // namespace drip_payload

namespace surface_splat_data {
inline constexpr vaddr downward = 0x800AB3E8;  // 3 floats: a surface drips when its normal opposes them
inline constexpr uint8_t drip_update_handler = 74;
} // namespace surface_splat_data

// A decal on the surface, and a drip emitter under it when asked and the
// surface faces down.
GAME_ROUTINE(splat_on_surface, 0x151D9B8C, void(uint8_t kind, float size, uint8_t alpha, Ptr triangle, Ptr position, int16_t lifetime, uint8_t render, uint8_t lit, uint8_t drip, uint8_t tag, uint32_t group));
// -> the decal
GAME_ROUTINE(splat_scatter, 0x151DBCBC, PtrOrNull(uint8_t material, float size, uint16_t shade, PtrOrNull triangle, Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(splat_with_sprite, 0x151D9FC0, void(uint8_t material, float size, uint8_t shade, PtrOrNull triangle, Ptr position, uint8_t tag, uint32_t group));
GAME_ROUTINE(splat_random_on_floor, 0x151DBBD4, void(Ptr position, Ptr contact, Ptr material, uint8_t tag, uint32_t group));
// -> 1 keeps the effect, 0 when it landed or left the world.
GAME_ROUTINE(effect_land_step, 0x151D9534, uint32_t(Out effect, Ptr reference));
// Chunk landing reactions -> 1.
GAME_ROUTINE(chunk_land_splat_or_sprite, 0x151DA938, uint32_t(Ptr chunk, float not_read_a, float not_read_b, float not_read_c, float floor_height, Ptr triangle));
GAME_ROUTINE(chunk_land_splat_scatter, 0x151DAA88, uint32_t(Ptr chunk, float not_read_a, float not_read_b, float not_read_c, float floor_height, Ptr triangle));

} // namespace game
