/*
 * Adjusts the addresses inside a display list that has been placed somewhere else in memory. A
 * shared walk goes through the 8-byte commands up to the end command and hands each address word
 * to a change, which either adds an offset or sets a new base. The walk is bounded by the end of
 * the heap block holding the list.
 */
#include "game/modes/dl_relocate.h"

#include <cstdio>

#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kit.h"

namespace game {

namespace {

constexpr uint32_t end_opcode = 0xDF;

} // namespace

// Follows the heap's block chain to the block whose data contains the address. An address outside
// every block gets the end of RAM as its bound.
vaddr loaded_block_end(uint8_t* rdram, vaddr at) {
    vaddr block = read_u32(rdram, heap_globals::first_block);
    for (uint32_t steps = 0; block != 0 && steps < (1u << 20); steps++) {
        const vaddr data = block + heap_globals::block_header_size;
        // Only the low 24 bits of this word are the size, so the top byte is masked off.
        const vaddr end = data + (read_u32(rdram, block + 8) & 0x00FFFFFF);
        if (at >= data && at < end) return end;
        const vaddr next = read_u32(rdram, block);
        // Links must lead to higher addresses; one that does not would send the search round in a
        // circle.
        if (next <= block) break;
        block = next;
    }
    return ram_end;
}

namespace {

// Whether command i carries an address to change: a vertex load, or a
// move-memory of the matrix (index 14).
bool carries_address(uint32_t w0) {
    const uint32_t opcode = w0 >> 24;
    return opcode == 0x01 || (opcode == 0xDC && (w0 & 0xFF) == 14);
}

template <typename Change>
void walk(uint8_t* rdram, vaddr list, Change&& change) {
    const vaddr end = loaded_block_end(rdram, list);
    vaddr command = list;
    for (; command + 8 <= end; command += 8) {
        const uint32_t w0 = read_u32(rdram, command);
        if (w0 >> 24 == end_opcode) return;
        if (carries_address(w0)) change(command + 4);
    }
    std::fprintf(stderr, "[game] display list at %08X has no end command before %08X: relocation stopped there\n",
                 list, end);
}

} // namespace

// Offsets only words whose segment digit is 0: 0x00012340 is changed, 0x06001000 is left alone.
RECOMP_FUNC void gfx_dl_relocate_word(uint8_t* rdram, recomp_context* ctx) {
    const vaddr word = U32(ctx->r4);
    const uint32_t value = read_u32(rdram, word);
    if ((value & 0x0F000000) == 0) write_u32(rdram, word, value + U32(ctx->r5));
}

RECOMP_FUNC void gfx_dl_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t offset = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 32);
    walk(rdram, list, [&](vaddr word) { fn::gfx_dl_relocate_word(rdram, ctx, into(word), offset); });
}

// Has no segment test: with base 0x80300000, 0x06001234 becomes 0x80301234.
RECOMP_FUNC void gfx_dl_rebase(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t base = U32(ctx->r5);
    walk(rdram, U32(ctx->r4), [&](vaddr word) { write_u32(rdram, word, (read_u32(rdram, word) & 0x00FFFFFF) + base); });
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(gfx_dl_relocate_word, 0x15168E34, 0),
    GAME_FUNC(gfx_dl_relocate, 0x15168E54, 0),
    GAME_FUNC(gfx_dl_rebase, 0x15168F08, 0),
};
} // namespace

extern const FunctionTable dl_relocate_functions = functions;

} // namespace game
