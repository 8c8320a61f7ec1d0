#pragma once
// Command-word setters and state cues: handlers that copy the command word
// (or its float twin) into a field of the current character, hand it to a
// character-core routine, or dispatch it through the game-data command
// routine table. Follow-up animation cues start the next animation from a
// fixed number, the current one, the command word or a random draw.
#include "game/kit.h"

namespace game {

namespace command_setters {
inline constexpr vaddr command_routine_table = 0x80086150;  // game data: a routine per command
// The table ends where the animation-event handler table begins.
inline constexpr uint32_t command_count = (0x800863FC - command_routine_table) / 4;
inline constexpr vaddr anim_speed_factor = 0x80099F4C;  // float, game data
} // namespace command_setters

// Setters: (name, address) rows; each reads the current character afresh.
#define GAME_COMMAND_SETTERS(X)                                                                     \
    X(func_15071E20, 0x15071E20) X(func_15071E3C, 0x15071E3C) X(func_15071F54, 0x15071F54)         \
    X(func_15071F80, 0x15071F80) X(func_15071FB0, 0x15071FB0) X(func_150721A4, 0x150721A4)         \
    X(func_1507233C, 0x1507233C) X(func_15072360, 0x15072360) X(func_15072388, 0x15072388)         \
    X(func_150727AC, 0x150727AC) X(func_150729B4, 0x150729B4) X(func_15072DA0, 0x15072DA0)         \
    X(func_15072DD8, 0x15072DD8) X(func_15072E38, 0x15072E38) X(func_15072E7C, 0x15072E7C)         \
    X(func_15072E98, 0x15072E98) X(func_15072EC0, 0x15072EC0) X(func_15072EF4, 0x15072EF4)         \
    X(func_15073054, 0x15073054) X(func_150730A4, 0x150730A4) X(func_150730D0, 0x150730D0)         \
    X(func_150729D0, 0x150729D0) X(func_15072A14, 0x15072A14) X(func_15072A40, 0x15072A40)

// Follow-up animations.
#define GAME_FOLLOW_UPS(X)                                                                          \
    X(func_15071E58, 0x15071E58) X(func_15071ED4, 0x15071ED4) X(func_15071F14, 0x15071F14)         \
    X(func_15072968, 0x15072968) X(func_15072AF8, 0x15072AF8) X(func_15072A7C, 0x15072A7C)         \
    X(func_15072B44, 0x15072B44)

#define GAME_COMMAND_HANDLER_DECLARE(name, address) GAME_ROUTINE(name, address, void(uint8_t not_read_a));
GAME_COMMAND_SETTERS(GAME_COMMAND_HANDLER_DECLARE)
GAME_FOLLOW_UPS(GAME_COMMAND_HANDLER_DECLARE)
#undef GAME_COMMAND_HANDLER_DECLARE

// Calls the command table's routine for the command word with it as its
// first argument; a word past the table or an empty entry does nothing.
GAME_ROUTINE(command_routine_call, 0x15071D38, void(uint8_t not_read_a));
// The same with the first owned character current for the call; the
// caller's current character is restored afterwards.
GAME_ROUTINE(first_owned_command_run, 0x15071D78, void(uint8_t not_read_a));

} // namespace game
