#pragma once
// Script commands: a command word (code in bits 0-11, dispatcher 1-15 in bits
// 12-15) and argument words, served by a dispatcher from one of four tables
// in game data. Scripts issue them as natives; game code through the two
// variadic calls, which build the block in one shared buffer.
#include "game/kit.h"

namespace game {

namespace script_commands {
inline constexpr vaddr table_1 = 0x80088420;   // dispatchers get (code, block)
inline constexpr vaddr table_2 = 0x8008845C;
inline constexpr vaddr table_a = 0x80088498;   // dispatchers get (code, first argument, block)
inline constexpr vaddr table_b = 0x800884D4;
inline constexpr vaddr command_block = 0x800D2F60;  // 20 words
inline constexpr uint32_t block_words = 20;
inline constexpr uint32_t max_further_args = block_words - 2;
inline constexpr uint32_t dispatcher_bits = 0xF000;
inline constexpr uint32_t code_bits = 0x0FFF;
} // namespace script_commands

// Natives -> the dispatcher's result.
GAME_ROUTINE(script_native_command_1, 0x150AE0F8, int32_t(Ptr args));
GAME_ROUTINE(script_native_command_2, 0x150AE108, int32_t(Ptr args));
GAME_ROUTINE(script_native_command_a, 0x150AE118, int32_t(Ptr args));
GAME_ROUTINE(script_native_command_b, 0x150AE12C, int32_t(Ptr args));
// -> the dispatcher's result, 0 for dispatcher 0.
GAME_ROUTINE(script_call_native, 0x150AE140, int32_t(Ptr block, Ptr table, uint32_t second, uint32_t third));
// -> the dispatcher's result.
GAME_ROUTINE(script_command_call_a, 0x1509BE40, int32_t(int32_t count, uint32_t word, int32_t first, Words further));
GAME_ROUTINE(script_command_call_b, 0x1509BFB0, int32_t(int32_t count, uint32_t word, int32_t first, Words further));

} // namespace game
