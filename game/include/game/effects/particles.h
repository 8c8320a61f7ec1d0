#pragma once
// Particles: small models in the world (classes 25 and 72) made from a
// 124-byte template. Every particle of one sprite id shares a loaded display
// list, its group; the number of live particles is capped at 301.
#include "game/record_view.h"

namespace game {

// The template (template offsets; the object holds it at +0x10).
namespace particle_template {
inline constexpr uint32_t size = 124;
inline constexpr RecordField<float> radius{0x00};
inline constexpr RecordField<float> rebound{0x04};
inline constexpr RecordField<float> width{0x08};
inline constexpr RecordField<float> height{0x0C};
inline constexpr uint32_t angles = 0x10;     // 3 floats, degrees
inline constexpr uint32_t scale = 0x1C;      // 3 floats
inline constexpr uint32_t position = 0x28;   // 3 floats
inline constexpr uint32_t velocity = 0x34;   // 3 floats
inline constexpr uint32_t spin = 0x40;       // 3 floats, degrees per unit of frame time
inline constexpr RecordField<float> gravity{0x4C};
inline constexpr RecordField<uint32_t> flags{0x50};
inline constexpr RecordField<int16_t> life{0x54};
inline constexpr RecordField<uint16_t> sprite{0x56};
inline constexpr RecordField<uint8_t> variant{0x58};
inline constexpr RecordField<uint32_t> view_owner{0x5C};
inline constexpr RecordField<uint8_t> alpha{0x60};
} // namespace particle_template

namespace particle_flags {
inline constexpr uint32_t class72 = 0x4000;
inline constexpr uint32_t keep_group = 0x100000;
inline constexpr uint32_t visible = 0x200000;
inline constexpr uint32_t short_lived_blocks = 0x400000;
} // namespace particle_flags

// The object beyond the template (object offsets).
namespace particle {
inline constexpr uint32_t body = 0x10;
inline constexpr RecordField<uint32_t> group{0x8C};
inline constexpr uint32_t matrices = 0x90;  // two 64-byte matrices, by frame parity
inline constexpr uint32_t contact = 0x110;  // FloorContact
inline constexpr uint32_t rest_position = 0x134;
inline constexpr RecordField<float> impact_speed{0x140};
inline constexpr RecordField<float> inverse_impact_speed{0x144};
inline constexpr RecordField<uint8_t> contact_state{0x148};
inline constexpr RecordField<uint8_t> squash_phase{0x149};
// The light block.
inline constexpr RecordField<uint32_t> lights_per_array{0x14C};
inline constexpr RecordField<uint8_t> light_state_byte{0x150};
inline constexpr RecordField<uint32_t> light_arrays{0x154};  // one per viewport
inline constexpr RecordField<uint32_t> light_state{0x164};
inline constexpr RecordField<uint32_t> light_word{0x168};
inline constexpr uint32_t payload = 0x170;
inline constexpr uint32_t size = payload;  // plus the payload
inline constexpr uint8_t class_default = 25, class_flagged = 72;
} // namespace particle

namespace particle_group {
inline constexpr uint32_t size = 16;
inline constexpr RecordField<uint32_t> asset{0x0};  // its first word is the display list
inline constexpr RecordField<uint32_t> next{0x4};
inline constexpr RecordField<uint32_t> prev{0x8};
inline constexpr RecordField<uint16_t> sprite{0xC};
inline constexpr RecordField<uint8_t> keep{0xE};
} // namespace particle_group

namespace particle_globals {
inline constexpr vaddr particle_count = 0x800DC63C;
inline constexpr vaddr groups_head = 0x800DC460;
inline constexpr vaddr groups_tail = 0x800DC464;
inline constexpr vaddr sprite_counts = 0x800DC468;  // s16 per sprite id
inline constexpr vaddr texture_lists = 0x800DC640;  // word per sprite id
inline constexpr uint32_t sprite_ids = 233;
inline constexpr int32_t particle_cap = 301;
inline constexpr uint32_t group_search_depth = 100;
inline constexpr vaddr particle_assets = 0x800A3880;     // game data: asset entry per sprite id
inline constexpr vaddr no_floor_height = 0x800A3868;     // game data: a contact's height before any search
inline constexpr uint32_t asset_directory = 9;
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr multiplayer_flag = 0x800BE616;
inline constexpr vaddr last_view_index = 0x80082FA0;
} // namespace particle_globals

// (template, light-set count, light word, FloorContact or 0, payload size,
// tag, group) -> particle or 0.
RECOMP_FUNC void particle_spawn(uint8_t* rdram, recomp_context* ctx);
// (template, light-set count, light word, payload size, tag, group).
RECOMP_FUNC void particle_spawn_simple(uint8_t* rdram, recomp_context* ctx);
// (sprite id, group, particle) -> 1 when the display list is loaded.
RECOMP_FUNC void particle_group_load(uint8_t* rdram, recomp_context* ctx);
// (particle): its share of the group and its light blocks go back.
RECOMP_FUNC void particle_release(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void particle_release_lights(uint8_t* rdram, recomp_context* ctx);
// Destroy and free routines of objects holding a group share.
RECOMP_FUNC void destroy_retire_group(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void destroy_free_group(uint8_t* rdram, recomp_context* ctx);

} // namespace game
