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

// (owner, lifetime: -1 none, tag, group) -> object or 0
RECOMP_FUNC void owner_asset6_object_create(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void asset6_release(uint8_t* rdram, recomp_context* ctx);
// (object): the destroy entries of kind 35, retiring or freeing.
RECOMP_FUNC void owner_asset6_destroy_retire(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_arc_holder_destroy_free(uint8_t* rdram, recomp_context* ctx);
// (object, data, message)
RECOMP_FUNC void owner_object_message(uint8_t* rdram, recomp_context* ctx);
// (object): the update handlers.
RECOMP_FUNC void point_effect_emitter_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_arc_tint_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void owner_piece_shed_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void entity_arc_emitter_update(uint8_t* rdram, recomp_context* ctx);
// (object, data, message): ends the object on message 74.
RECOMP_FUNC void msg74_destroy_handler(uint8_t* rdram, recomp_context* ctx);

} // namespace game
