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
RECOMP_FUNC void level_entities_init(uint8_t* rdram, recomp_context* ctx);
// Init routines: (entity) -> v0 1.
RECOMP_FUNC void entity_init_by_subkind(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void entity_init_by_param_byte(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void entity_init_by_param_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void entity_init_byte_clear(uint8_t* rdram, recomp_context* ctx);
// Marks the entity and puts it in slot (low byte of parameter A) 0..2; a
// later entity of the same slot replaces an earlier one.
RECOMP_FUNC void entity_slot_register(uint8_t* rdram, recomp_context* ctx);
// A kind-30 handler object {entity, parameter A, 0, low byte of parameter B}.
RECOMP_FUNC void entity_handler_object_30(uint8_t* rdram, recomp_context* ctx);

} // namespace game
