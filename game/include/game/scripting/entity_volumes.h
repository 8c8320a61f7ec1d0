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

// -> 0 inside, 1 outside
GAME_ROUTINE(entity_volume_test, 0x150A1DA0, int32_t(Ptr object, Ptr entity, int32_t pad));
GAME_ROUTINE(entity_dir_from_angles, 0x150A0D14, void(Out entity));
// -> first containing entity with state 0, or 0
GAME_ROUTINE(entity_find_at_point, 0x150A3194, PtrOrNull(int32_t kind, int32_t sub_kind, int32_t x, int32_t y, int32_t z));
// -> 1 when a kind-3 entity of that sub-kind contains the point
GAME_ROUTINE(entity_find_for_object, 0x150A3058, int32_t(int32_t sub_kind, int16_t x, int16_t y, int16_t z));
// -> 1 inside
GAME_ROUTINE(entity_contains_object, 0x150A32B4, int32_t(Ptr entity, int32_t x, int32_t y, int32_t z));
GAME_ROUTINE(entity_set_state, 0x150A2864, void(uint32_t id, uint8_t state));
// -1 leaves value a or the sub-kind as it is; param_b is cleared.
GAME_ROUTINE(entity_set_params, 0x150A2940, void(uint32_t id, int32_t value_a, int32_t sub_kind));
GAME_ROUTINE(entity_set_params_masked, 0x150A3398, void(int32_t index, uint16_t mask, uint8_t sub_kind, uint32_t value_a, uint32_t value_b, uint32_t value_c));
GAME_ROUTINE(entity_find_by_position, 0x150A3444, void(int32_t index, int16_t x, int16_t y, int16_t z));
GAME_ROUTINE(entity_get_params, 0x150A3330, void(int32_t index, OutTo<uint32_t> sub_kind, OutTo<uint32_t> value_a, OutTo<uint32_t> value_b, OutTo<uint32_t> value_c));

// Trigger pass.
GAME_ROUTINE(func_150A11C4, 0x150A11C4, void(Out character));
GAME_ROUTINE(camera_entity_zones_update, 0x150A104C, void(Out camera, Ptr list, int32_t count));
GAME_ROUTINE(char_warp_zones_check, 0x150A278C, void(Out character));

// Zones.
GAME_ROUTINE(entity_sound_zones_update, 0x150A09D0, void(int32_t not_read_a));
GAME_ROUTINE(entity_sound_trigger, 0x150A23E4, void(Out entity));
GAME_ROUTINE(entity_effect_set_trigger, 0x150A24C0, void(Out entity, int32_t player));
// previous_high, previous_low: the 64-bit previous-inside word, high half
// first; bit 0 is this entity's.
GAME_ROUTINE(func_150A25D4, 0x150A25D4, void(Ptr entity, Out character, int32_t player, uint32_t not_read_a, uint32_t previous_high, uint32_t previous_low));
GAME_ROUTINE(entity_proximity_update, 0x150A0D8C, void());

// Tests -> 0 inside
GAME_ROUTINE(entity_test_for_player, 0x150A29C8, int32_t(int32_t slot, uint32_t id));
// -> first id inside, -1
GAME_ROUTINE(entity_list_test_for_player, 0x150A2AEC, int32_t(int32_t slot, int32_t count, Ptr ids));
// -> lowest active slot inside, -1
GAME_ROUTINE(entity_first_player, 0x150A2CA4, int32_t(uint32_t id));
// -> 0 inside
GAME_ROUTINE(camera_in_entity, 0x150A2D84, int32_t(int32_t camera, uint32_t id));
// -> 1 on or behind the plane
GAME_ROUTINE(entity_plane_side, 0x150A2E4C, int32_t(Ptr entity, float x, float y, float z));
GAME_ROUTINE(char_gate_side, 0x150A2EE4, int32_t(int32_t slot, uint32_t id));
GAME_ROUTINE(camera_gate_side, 0x150A2FA4, int32_t(int32_t camera, uint32_t id));
// -> 1 with the entry point
GAME_ROUTINE(entity_segment_test, 0x150A34B0, int32_t(Ptr entity, Ptr start, Ptr end, OutTo<float[3]> out));
GAME_ROUTINE(entity_segment_test_rotated, 0x150A3504, int32_t(Ptr entity, Ptr start, Ptr end, OutTo<float[3]> out));

// Script dispatchers -> result
GAME_ROUTINE(func_150A03B0, 0x150A03B0, int32_t(uint32_t id, uint32_t operation, Ptr block));
GAME_ROUTINE(func_150A04D8, 0x150A04D8, int32_t(uint32_t id, uint32_t operation, Ptr block));

} // namespace game
