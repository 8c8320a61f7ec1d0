// Command calls from scripts and from game code.
#include "game/scripting/script_commands.h"

#include <cstdio>

#include "game/frame.h"
#include "game/scripting/script_vm.h"
#include "game/kit.h"

namespace game {

using namespace script_commands;

namespace {

// Sends command words to dispatcher functions held in tables. One field of the word picks the
// dispatcher and the rest is the code it receives. Script natives pass on the argument block they
// were given, through script_call_native; game code goes through game_command, which builds a
// block in a shared buffer and sets the VM's argument count for the run. Both ways meet in
// dispatch.
uint32_t dispatcher_of(uint32_t word) { return (word & dispatcher_bits) >> 12; }

// Dispatcher numbers start at 1, so number 2 is read from table + 4. Number 0 calls nothing and
// returns 0.
gpr dispatch(uint8_t* rdram, recomp_context* ctx, vaddr table, uint32_t word, uint32_t code, uint32_t x, uint32_t y) {
    const uint32_t n = dispatcher_of(word);
    if (n == 0) return 0;
    return call_address(rdram, ctx, read_u32(rdram, table + 4 * (n - 1)), code, x, y);
}

// The natives pass bits 16-31 of the command word on to the dispatcher.
void native_command(uint8_t* rdram, recomp_context* ctx, vaddr table, bool with_first) {
    const vaddr block = U32(ctx->r4);
    // With with_first the dispatcher gets the first argument and then the block; without it, the
    // block and a 0.
    const uint32_t x = with_first ? read_u32(rdram, block + 4) : block;
    const uint32_t y = with_first ? block : 0;
    ctx->r2 = reg_of(fn::script_call_native(rdram, ctx, ptr(block), ptr(table), x, y));
}

// The game-code form: the block in the shared buffer, the count set for the
// dispatcher's run and restored afterwards.
void game_command(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    const uint32_t n = U32(ctx->r4);
    const uint32_t word = U32(ctx->r5);
    const uint32_t first = U32(ctx->r6);
    ctx->r2 = 0;
    if (dispatcher_of(word) == 0) {
        std::fprintf(stderr, "[game] command word %08X names no dispatcher; nothing runs\n", word);
        return;
    }
    // Compared as signed: a negative count passes, copies no further words and runs with an
    // argument count of 2.
    if (static_cast<int32_t>(n) > static_cast<int32_t>(max_further_args)) {
        std::fprintf(stderr, "[game] command %08X with %d further arguments refused (the block holds %u)\n", word,
                     static_cast<int32_t>(n), max_further_args);
        return;
    }
    // The buffer is shared, so a command that issues another through here finds its own block
    // overwritten.
    write_u32(rdram, command_block, word & code_bits);
    write_u32(rdram, command_block + 4, first);
    for (int32_t i = 0; i < static_cast<int32_t>(n); i++) {
        // Read before the frame is opened, because argument words from index 4 on lie on the
        // caller's stack.
        write_u32(rdram, command_block + 8 + 4 * i, arg_word(rdram, ctx, 3 + i));
    }
    const uint32_t saved = read_u32(rdram, script_vm::arg_count);
    // The count covers the code, the first argument and the n further words: n = 2 gives 4.
    write_u32(rdram, script_vm::arg_count, static_cast<uint32_t>(static_cast<int32_t>(n) < 0 ? 2 : n + 2));
    StackFrame frame(rdram, ctx, 0x18);
    const gpr result = dispatch(rdram, ctx, table, word, word & code_bits, first, command_block);
    write_u32(rdram, script_vm::arg_count, saved);
    ctx->r2 = result;
}

} // namespace

RECOMP_FUNC void script_call_native(uint8_t* rdram, recomp_context* ctx) {
    const vaddr block = U32(ctx->r4);
    const vaddr table = U32(ctx->r5);
    const uint32_t word = read_u32(rdram, block);
    // Clears just the dispatcher field, whereas game_command keeps only code_bits.
    ctx->r2 = dispatch(rdram, ctx, table, word, word & ~dispatcher_bits, U32(ctx->r6), U32(ctx->r7));
}

// Tables 1 and 2 take the block alone; a and b also take the first argument, the form game_command
// uses.
RECOMP_FUNC void script_native_command_1(uint8_t* rdram, recomp_context* ctx) { native_command(rdram, ctx, table_1, false); }
RECOMP_FUNC void script_native_command_2(uint8_t* rdram, recomp_context* ctx) { native_command(rdram, ctx, table_2, false); }
RECOMP_FUNC void script_native_command_a(uint8_t* rdram, recomp_context* ctx) { native_command(rdram, ctx, table_a, true); }
RECOMP_FUNC void script_native_command_b(uint8_t* rdram, recomp_context* ctx) { native_command(rdram, ctx, table_b, true); }
// (n, command word, first argument, then the n further words)
// contract: 3 words ... a0 -> v0
RECOMP_FUNC void script_command_call_a(uint8_t* rdram, recomp_context* ctx) { game_command(rdram, ctx, table_a); }
// contract: 3 words ... a0 -> v0
RECOMP_FUNC void script_command_call_b(uint8_t* rdram, recomp_context* ctx) { game_command(rdram, ctx, table_b); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(script_native_command_1, 0x150AE0F8, 0),
    GAME_FUNC(script_native_command_2, 0x150AE108, 0),
    GAME_FUNC(script_native_command_a, 0x150AE118, 0),
    GAME_FUNC(script_native_command_b, 0x150AE12C, 0),
    GAME_FUNC(script_call_native, 0x150AE140, 0),
    GAME_FUNC(script_command_call_a, 0x1509BE40, 0),
    GAME_FUNC(script_command_call_b, 0x1509BFB0, 0),
};
} // namespace

extern const FunctionTable script_command_functions = functions;

} // namespace game
