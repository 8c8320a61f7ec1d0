#pragma once
// Level-entity actions (hits, a kill outside an inner circle and the ambient
// easing, chosen by numbers the entity holds through game-data tables) and
// the spawn-region list an ambient spawner draws weighted places from.
#include "game/record_view.h"

namespace game {

namespace entity_actions {
inline constexpr vaddr action_table = 0x8008B090;  // 12 routine addresses
inline constexpr vaddr player_action_table = 0x8008B0C0;  // 3
inline constexpr uint32_t actions = 12, player_actions = 3;
inline constexpr vaddr core_scale = 0x800A6534;  // float: the inner circle's factor unit
inline constexpr uint8_t player_id = 1;
} // namespace entity_actions

namespace spawn_region_node {
inline constexpr uint32_t size = 16;
inline constexpr RecordField<uint32_t> entity{0x00};
inline constexpr RecordField<float> volume{0x04};
inline constexpr RecordField<float> weight{0x08};  // the entity's floor area
inline constexpr RecordField<uint32_t> next{0x0C};
} // namespace spawn_region_node

namespace spawn_regions {
inline constexpr vaddr list = 0x800DCDC4;   // first SpawnRegionNode or 0
inline constexpr vaddr total = 0x800DCD90;  // float: the sum of the weights
} // namespace spawn_regions

// Every action takes (character, entity).
GAME_ROUTINE(entity_action_dispatch, 0x1515F270, void(uint32_t character, Ptr entity));
GAME_ROUTINE(entity_action_player_dispatch, 0x1515F2E8, void(Ptr character, Ptr entity));
GAME_ROUTINE(entity_action_hit_a, 0x1515F2B8, void(Out character, Ptr entity));
GAME_ROUTINE(entity_action_hit_b, 0x1515FB94, void(Out character, Ptr entity));
GAME_ROUTINE(entity_action_hit_credited, 0x1515FBC4, void(Out character, uint32_t entity));
GAME_ROUTINE(entity_action_hit_c, 0x1515FC34, void(Out character, Ptr entity));
GAME_ROUTINE(entity_action_kill_outside_core, 0x1515FC60, void(Out character, Ptr entity));
GAME_ROUTINE(entity_action_none, 0x1515FB70, void(Ptr character, Ptr entity));
GAME_ROUTINE(spawn_region_node_create, 0x1515F1B0, PtrOrNull(PtrOrNull entity));
GAME_ROUTINE(spawn_region_node_push, 0x1515F25C, void(Out head, Out node));

} // namespace game
