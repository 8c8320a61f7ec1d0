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
GAME_ROUTINE(handler_object_random, 0x150BA4C0, uint32_t(Ptr c, uint32_t tag, uint32_t group));
// (object, data, code)
GAME_ROUTINE(owner_handler_message, 0x150BA8F0, void(Ptr o, Ptr a1, uint32_t a2));
GAME_ROUTINE(handler_return_9, 0x150BAA00, uint32_t());
// (record): bit 0x1000 of its word +0x84 follows script command 0x4047.
GAME_ROUTINE(script_flag_sync_b, 0x150BB700, uint32_t(Out a0));
// (matrix, record) -> 1
GAME_ROUTINE(two_point_matrix_cb, 0x150B9D14, uint32_t(Ptr m, Ptr a1));
// (sprite quad)
GAME_ROUTINE(quad_end_floor_mark, 0x150B9D8C, void(Ptr q));

} // namespace game
