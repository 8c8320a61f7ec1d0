/*
 * Supplies effects with scratch memory that changes halves from frame to frame, and keeps shared
 * effect assets loaded while they are in use. A scratch block is allocated the first time its slot
 * is asked for and then stays in the slot word, so later calls only pick a half by frame parity.
 * Assets are counted per slot: the first user loads the block, the last one retags it. Neither
 * path frees memory directly; both hand the block to another heap owner.
 */
#include "game/debris_effects/frame_scratch.h"

#include "game/emitters/use_counts.h"
#include "game/frame.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/heap.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/framework/asset_tree.h"

namespace game {

namespace {
RefusalLog scratch_slot_log("frame scratch slot outside 0..3: no block");
RefusalLog asset_slot_log("effect asset slot outside 0..19: ignored");

bool asset_slot_ok(uint32_t slot) {
    if (slot < effect_assets::slot_count) return true;
    asset_slot_log.report();
    return false;
}
} // namespace

RECOMP_FUNC void frame_scratch_get(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slots = U32(ctx->r4);
    const int16_t index = static_cast<int16_t>(ctx->r5);
    const uint32_t size = U32(ctx->r6);
    const vaddr result = U32(ctx->r7);
    const vaddr fresh = arg_word(rdram, ctx, 4);
    // The flag is optional and is cleared before any check, so a refused index or a failed
    // allocation also reads as "not new".
    if (fresh != 0) write_u8(rdram, fresh, 0);
    // The index is signed 16-bit, so -1 has to be caught before the cast to unsigned.
    if (index < 0 || static_cast<uint32_t>(index) >= frame_scratch::slot_count) {
        scratch_slot_log.report();
        write_u32(rdram, result, 0);
        return;
    }
    const vaddr slot_word = slots + 4 * static_cast<uint32_t>(index);
    vaddr block = read_u32(rdram, slot_word);
    if (block == 0) {
        // Room for two halves: with a size of 0x400, parity 0 gives block + 0x400 and any other
        // parity gives block.
        block = heap::alloc(rdram, ctx,
                            {2 * size, heap::Owner::level, heap::Align::mode2, heap::Direction::lowest,
                             heap::Policy::refuse_when_low});
        // Stored even when it is 0, which leaves the slot empty so that the next call tries the
        // allocation again.
        write_u32(rdram, slot_word, block);
        if (block == 0) {
            write_u32(rdram, result, 0);
            return;
        }
        if (fresh != 0) write_u8(rdram, fresh, 1);
    }
    // The graphics task still reads last frame's half while this one is built.
    write_u32(rdram, result, read_u8(rdram, frame_parity) == 0 ? block + size : block);
}

RECOMP_FUNC void frame_scratch_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slots = U32(ctx->r4);
    for (uint32_t i = 0; i < frame_scratch::slot_count; i++) {
        const vaddr block = read_u32(rdram, slots + 4 * i);
        if (block != 0) heap::set_tag(rdram, ctx, block, heap::Owner::two_frames);
    }
}

RECOMP_FUNC void effect_asset_get(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!asset_slot_ok(slot)) return;
    // A nonzero result means the slot already had a user, so only the first one goes on to load.
    if (use_count::take(rdram, effect_assets::counts + slot) != 0) return;
    StackFrame frame(rdram, ctx, 8);
    write_u32(rdram, frame.at(0), 0);
    const vaddr data = U32(fn::asset_load(rdram, ctx, into(frame.at(0)), 2u, effect_assets::directory,
                                          uint32_t{read_u16(rdram, effect_assets::ids + 2 * slot)}));
    write_u32(rdram, effect_assets::blocks + 4 * slot, data);
    // The size is kept in units of 16 bytes to fit a halfword: 0x1230 bytes are stored as 0x123.
    write_u16(rdram, effect_assets::sizes + 2 * slot, static_cast<uint16_t>(read_u32(rdram, frame.at(0)) >> 4));
}

RECOMP_FUNC void block_release_tag(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4);
    if (!asset_slot_ok(slot)) return;
    if (use_count::drop(rdram, effect_assets::counts + slot) != 0) return;
    const vaddr block = read_u32(rdram, effect_assets::blocks + 4 * slot);
    // A failed load left no block to hand back.
    if (block != 0) heap::set_tag(rdram, ctx, block, heap::Owner::three_frames);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_asset_get, 0x151D2AB0, 156),
    GAME_FUNC(block_release_tag, 0x151D2B4C, 88),
    GAME_FUNC(frame_scratch_get, 0x151D5D60, 208),
    GAME_FUNC(frame_scratch_release, 0x151D5E30, 96),
};
} // namespace

extern const FunctionTable frame_scratch_functions = functions;

} // namespace game
