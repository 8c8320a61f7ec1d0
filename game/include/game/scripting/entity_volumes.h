#pragma once
// The level entity table at work: the containment test every entity query
// rests on, the point queries and setters, the players' trigger pass with
// its per-player entity masks, the zones that start and stop sounds, music
// layers and effect sets, the tests for players and cameras, and the two
// script command dispatchers on entities.
//
// Entity sets are three big-endian 64-bit words (entity i is bit i % 64 of
// word i / 64); a level holds at most 192 entities.
#include "game/scripting/level_entity.h"

namespace game {

namespace entity_globals {
inline constexpr vaddr count = 0x800D3094;
inline constexpr vaddr table = 0x800D3098;
inline constexpr vaddr bounds = 0x800D309C;        // 40-byte EntityBounds per entity
inline constexpr vaddr always_set = 0x800D30A0;
inline constexpr vaddr default_set = 0x800D30B8;
inline constexpr vaddr zone_cache = 0x800D30D0;    // u16 per slot 0-15: 1 + narrowest box
inline constexpr vaddr player_masks = 0x800D30F0;  // a set per slot 0-15
inline constexpr vaddr camera_list = 0x800D3270;
inline constexpr vaddr camera_count = 0x800D3274;
inline constexpr vaddr active_players = 0x800D2340;
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr effect_zone_ticks = 0x800D3090;
inline constexpr uint32_t set_bytes = 24;
inline constexpr uint32_t max_entities = 192;
inline constexpr uint32_t mask_slots = 16;
inline constexpr uint32_t kinds_with_actions = 26;
// Game data: angle unit to radians (the cached turns, and again for the
// segment test), the cylinder's turn threshold, the camera's default zone
// top, the attach heading factor and the ripple's inner share.
inline constexpr vaddr tilt_to_radians = 0x8009F5A0;
inline constexpr vaddr yaw_to_radians = 0x8009F5A4;
inline constexpr vaddr ripple_inner_share = 0x8009F5A8;
inline constexpr vaddr camera_default_top = 0x8009F5AC;
inline constexpr vaddr attach_yaw_factor = 0x8009F640;
inline constexpr vaddr cylinder_turn_threshold = 0x8009F644;
inline constexpr vaddr segment_tilt_to_radians = 0x8009F674;
inline constexpr vaddr segment_yaw_to_radians = 0x8009F678;
} // namespace entity_globals

// The object record the containment test reads (CharacterRecord layout).
namespace entity_object {
inline constexpr uint32_t pos = 0x14;        // 3 floats
inline constexpr uint32_t prev_pos = 0x2C;   // 3 floats
inline constexpr uint32_t radius = 0xE4;     // s16
inline constexpr uint32_t floor = 0x180;     // float
inline constexpr uint32_t size = 0x184;
} // namespace entity_object

// The level entity table's bounds (40 bytes each).
namespace entity_bound {
inline constexpr uint32_t overlap_set = 0x00;
inline constexpr uint32_t overlap_count = 0x18;
inline constexpr uint32_t box = 0x1A;  // s16 min, max per axis
inline constexpr uint32_t size = 40;
} // namespace entity_bound

// (object, entity, pad) -> 0 inside, 1 outside
RECOMP_FUNC void entity_volume_test(uint8_t* rdram, recomp_context* ctx);
// (entity)
RECOMP_FUNC void entity_dir_from_angles(uint8_t* rdram, recomp_context* ctx);
// (kind, sub-kind, x, y, z) -> first containing entity with state 0, or 0
RECOMP_FUNC void entity_find_at_point(uint8_t* rdram, recomp_context* ctx);
// (sub-kind, x, y, z) -> 1 when a kind-3 entity of that sub-kind contains the point
RECOMP_FUNC void entity_find_for_object(uint8_t* rdram, recomp_context* ctx);
// (entity, x, y, z) -> 1 inside
RECOMP_FUNC void entity_contains_object(uint8_t* rdram, recomp_context* ctx);
// (id, state)
RECOMP_FUNC void entity_set_state(uint8_t* rdram, recomp_context* ctx);
// (id, value a or -1, sub-kind or -1); param_b cleared
RECOMP_FUNC void entity_set_params(uint8_t* rdram, recomp_context* ctx);
// (index, mask, sub-kind, a, b, c)
RECOMP_FUNC void entity_set_params_masked(uint8_t* rdram, recomp_context* ctx);
// (index, x, y, z)
RECOMP_FUNC void entity_find_by_position(uint8_t* rdram, recomp_context* ctx);
// (index, sub-kind out, a out, b out, c out)
RECOMP_FUNC void entity_get_params(uint8_t* rdram, recomp_context* ctx);

// Trigger pass: (character)
RECOMP_FUNC void func_150A11C4(uint8_t* rdram, recomp_context* ctx);
// (camera, list of entity pointers, count)
RECOMP_FUNC void camera_entity_zones_update(uint8_t* rdram, recomp_context* ctx);
// (character)
RECOMP_FUNC void char_warp_zones_check(uint8_t* rdram, recomp_context* ctx);

// Zones: (ticks, unused)
RECOMP_FUNC void entity_sound_zones_update(uint8_t* rdram, recomp_context* ctx);
// (entity)
RECOMP_FUNC void entity_sound_trigger(uint8_t* rdram, recomp_context* ctx);
// (entity, player index)
RECOMP_FUNC void entity_effect_set_trigger(uint8_t* rdram, recomp_context* ctx);
// (entity, character, player index, previous-inside word at sp+0x10: high,
// low); bit 0 of the word is this entity's
RECOMP_FUNC void func_150A25D4(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void entity_proximity_update(uint8_t* rdram, recomp_context* ctx);

// Tests: (slot, id) -> 0 inside
RECOMP_FUNC void entity_test_for_player(uint8_t* rdram, recomp_context* ctx);
// (slot, count, ids) -> first id inside, -1
RECOMP_FUNC void entity_list_test_for_player(uint8_t* rdram, recomp_context* ctx);
// (id) -> lowest active slot inside, -1
RECOMP_FUNC void entity_first_player(uint8_t* rdram, recomp_context* ctx);
// (camera, id) -> 0 inside
RECOMP_FUNC void camera_in_entity(uint8_t* rdram, recomp_context* ctx);
// (entity, x, y, z floats) -> 1 on or behind the plane
RECOMP_FUNC void entity_plane_side(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_gate_side(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void camera_gate_side(uint8_t* rdram, recomp_context* ctx);
// (entity, start, end, out) -> 1 with the entry point
RECOMP_FUNC void entity_segment_test(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void entity_segment_test_rotated(uint8_t* rdram, recomp_context* ctx);

// Script dispatchers: (id, operation, argument block) -> result
RECOMP_FUNC void func_150A03B0(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_150A04D8(uint8_t* rdram, recomp_context* ctx);

} // namespace game
