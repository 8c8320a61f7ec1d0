#pragma once
// Handler objects bound to an owner character or a point (kept as record pointer plus
// id byte, so a reused record does not count as the owner): the script's
// owner object that holds a use of effect asset 6, the piece-shedding
// object, the arcs-and-tint object that follows its character, smoke puffs
// at a point, and the arc emitter that follows a level entity's state.
#include "game/kit.h"

namespace game {

namespace owner_object {
inline constexpr uint8_t kind = 35, update_handler = 36;
inline constexpr uint32_t payload_size = 16, owner = 0x28, owner_id = 0x2C, accumulator_a = 0x30, accumulator_b = 0x34;
inline constexpr uint32_t effect_asset = 6;
inline constexpr uint8_t gone_message = 0, swap_message = 45;
inline constexpr int16_t untimed_lifetime = 300;
} // namespace owner_object

namespace entity_arc_emitter {
inline constexpr uint32_t entity = 0x28, accumulator = 0x2C, previous_state = 0x30;
inline constexpr uint8_t settled_state = 1, settled_message = 74;
} // namespace entity_arc_emitter

// Lifetime -1: none; -> the object or 0.
GAME_ROUTINE(owner_asset6_object_create, 0x150B53D0,
             PtrOrNull(PtrOrNull owner, int16_t lifetime, uint8_t tag, uint32_t group));
GAME_ROUTINE(asset6_release, 0x150B57C4, void(uint32_t not_read_a));
// The destroy entries of kind 35, retiring or freeing.
GAME_ROUTINE(owner_asset6_destroy_retire, 0x150B57E8, void(Out object));
GAME_ROUTINE(char_arc_holder_destroy_free, 0x150B5814, void(Ptr object));
GAME_ROUTINE(owner_object_message, 0x150B5840, void(Out object, PtrOrNull data, uint8_t message));
// The update handlers.
GAME_ROUTINE(point_effect_emitter_update, 0x150B1F90, void(Out object));
GAME_ROUTINE(char_arc_tint_update, 0x150B54A8, void(Out object));
GAME_ROUTINE(owner_piece_shed_update, 0x150BA55C, void(Out object));
GAME_ROUTINE(entity_arc_emitter_update, 0x150B6110, void(Out object));
// Ends the object on message 74.
GAME_ROUTINE(msg74_destroy_handler, 0x150B6450, void(Out object, PtrOrNull data, uint8_t message));

} // namespace game
