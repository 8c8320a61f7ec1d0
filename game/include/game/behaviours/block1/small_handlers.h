#pragma once
// Small routines of the block: the short-lived handler object bound to a
// character and its message handler, and four table entries (an answer of
// 9, a script flag mirrored into a record, a two-point orientation matrix
// and the floor mark a sprite quad leaves on its last frame).
#include "game/kit.h"

namespace game {

namespace owner_handler {
inline constexpr uint8_t kind = 63, update_handler = 82;
inline constexpr uint32_t payload_size = 12, owner = 0x28, owner_id = 0x2C;
} // namespace owner_handler

// (character, tag, group)
RECOMP_FUNC void handler_object_random(uint8_t* rdram, recomp_context* ctx);
// (object, data, code)
RECOMP_FUNC void owner_handler_message(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void handler_return_9(uint8_t* rdram, recomp_context* ctx);
// (record): bit 0x1000 of its word +0x84 follows script command 0x4047.
RECOMP_FUNC void script_flag_sync_b(uint8_t* rdram, recomp_context* ctx);
// (matrix, record) -> 1
RECOMP_FUNC void two_point_matrix_cb(uint8_t* rdram, recomp_context* ctx);
// (sprite quad)
RECOMP_FUNC void quad_end_floor_mark(uint8_t* rdram, recomp_context* ctx);

} // namespace game
