#pragma once
// Move operations that store operand bytes into fields of the current
// character, where the character core, the move executor, the drawing code
// and other behaviours read them.
#include "game/char_behaviours/field_writes.h"
#include "game/kit.h"

// Rows (name, address, writes...) of operations that only copy operands.
#define GAME_MOVE_FIELD_WRITERS(X)                                                                        \
    X(move_op_set_239, 0x15077AA0, u8(0x239, From::op0))                                                  \
    X(move_op_set_24c_24d, 0x15077B14, u8(0x24C, From::op0), u8(0x24D, From::op1))                        \
    X(move_op_flags25c_set, 0x15077B80, bits_on(0x25C, From::op01))                                       \
    X(move_op_flags25c_clear, 0x15077BE4, bits_off(0x25C, From::op01))                                    \
    X(move_op_set_range, 0x15077C1C, u8(0x23D, From::op0))                                                \
    X(move_op_set_254, 0x15077EEC, u8(0x254, From::op0))                                                  \
    X(move_op_set_1ea, 0x15077F08, u16(0x1EA, From::op01))                                                \
    X(move_op_set_24f_250, 0x15077F34, u8(0x24F, From::op0), u8(0x250, From::op1))                        \
    X(move_op_set_move_slots, 0x150781A4, u8(0x241, From::op0), u8(0x23F, From::op1),                     \
      u8(0x240, From::op2), u8(0x242, From::op3))                                                         \
    X(move_op_set_23e, 0x150782CC, u8(0x23E, From::op0))                                                  \
    X(move_op_set_251, 0x15078874, u8(0x251, From::op0))                                                  \
    X(move_op_set_move_key, 0x150792E0, u8(0x232, From::op0))                                             \
    X(move_op_set_252_253, 0x15079A28, u8(0x252, From::op0), u8(0x253, From::op1))                        \
    X(move_op_set_23b, 0x15079F50, u8(0x23B, From::op0))                                                  \
    X(move_op_set_turn_params, 0x15079F6C, u16(0x224, From::op01), u8(0x22B, From::op2),                  \
      u8(0x226, From::op3))                                                                               \
    X(move_op_set_229, 0x1507A3CC, u8(0x229, From::op0))                                                  \
    X(move_op_set_229_b, 0x1507AE78, u8(0x229, From::op0))                                                \
    X(move_op_flags94_clear, 0x1507A47C, bits_off(0x094, From::move_word))                                \
    X(move_op_flags94_set, 0x1507A4D4, bits_on(0x094, From::move_word))                                   \
    X(move_op_set_89, 0x1507A7C0, u8(0x089, From::op0))                                                   \
    X(move_op_set_255_256, 0x1507AD30, u8(0x255, From::op0), u8(0x256, From::op1))                        \
    X(move_op_set_1e4, 0x1507AD60, u8(0x1E4, From::op0))                                                  \
    X(move_op_state_flags_set, 0x1507AD7C, bits_on(0x0F4, From::move_word))                               \
    X(move_op_state_flags_clear, 0x1507ADAC, bits_off(0x0F4, From::move_word))                            \
    X(move_op_set_8a, 0x1507B15C, u8(0x08A, From::op0))                                                   \
    X(move_op_set_d0_114, 0x1507B578, u8(0x0D0, From::op0), f32(0x114, From::op1))                        \
    X(move_op_set_b0, 0x1507B958, u8(0x0B0, From::op0))                                                   \
    X(move_op_set_fc, 0x1507BAD0, u32(0x0FC, From::move_word))                                            \
    X(move_op_set_2cc, 0x1507BAF8, u32(0x2CC, From::move_word))

namespace game {

GAME_MOVE_FIELD_WRITERS(GAME_FIELD_WRITER_DECLARE)

GAME_ROUTINE(move_op_set_257_258, 0x15077ABC, void());
// The variant request; past the character's variants it is 255.
GAME_ROUTINE(move_op_set_1c9, 0x150791F0, void());
GAME_ROUTINE(move_op_set_2f8_low, 0x150792FC, void());
// The operand word names the parts shown; part 0 always is.
GAME_ROUTINE(move_op_flags94_load, 0x1507A428, void());
GAME_ROUTINE(move_op_mode_bits, 0x1507A808, void());
// Offsets given in model units, scaled by the character's scale.
GAME_ROUTINE(move_op_set_d2_d4, 0x1507AE94, void());
GAME_ROUTINE(move_op_set_d6, 0x1507AF3C, void());
GAME_ROUTINE(move_op_set_d8_da, 0x1507AF98, void());
// op3 2 the collision size, 1 the height, others the radius (op1:op0 signed).
GAME_ROUTINE(move_op_set_size, 0x1507B178, void());
// A flag word and byte of the character's own PlayerState; none: nothing.
GAME_ROUTINE(move_op_set_player_pair, 0x1507B734, void());

} // namespace game
