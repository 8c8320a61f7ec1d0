// The eleven ambient asset slots: loaded on demand, with or without their
// textures, kept while something marks them, aged once a frame and released
// three passes after the last mark.
#include <optional>

#include "game/characters/character_frame.h"
#include "game/emitters/ambient_sets.h"
#include "game/emitters/external_routines.h"
#include "game/framework/ambient_flyers.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/heap.h"
#include "game/gfx/asset_loader.h"
#include "game/lights/quad_effects.h"
#include "game/framework/asset_tree.h"

namespace game {

namespace {

using namespace ambient_data;
namespace eas = effect_asset_slot;
namespace fp = flyer_params;

RefusalLog slot_log("ambient asset slot outside 0..10: ignored");

// Slot 8's block may not go before slot 9 is released, and slot 10 is kept alive by slot 7 in the
// frame update.
constexpr uint32_t pair_first = 8, pair_second = 9, swing_slot = 7, follower_slot = 10;
constexpr uint32_t pair_swing_slots = 7;                   // slots 0..6 swing section 1
constexpr uint32_t pose_a_first = 2, pose_a_last = 4;      // and these section 0 too
// Slot 3 therefore swings section 1 with record 3 and section 0 with record 12, while both calls
// share list 3 and count 3.
constexpr uint32_t pose_a_records = 9;                     // with the records nine on
constexpr uint32_t texture_retention = 62;

// The argument is unsigned, so a register holding -1 arrives as 4294967295 and is refused just
// like 11. Test this before forming a slot address, because slot() and dl_word() check nothing
// themselves.
bool slot_ok(uint32_t n) {
    if (n < slot_count) return true;
    slot_log.report();
    return false;
}

vaddr slot(uint32_t n) { return effect_asset_slots + eas::size * n; }
vaddr block_of(uint8_t* rdram, uint32_t n) { return load(rdram, slot(n), eas::block); }
int8_t state(uint8_t* rdram, uint32_t n) { return read_s8(rdram, ambient_asset_slot_state + n); }
void set_state(uint8_t* rdram, uint32_t n, int8_t s) { write_u8(rdram, ambient_asset_slot_state + n, static_cast<uint8_t>(s)); }
vaddr dl_word(uint32_t n) { return ambient_asset_slot_dls + 4 * n; }

// Returns the block address, or 0, which the callers treat as failure.
vaddr download(uint8_t* rdram, recomp_context* ctx, uint32_t n) {
    return U32(fn::asset_download(rdram, ctx, nullptr, 0u, nullptr, 2u, 9u, first_asset + n));
}
// The block opens with eight-byte entries whose first word is a section address, so section 3 is
// read at block + 24.
vaddr section(uint8_t* rdram, vaddr block, uint32_t k) { return read_u32(rdram, block + 8 * k); }

// The block and its first sections into slot record s, with the given model
// word or the download's own.
void store_sections(uint8_t* rdram, vaddr s, vaddr block, std::optional<vaddr> model) {
    store(rdram, s, eas::block, block);
    store(rdram, s, eas::pose_a, section(rdram, block, 0));
    store(rdram, s, eas::pose_b, section(rdram, block, 1));
    store(rdram, s, eas::model, model.value_or(section(rdram, block, 3)));
}

// Fills slot n from its download without textures.
void load_without_textures(uint8_t* rdram, recomp_context* ctx, uint32_t n, std::optional<vaddr> model) {
    const vaddr block = download(rdram, ctx, n);
    // Nothing has been stored yet, so a failed download leaves the slot empty and a later call can
    // try again.
    if (block == 0) return;
    const vaddr s = slot(n);
    store_sections(rdram, s, block, model);
    // Zero tells the release that there is no texture list to give back.
    store(rdram, s, eas::textures, 0);
    set_state(rdram, n, used);
}

// The block word must be cleared so that the next load sees an empty slot. The list word goes too,
// because the list came from the block just freed and ambient_asset_slot_dl_call would still hand
// it out.
void free_block(uint8_t* rdram, recomp_context* ctx, uint32_t n) {
    heap::free(rdram, ctx, block_of(rdram, n));
    store(rdram, slot(n), eas::block, 0);
    write_u32(rdram, dl_word(n), 0);
}

// The vertex pair swing of animation record r over the slot's vertices.
void swing(uint8_t* rdram, recomp_context* ctx, uint32_t record, vaddr vertices, uint32_t n) {
    // Phase and speed are passed by address, so the routine can update them in the record; the
    // radius and both limits are passed by value.
    const vaddr r = ambient_slot_anim_params + fp::size * record;
    fn::vertex_pair_swing(rdram, ctx, into(r + fp::swing_phase.offset), into(vertices),
                          read_f32(rdram, r + fp::swing_radius.offset), into(r + fp::swing_speed.offset),
                          read_f32(rdram, r + fp::swing_upper.offset), read_f32(rdram, r + fp::swing_lower.offset),
                          ptr(read_u32(rdram, ambient_slot_anim_lists + 4 * n)),
                          uint32_t{read_u8(rdram, ambient_slot_anim_counts + n)});
}

} // namespace

// A slot that already holds a block is left alone. Such a call does not renew the slot's state
// either, so loading again does not stop it from ageing.
RECOMP_FUNC void ambient_asset_slot_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    if (!slot_ok(n)) return;
    if (block_of(rdram, n) != 0) return;
    const vaddr block = download(rdram, ctx, n);
    if (block == 0) return;
    const vaddr s = slot(n);
    store_sections(rdram, s, block, std::nullopt);
    const vaddr list = section(rdram, block, 2);
    write_u32(rdram, dl_word(n), list);
    // The loader receives the address of the slot's texture field, the same field the release
    // reads to give the textures back.
    fn::gfx_dl_load_textures(rdram, ctx, into(list), 0u, 1u, texture_retention, into(s + eas::textures.offset));
    set_state(rdram, n, used);
}

// Slot n + 1 borrows slot n's model, so slot n is loaded first if it is empty. Slot 10 is refused
// as n because its neighbour would be 11.
RECOMP_FUNC void ambient_asset_slot_load_next_bare(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    if (!slot_ok(n) || !slot_ok(n + 1)) return;
    if (block_of(rdram, n) == 0) fn::ambient_asset_slot_load(rdram, ctx, n);
    if (block_of(rdram, n + 1) != 0) return;
    load_without_textures(rdram, ctx, n + 1, load(rdram, slot(n), eas::model));
}

RECOMP_FUNC void ambient_asset_slot_load_next_full(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    if (!slot_ok(n) || !slot_ok(n + 1)) return;
    if (block_of(rdram, n) == 0) fn::ambient_asset_slot_load(rdram, ctx, n);
    if (block_of(rdram, n + 1) != 0) return;
    fn::ambient_asset_slot_load(rdram, ctx, n + 1);
    // The load has just stored the slot's own section 3 as its model, so this override has to come
    // after it.
    store(rdram, slot(n + 1), eas::model, load(rdram, slot(n), eas::model));
}

RECOMP_FUNC void ambient_asset_slot_load_bare(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4), m = U32(ctx->r5);
    if (!slot_ok(n) || !slot_ok(m)) return;
    if (block_of(rdram, n) == 0) fn::ambient_asset_slot_load(rdram, ctx, n);
    // Slot n is tested again because its load may have failed. Slot m is filled only when n has a
    // block and m has none, and it keeps its own model.
    if (block_of(rdram, n) == 0 || block_of(rdram, m) != 0) return;
    load_without_textures(rdram, ctx, m, std::nullopt);
}

// Returns in r2 where the caller goes on writing: dl + 8 after the two words are stored, or dl
// unchanged when no slot has the id or its list word is 0.
RECOMP_FUNC void ambient_asset_slot_dl_call(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4);
    const uint32_t id = U32(ctx->r5);
    ctx->r2 = reg_of(dl);
    for (uint32_t k = 0; k < slot_count; k++) {
        if (read_u8(rdram, ambient_asset_slot_ids + k) != id) continue;
        const vaddr list = read_u32(rdram, dl_word(k));
        // The first slot with the id decides; a later slot with the same id is not tried.
        if (list == 0) return;
        write_u32(rdram, dl, 0xDE000000);
        write_u32(rdram, dl + 4, list);
        ctx->r2 = reg_of(dl + 8);
        return;
    }
}

// Reads the states but does not change them, so the caller must have settled them first. Textures
// go back before the pair rule can return early, which can leave slot 8 with a block but no
// textures.
RECOMP_FUNC void ambient_asset_slot_release(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    if (!slot_ok(n)) return;
    const vaddr s = slot(n);
    if (const vaddr textures = load(rdram, s, eas::textures); textures != 0) {
        fn::texture_release_list(rdram, ctx, ptr(textures));
        store(rdram, s, eas::textures, 0);
    }
    // The pair's first asset outlives its textures until the second goes too.
    if (n == pair_first && state(rdram, pair_second) != released) return;
    // This covers slot 8 having been released earlier while slot 9 was still in use: its block was
    // held back then and goes now, ahead of slot 9's own.
    if (n == pair_second && state(rdram, pair_first) == released && block_of(rdram, pair_first) != 0) {
        free_block(rdram, ctx, pair_first);
    }
    if (block_of(rdram, n) != 0) free_block(rdram, ctx, n);
}

RECOMP_FUNC void ambient_slots_frame_update(uint8_t* rdram, recomp_context* ctx) {
    // A slot without an asset or a texture display list is not in use.
    for (uint32_t n = 0; n < slot_count; n++) {
        if (state(rdram, n) >= idle_twice && (block_of(rdram, n) == 0 || read_u32(rdram, dl_word(n)) == 0)) {
            set_state(rdram, n, released);
        }
    }
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    for (uint32_t i = 0; i < set_count; i++) {
        const int32_t timer = read_u8(rdram, ambient_set_timers + i);
        // The timers are unsigned bytes, so the subtraction is done in 32 bits and stopped at 0: a
        // timer of 3 with 4 ticks becomes 0 instead of wrapping to 255.
        if (timer > 0) write_u8(rdram, ambient_set_timers + i, static_cast<uint8_t>(std::max(timer - ticks, 0)));
    }
    for (uint32_t n = 0; n < pair_swing_slots; n++) {
        if (state(rdram, n) == used) swing(rdram, ctx, n, load(rdram, slot(n), eas::pose_b), n);
    }
    for (uint32_t n = pose_a_first; n <= pose_a_last; n++) {
        if (state(rdram, n) == used) swing(rdram, ctx, n + pose_a_records, load(rdram, slot(n), eas::pose_a), n);
    }
    if (state(rdram, swing_slot) == used) fn::flyer_wing_animate(rdram, ctx, swing_slot);
    for (uint32_t n : {pair_first, pair_second}) {
        if (state(rdram, n) == used) fn::effect_vertex_sway(rdram, ctx, n);
    }
    // The resting model lives as long as the swinging one is drawn.
    if (state(rdram, swing_slot) == used) set_state(rdram, follower_slot, used);
    // Releasing comes before ageing, so a slot marked used is freed in the fourth pass: the first
    // three leave it idle_once, idle_twice and released, and the next one finds it released with a
    // block.
    for (uint32_t n = 0; n < slot_count; n++) {
        if (state(rdram, n) == released && block_of(rdram, n) != 0) fn::ambient_asset_slot_release(rdram, ctx, n);
    }
    for (uint32_t n = 0; n < slot_count; n++) {
        const int8_t s = state(rdram, n);
        // A slot stays loaded only if something sets it to used again before it reaches released;
        // a released slot remains released.
        set_state(rdram, n, s > idle_once ? idle_once : s == idle_once ? idle_twice : released);
    }
}

namespace {
// Each row gives a routine, its address and its length in bytes. The rows adjoin: 0x151838B0 plus
// 196 is 0x15183974, the next row's address.
const GameFunction functions[] = {
    GAME_FUNC(ambient_asset_slot_load_next_bare, 0x151838B0, 196),
    GAME_FUNC(ambient_asset_slot_load_next_full, 0x15183974, 124),
    GAME_FUNC(ambient_asset_slot_load_bare, 0x151839F0, 220),
    GAME_FUNC(ambient_asset_slot_load, 0x15183ACC, 216),
    GAME_FUNC(ambient_asset_slot_dl_call, 0x15183BA4, 132),
    GAME_FUNC(ambient_asset_slot_release, 0x15183C28, 256),
    GAME_FUNC(ambient_slots_frame_update, 0x15183D28, 1008),
};
} // namespace

// A const object at namespace scope has internal linkage by default, so extern is what lets other
// sources link to the table.
extern const FunctionTable ambient_slot_functions = functions;

} // namespace game
