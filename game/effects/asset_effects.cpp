// Asset effects: creation with the per-viewport vertex copies, the update
// and draw of the class, the family routines and the plain kinds.
#include "game/behaviours/block4/hanging_lamp.h"
#include "game/effects/asset_effects.h"

#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/gfx/asset_loader.h"
#include "game/modes/object_lists.h"
#include "emitter_kit.h"

namespace game {

namespace {

namespace ae = asset_effect;
namespace ad = asset_effect_data;

// The global holds the index of the last view, so one is added: index 0 means one view, index 1
// means two.
uint32_t view_count(uint8_t* rdram) { return U32(read_s32(rdram, particle_globals::last_view_index) + 1); }
// Picks which of two copies belongs to the current frame. Drawing and the identity matrix routine
// both use it, so within one frame they agree on the matrix slot.
uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity) & 1; }

// The family's routine of a (effect) table, run with the registers as they are.
void run_family_routine(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    // The effect is read from r4 and the registers are left alone, so the routine found receives
    // the same arguments as the caller. The table holds four-byte entries, so family 2 is read at
    // offset 8; there is no range or null test, so each family value in use needs an entry.
    const uint8_t family = load(rdram, U32(ctx->r4), ae::family);
    LOOKUP_FUNC(read_u32(rdram, table + 4u * family))(rdram, ctx);
}

// The asset is a heap block of its own, apart from the effect. It is given a new owner tag here
// instead of being freed directly.
void hand_back_asset(uint8_t* rdram, recomp_context* ctx, vaddr effect) {
    heap::set_tag(rdram, ctx, load(rdram, effect, ae::asset), heap::Owner::three_frames);
}

} // namespace

// Takes the template in r4, the class choice in r5, extra bytes in r6, the heap tag in r7 and the
// group on the stack. Returns the effect, or 0 on failure. The object is laid out as fixed fields,
// then two vertex copies per view, then the extra bytes.
RECOMP_FUNC void asset_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4);
    const uint8_t choice = static_cast<uint8_t>(ctx->r5);
    const uint32_t tail = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    ctx->r2 = 0;
    vaddr asset = 0;
    {
        StackFrame frame(rdram, ctx, 8);
        // The source holds the body without the object header, so object field offsets are reduced
        // by the body offset before they are read from it.
        asset = U32(fn::asset_download(rdram, ctx, into(frame.at(0)), 0u, into(frame.at(4)), 2u,
                                       read_u32(rdram, source + ae::path_first.offset - ae::body),
                                       read_u32(rdram, source + ae::path_second.offset - ae::body)));
    }
    // r2 has not been written since it was set to 0 for the caller; here the download result was
    // taken into a local, and there is nothing to hand back.
    if (asset == 0) return;
    const vaddr list = read_u32(rdram, asset);
    // The vertex block runs up to the display list; an asset whose list
    // lies before its vertices has no block to copy.
    if (list < asset + ae::asset_vertices) {
        heap::set_tag(rdram, ctx, asset, heap::Owner::three_frames);
        ctx->r2 = 0;
        return;
    }
    // With one view and a list 0x100 bytes past the start of the vertices, v is 0x100 and s is
    // 0x200. With two views s is 0x400.
    const uint32_t v = list - asset - ae::asset_vertices;
    const uint64_t s = 2ull * v * view_count(rdram);
    // The sum is kept in 64 bits so that a large tail cannot wrap it to a small block that the
    // copies below would overrun. A size beyond 32 bits takes the same path as a failed
    // allocation.
    const uint64_t size = ae::vertex_copies + s + tail;
    const vaddr effect =
        size > 0xFFFFFFFFull
            ? 0
            : U32(fn::object_create(rdram, ctx, uint32_t{choice != 0 ? ae::class_other : ae::class_plain}, group,
                                    static_cast<uint32_t>(size), static_cast<uint32_t>(heap::Align::mode2), tag,
                                    static_cast<uint32_t>(heap::Owner::level)));
    // No effect exists to own the asset, so it has to be handed back here.
    if (effect == 0) {
        heap::set_tag(rdram, ctx, asset, heap::Owner::three_frames);
        ctx->r2 = 0;
        return;
    }
    // The template goes in first, so the asset, list and size stored afterwards cannot be
    // overwritten by it.
    fn::memcpy(rdram, ctx, into(effect + ae::body), ptr(source), ae::template_size);
    store(rdram, effect, ae::asset, asset);
    for (uint32_t view = 0; view < view_count(rdram); view++) {
        // The two copies of a view lie side by side. For v = 0x100, view 1 has its even copy at
        // 0x200 and its odd copy at 0x300 from the start of the copies.
        const vaddr even = effect + ae::vertex_copies + 2 * v * view, odd = even + v;
        write_u32(rdram, ae::copy_slot(effect, 0, view), even);
        write_u32(rdram, ae::copy_slot(effect, 1, view), odd);
        // Both copies begin as the asset's own vertices, so either parity can be drawn before
        // anything has changed them.
        fn::memcpy(rdram, ctx, into(even), ptr(asset + ae::asset_vertices), v);
        fn::memcpy(rdram, ctx, into(odd), ptr(asset + ae::asset_vertices), v);
    }
    store(rdram, effect, ae::display_list, list);
    // The tail is not counted, so this size also gives the distance from the first copy to the
    // extra bytes.
    store(rdram, effect, ae::copies_size, static_cast<uint32_t>(s));
    // An effect without a draw kind would otherwise load matrices nothing wrote.
    for (uint32_t p = 0; p < 2; p++) fn::mtx_identity_fixed(rdram, ctx, into(ae::matrix_of(effect, p)));
    fn::gfx_dl_load_textures(rdram, ctx, into(list), 0u, 1u, 0x3Eu, nullptr);
    // The result is written last because the calls above share the register context.
    ctx->r2 = reg_of(effect);
}

// Two things can end an effect: its life running out, or its update routine returning 0.
// Destruction comes last, after which the effect is not touched again.
RECOMP_FUNC void asset_effect_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4);
    // The flag is tested first, so the life of an effect without it is not counted down at all.
    bool ending = (load(rdram, effect, ae::flags) & ae::life_counts) != 0 &&
                  effect_kit::count_life_down(rdram, effect + ae::life.offset, emitter_kit::frame_ticks(rdram));
    const vaddr routine = emitter_kit::routine_at(rdram, ad::update_kinds, load(rdram, effect, ae::update_kind));
    // A routine is skipped once the life has run out. An update kind with no routine leaves the
    // effect running.
    if (!ending && routine != 0) ending = call_address(rdram, ctx, routine, effect) == 0;
    if (ending) fn::object_destroy(rdram, ctx, into(effect));
}

// Takes the display list position in r4, the effect in r5 and the view in r6, and returns the
// position for the next command. Returning the position unchanged means that nothing was added.
RECOMP_FUNC void asset_effect_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = U32(ctx->r4), effect = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6);
    ctx->r2 = reg_of(dl);
    // One bit per view, read only when the flag is set: mask 2 hides the effect in view 0 and
    // shows it in view 1.
    if ((load(rdram, effect, ae::flags) & ae::view_masked) != 0 &&
        ((load(rdram, effect, ae::view_mask) >> view) & 1) == 0) {
        return;
    }
    const vaddr routine = emitter_kit::routine_at(rdram, ad::draw_kinds, load(rdram, effect, ae::draw_kind));
    // The kind's routine runs before the commands are written and can veto the draw by returning
    // 0. Its result is left in r2, so the list position must be put back.
    if (routine != 0 && call_address(rdram, ctx, routine, effect, view) == 0) {
        ctx->r2 = reg_of(dl);
        return;
    }
    const uint32_t p = parity(rdram);
    // Three pairs of command word and address: the matrix, this view's vertex copy, and the
    // asset's list. The list comes last because it draws with the other two.
    const uint32_t words[6] = {0xDA380003, ae::matrix_of(effect, p), 0xDB060004,
                               read_u32(rdram, ae::copy_slot(effect, p, view)), 0xDE000000,
                               load(rdram, effect, ae::display_list)};
    for (uint32_t i = 0; i < 6; i++) write_u32(rdram, dl + 4 * i, words[i]);
    // Six words of four bytes were written, hence 24.
    ctx->r2 = reg_of(dl + 24);
}

// Only two families react to messages; for the others the message is dropped.
RECOMP_FUNC void asset_effect_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6);
    switch (load(rdram, effect, ae::family)) {
    case ad::family_toggle: fn::lamp_message(rdram, ctx, into(effect), ptr(data), code); break;
    case ad::family_owner: fn::char_asset_effect_message(rdram, ctx, into(effect), ptr(data), code); break;
    default: break;
    }
}

RECOMP_FUNC void asset_effect_family_destroy(uint8_t* rdram, recomp_context* ctx) {
    run_family_routine(rdram, ctx, ad::family_destroy);
}

RECOMP_FUNC void asset_effect_family_free(uint8_t* rdram, recomp_context* ctx) {
    run_family_routine(rdram, ctx, ad::family_free);
}

// The asset pointer is stored in the effect, so it must be read and handed back before the object
// is retired.
RECOMP_FUNC void asset_effect_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4);
    hand_back_asset(rdram, ctx, effect);
    fn::object_retire(rdram, ctx, into(effect));
}

// Keeps the same order as the retiring version, but unlinks and frees the object at once.
RECOMP_FUNC void asset_effect_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4);
    hand_back_asset(rdram, ctx, effect);
    fn::object_unlink_free(rdram, ctx, into(effect));
}

// Fills only the matrix slot of the current parity, the one asset_effect_draw loads. The result 1
// tells that routine to go on drawing.
RECOMP_FUNC void asset_effect_identity_matrix(uint8_t* rdram, recomp_context* ctx) {
    fn::mtx_identity_fixed(rdram, ctx, into(ae::matrix_of(U32(ctx->r4), parity(rdram))));
    ctx->r2 = 1;
}

// Returning 0 is not the same as having no routine: as an update kind it ends the effect, and as a
// draw kind it suppresses the commands.
RECOMP_FUNC void asset_kind_none(uint8_t*, recomp_context* ctx) {
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(asset_effect_create, 0x1513B5E0, 0),
    GAME_FUNC(asset_effect_update, 0x1513B798, 0),
    GAME_FUNC(asset_effect_draw, 0x1513B83C, 0),
    GAME_FUNC(asset_effect_identity_matrix, 0x1513B968, 0),
    GAME_FUNC(asset_effect_destroy_retire, 0x1513B9A8, 0),
    GAME_FUNC(asset_effect_destroy_free, 0x1513B9DC, 0),
    GAME_FUNC(asset_effect_family_destroy, 0x1513BA10, 0),
    GAME_FUNC(asset_effect_family_free, 0x1513BA44, 0),
    GAME_FUNC(asset_effect_message, 0x1513BA78, 0),
    GAME_FUNC(asset_kind_none, 0x1513BAD4, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default, so extern is what makes the
// table visible to other translation units.
extern const FunctionTable asset_effect_functions = functions;

} // namespace game
