// The counted effect assets: one download per asset however many users it
// has, its textures loaded before its display list is relocated.
#include "game/emitters/effect_assets.h"

#include "game/emitters/use_counts.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/heap.h"
#include "game/modes/dl_relocate.h"
#include "game/gfx/asset_loader.h"
#include "game/framework/asset_tree.h"

namespace game {

namespace {

using namespace model_cache;
using namespace effect_asset_data;

RefusalLog number_log("effect asset number outside 0..483: refused");
RefusalLog list_log("effect asset whose display list lies outside its block: not loaded");

// Both entry points pass through this check before the number indexes the per-asset arrays, so a
// refused number reads and writes none of them.
bool number_ok(uint32_t n) {
    if (n < asset_count) return true;
    number_log.report();
    return false;
}

// A fresh download; 0 when there is none or its display list is not in it.
vaddr download(uint8_t* rdram, recomp_context* ctx, uint32_t n) {
    const vaddr block = U32(fn::asset_download(rdram, ctx, nullptr, 0u, nullptr, 2u, directory, n));
    if (block == 0) return 0;
    // The block's first word is the address of its display list, which must lie from the block's
    // start up to, but not including, its end.
    const vaddr list = read_u32(rdram, block);
    if (list < block || list >= loaded_block_end(rdram, block)) {
        list_log.report();
        // Nothing has been recorded yet, so freeing the block is the whole undo; the count stays
        // at zero and a later load tries again.
        heap::free(rdram, ctx, block);
        return 0;
    }
    // The texture list goes into this asset's own slot, where the release finds it.
    fn::gfx_dl_load_textures(rdram, ctx, into(list), 0u, 1u, texture_retention, into(model_asset_texture_lists + 4 * n));
    fn::gfx_dl_relocate(rdram, ctx, into(list), block);
    write_u32(rdram, model_asset_pointers + 4 * n, block);
    return block;
}

} // namespace

RECOMP_FUNC void effect_asset_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    ctx->r2 = 0;
    if (!number_ok(n)) return;
    // The count, not the pointer, tells whether the asset is loaded: release leaves the old
    // pointer in place when the count reaches zero.
    const bool loaded = read_u8(rdram, model_asset_refcounts + n) != 0;
    const vaddr block = loaded ? read_u32(rdram, model_asset_pointers + 4 * n) : download(rdram, ctx, n);
    // A failed download takes no use, so the caller has nothing to release after a result of 0.
    if (block != 0) use_count::take(rdram, model_asset_refcounts + n);
    ctx->r2 = block != 0 ? reg_of(read_u32(rdram, block)) : 0;
}

RECOMP_FUNC void effect_asset_release(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    // The "none" number is tested first, so releasing it returns without a log entry.
    if (n == effect_asset_none || !number_ok(n)) return;
    // Textures and block are let go only when the drop leaves no users.
    if (use_count::drop(rdram, model_asset_refcounts + n) != 0) return;
    const vaddr textures = read_u32(rdram, model_asset_texture_lists + 4 * n);
    if (textures != 0) fn::texture_release_list(rdram, ctx, ptr(textures));
    // The frame being drawn may still read the block.
    const vaddr block = read_u32(rdram, model_asset_pointers + 4 * n);
    if (block != 0) heap::set_tag(rdram, ctx, block, heap::Owner::three_frames);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_asset_load, 0x1518C900, 260),
    GAME_FUNC(effect_asset_release, 0x1518CA04, 124),
};
} // namespace

extern const FunctionTable effect_asset_functions = functions;

} // namespace game
