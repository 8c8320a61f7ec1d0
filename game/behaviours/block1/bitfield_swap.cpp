/*
 * Rearranges bits in place across a span of console memory, one 64-bit word at a time, under a
 * pair of masks kept in game data.
 */
#include "game/behaviours/block1/bitfield_swap.h"

#include "game/kit.h"

namespace game {

using namespace bitfield_swap_data;

RECOMP_FUNC void bitfield_swap_range(uint8_t* rdram, recomp_context* ctx) {
    const uint64_t moved = read_u64(rdram, moved_mask), kept = read_u64(rdram, kept_mask);
    const int32_t end = S32(ctx->r5);
    vaddr s = U32(ctx->r4);
    // Works in 16-byte steps and tests at the bottom, so one step always runs and an end inside a
    // step is overrun to that step's end.
    do {
        for (vaddr d = s; d < s + 16; d += 8) {
            const uint64_t v = read_u64(rdram, d);
            // A moved bit 8 lands in both bit 13 and bit 3.
            write_u64(rdram, d, (v & kept) | ((v & moved) << 5) | ((v & moved) >> 5));
        }
        s += 16;
    } while (S32(s) < end);
}

RECOMP_FUNC void bitfield_swap_region(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r5);
    fn::bitfield_swap_range(rdram, ctx, into(start), ptr(start + region_size));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(bitfield_swap_region, 0x150AF790, 52),
    GAME_FUNC(bitfield_swap_range, 0x150B1DB0, 112),
};
} // namespace

extern const FunctionTable bitfield_swap_functions = functions;

} // namespace game
