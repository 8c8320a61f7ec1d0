#pragma once
// Spawn hooks of breaking level objects and characters: fixed parameters
// by the object's id, the character's type or the room, handed to the
// bursts and to other subsystems' services.
#include "game/kit.h"

namespace game {

namespace spawn_hook_data {
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr edge_offset_eb = 0x800A6FC0;  // float: centre offset y of id 0xEB
inline constexpr vaddr edge_offset_f8 = 0x800A6FC4;  // of id 0xF8
inline constexpr uint32_t dbobj_id = 0x72;
inline constexpr uint32_t character_type = 0x04;
} // namespace spawn_hook_data

GAME_ROUTINE(dbobj_edge_burst, 0x15171600, void(Ptr object, uint8_t tag, uint32_t group));
GAME_ROUTINE(spawn_hook_burst, 0x15171BF4, void(Out character, uint8_t tag));
GAME_ROUTINE(spawn_hook_debris_by_room, 0x15170EC4, void(Out object, uint8_t tag, uint32_t group));
GAME_ROUTINE(spawn_hook_remove, 0x151711C4, void(Out character));

} // namespace game
