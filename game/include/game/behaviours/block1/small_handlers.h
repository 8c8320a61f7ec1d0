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

GAME_ROUTINE(handler_object_random, 0x150BA4C0, void(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(owner_handler_message, 0x150BA8F0, void(Out object, PtrOrNull data, uint8_t code));
GAME_ROUTINE(handler_return_9, 0x150BAA00, uint32_t(uint32_t not_read_a, uint32_t not_read_b));
// Bit 0x1000 of the record's word +0x84 follows script command 0x4047.
GAME_ROUTINE(script_flag_sync_b, 0x150BB700, void(Out record));
// -> 1
GAME_ROUTINE(two_point_matrix_cb, 0x150B9D14, uint32_t(Out matrix, Ptr record));
GAME_ROUTINE(quad_end_floor_mark, 0x150B9D8C, void(Ptr quad));

} // namespace game
