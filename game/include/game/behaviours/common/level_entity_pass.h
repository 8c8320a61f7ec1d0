#pragma once
// The room's level entities given their set-up once per room entry: every
// entity's kind picks an init routine from a game-data table; the routines
// here hand an entity on to a second table chosen by one of its bytes,
// register it in the room's entity slots, or start the handler object that
// carries it.
#include "game/kit.h"

namespace game {

namespace level_entity_tables {
// Game data: routine addresses, 0 = none; each routine takes (entity).
inline constexpr vaddr kind_init = 0x80082E30;      // by kind (byte +0x15 >> 2)
inline constexpr vaddr subkind_init = 0x80082EA0;   // by sub-kind (byte +0x17)
inline constexpr vaddr param_init = 0x80082F40;     // by the low byte of parameter A
inline constexpr vaddr param_b_init = 0x80082F70;   // by parameter B
inline constexpr uint32_t kinds = 26, subkinds = 11, params = 12, params_b = 2;
} // namespace level_entity_tables

namespace level_entity_registers {
inline constexpr vaddr site_entities = 0x800D9AA0;  // 3 entity pointers
inline constexpr uint32_t slots = 3;
inline constexpr vaddr init_byte = 0x800D987C;          // cleared, read by nothing
inline constexpr uint8_t served_by_object = 0x04;       // flag byte +0x16: left out of the entity masks
} // namespace level_entity_registers

// The pass: the area list emptied, then every entity (the count and table
// read afresh after each call, so appended entities are reached too).
GAME_ROUTINE(level_entities_init, 0x15013000, void());
// Init routines -> 1.
GAME_ROUTINE(entity_init_by_subkind, 0x1501370C, uint32_t(Ptr entity));
GAME_ROUTINE(entity_init_by_param_byte, 0x15013FC4, uint32_t(Ptr entity));
GAME_ROUTINE(entity_init_by_param_b, 0x15015300, uint32_t(Ptr entity));
GAME_ROUTINE(entity_init_byte_clear, 0x1501407C, uint32_t(Ptr entity));
// Marks the entity and puts it in slot (low byte of parameter A) 0..2; a
// later entity of the same slot replaces an earlier one.
GAME_ROUTINE(entity_slot_register, 0x150142AC, uint32_t(Out entity));
// A kind-30 handler object {entity, parameter A, 0, low byte of parameter B}.
GAME_ROUTINE(entity_handler_object_30, 0x15013F9C, uint32_t(Ptr entity));

} // namespace game
