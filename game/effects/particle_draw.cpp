// Particles on screen: the matrix of the frame, built once after the
// update into the slot of this frame's parity, the draw under it with the
// group's shared display list, and the particle classes' message and
// variant routines.
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/hud/floor_contact.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/modes/object_lists.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/spray_effects/swing_lamps.h"
#include "effect_kit.h"
#include "particle_kit.h"

namespace game {

namespace {

namespace pt = particle_template;
namespace pf = particle_flags;
namespace pr = particle;
namespace pd = particle_data;

// Each frame a particle gets a matrix and is then drawn with it. particle_prepare_frame clears the
// visible flag and calls a matrix routine from a table with the slot and the particle; the result
// in r2 either destroys the particle, drops the matrix or sets both visible and matrix_valid.
// particle_draw emits nothing unless both flags are set, and it picks its slot from the same
// parity byte, so the prepare step has to run first, under the same parity. Messages update the
// owner fields before the variant's own routine sees them.
constexpr uint32_t display_list_segment = 8;
// Z-buffer, shading and smooth shading on; culling, fog and texture
// generation off; lighting and the option bit follow the flags.
constexpr uint32_t geometry_on = 0x200005, geometry_off = 0xD0600;
constexpr uint32_t lighting = 0x20000, option_bit = 0x400000;

// Two matrices of 64 bytes lie back to back, and the low bit of the parity byte picks one: parity
// 3 gives offset 64, parity 4 gives offset 0. Writing the slot of one parity leaves the other
// parity's matrix untouched.
vaddr matrix_slot(uint8_t* rdram, vaddr particle) {
    return particle + pr::matrices + 64 * (read_u8(rdram, frame_parity) & 1);
}

// The clear is applied before the set, so a bit named in both masks ends up set. The word is read
// again on each call, which keeps changes made by routines called in between.
void set_flags(uint8_t* rdram, vaddr body, uint32_t set, uint32_t clear) {
    store(rdram, body, pt::flags, (load(rdram, body, pt::flags) & ~clear) | set);
}

// The variant entry a particle uses: its variant byte with flag 0x100.
uint32_t variant_of(uint8_t* rdram, vaddr body) {
    // Without the flag the variant byte is ignored and entry 0 is used, so index 0 is an ordinary
    // entry and not a sign for "no variant".
    return (load(rdram, body, pt::flags) & pf::variant) ? load(rdram, body, pt::variant) : 0;
}

// The variant's entry with every argument as it came; its v0 is the result.
void forward_to_variant(uint8_t* rdram, recomp_context* ctx, vaddr table) {
    // There is no test for a zero entry here, unlike in particle_message, so each entry that can
    // be reached, entry 0 included, must hold a routine.
    const uint32_t index = variant_of(rdram, U32(ctx->r4) + pr::body);
    LOOKUP_FUNC(particle_kit::routine_of(rdram, table, index))(rdram, ctx);
}

} // namespace

RECOMP_FUNC void particle_prepare_frame(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4), body = particle + pr::body;
    // Hidden is the starting state, so each early return below leaves the particle undrawn without
    // further work.
    set_flags(rdram, body, 0, pf::visible);
    const uint32_t flags = load(rdram, body, pt::flags);
    if (flags & pf::never_drawn) return;
    const vaddr view_owner = load(rdram, body, pt::view_owner);
    // The owner is asked only when the flag is set and the pointer is not zero; a particle without
    // a view owner is not hidden by this test.
    if ((flags & pf::hidden_with_owner) && view_owner != 0 &&
        fn::object_hidden_in_all_views(rdram, ctx, ptr(view_owner)) != 0) {
        return;
    }
    // A fixed matrix is not rebuilt. Only visible is set and matrix_valid stays as it was, yet the
    // draw still requires it and picks a slot by parity, so both slots must already hold the
    // matrix.
    if (flags & pf::fixed_matrix) {
        set_flags(rdram, body, pf::visible, 0);
        return;
    }
    const vaddr routine = particle_kit::routine_of(rdram, pd::matrix_routines, load(rdram, body, pt::matrix));
    const int32_t result = S32(call_address(rdram, ctx, routine, matrix_slot(rdram, particle), particle));
    if (result == -1) {
        // After the destroy the particle's flags are not touched again.
        fn::object_destroy(rdram, ctx, into(particle));
    } else if (result == 0) {
        // The slot may hold an old matrix, so its valid flag goes too; visible is already clear
        // from the start.
        set_flags(rdram, body, 0, pf::matrix_valid);
    } else {
        set_flags(rdram, body, pf::matrix_valid | pf::visible, 0);
    }
}

// Passes the three scale words that particle_impact_squash writes, so the squash shows through
// this routine; particle_matrix_plain leaves them out.
RECOMP_FUNC void particle_matrix_scaled(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slot = U32(ctx->r4), body = U32(ctx->r5) + pr::body;
    const auto x = [&](uint32_t offset) { return read_f32(rdram, body + offset); };
    fn::mtx_fixed_scaled_rotation(rdram, ctx, into(slot), x(pt::width), x(pt::height), x(pt::angles), x(pt::angles + 4),
                                  x(pt::angles + 8), x(pt::scale), x(pt::scale + 4), x(pt::scale + 8), x(pt::position),
                                  x(pt::position + 4), x(pt::position + 8));
    // Set after the call, which may have changed r2; 1 makes particle_prepare_frame mark the
    // matrix valid and the particle visible.
    ctx->r2 = 1;
}

RECOMP_FUNC void particle_matrix_plain(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slot = U32(ctx->r4), body = U32(ctx->r5) + pr::body;
    const auto x = [&](uint32_t offset) { return read_f32(rdram, body + offset); };
    fn::mtx_fixed_rot_scale2_trans(rdram, ctx, into(slot), x(pt::width), x(pt::height), x(pt::angles),
                                   x(pt::angles + 4), x(pt::angles + 8), x(pt::position), x(pt::position + 4),
                                   x(pt::position + 8));
    ctx->r2 = 1;
}

RECOMP_FUNC void particle_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const vaddr particle = U32(ctx->r5), body = particle + pr::body;
    const uint32_t view = U32(ctx->r6);
    const uint32_t flags = load(rdram, body, pt::flags);
    // An early return hands the caller its display list pointer back unadvanced.
    ctx->r2 = reg_of(dl);
    if (!(flags & pf::visible) || !(flags & pf::matrix_valid) || (flags & pf::never_drawn)) return;
    StackFrame frame(rdram, ctx, 8);
    // The byte lives on the console stack because the colour routine takes its address.
    const vaddr sync = frame.at(0);
    write_u8(rdram, sync, 1);
    const uint8_t alpha = load(rdram, body, pt::alpha);
    {
        DisplayListWriter out(rdram, dl);
        // Addresses in segment 8 used by later commands resolve to the chosen setup. Only alpha
        // 255 takes the opaque one; 254 is already translucent.
        out.put(dl::move_word(dl::mw_segment, 4 * display_list_segment,
                              alpha < 255 ? pd::translucent_setup : pd::opaque_setup));
        dl = out.position();
    }
    // The index is read as signed so that -1 can mean no callback, even with the flag set.
    const int8_t callback = load(rdram, body, pt::draw_callback);
    if ((flags & pf::draw_callback) && callback != -1) {
        const vaddr routine = particle_kit::routine_of(rdram, pd::draw_callbacks, static_cast<uint32_t>(callback));
        // The callback returns the advanced list pointer. It runs before the colour and geometry
        // mode are set, so those have the last word over what it emits.
        dl = U32(call_address(rdram, ctx, routine, dl, particle, view));
    }
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 0u, 0u, 0u, uint32_t{alpha}, into(sync)));
    const bool lit = (flags & pf::lit) != 0, option = (flags & pf::light_option) != 0;
    // Each switchable bit goes into exactly one mask, so nothing depends on the state left by
    // earlier drawing. Lit without the option gives on 0x220005 and off 0x4D0600.
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl),
                                      geometry_on | (lit ? lighting : 0) | (option ? option_bit : 0),
                                      geometry_off | (lit ? 0 : lighting) | (option ? 0 : option_bit)));
    if (lit) {
        dl = U32(fn::object_lights_emit(rdram, ctx, into(dl), into(particle + pr::light_block),
                                        uint32_t{load(rdram, body, pt::light_mode)}, ptr(load(rdram, body, pt::owner)),
                                        uint32_t{load(rdram, body, pt::owner_id)}, view, ptr(body + pt::position),
                                        option ? 1u : 0u, load(rdram, particle + pr::contact, floor_contact::surface)));
    }
    DisplayListWriter out(rdram, dl);
    // Loading without a push replaces the current matrix, so there is nothing to pop afterwards.
    out.put(dl::matrix(dl::mtx_load | dl::mtx_no_push, matrix_slot(rdram, particle)));
    // The list address is reached from the particle through its group to the asset, whose first
    // word is the address.
    out.put(dl::call_display_list(read_u32(rdram, load(rdram, load(rdram, particle, pr::group), particle_group::asset))));
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void particle_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4), body = particle + pr::body, data = U32(ctx->r5);
    // Only the low byte counts, so 0x12D is handled as message 45.
    const uint32_t message = U32(ctx->r6) & 0xFF;
    if (message == 27 && load(rdram, body, pt::sprite) == pd::lamp_sprite) {
        fn::swing_lamp_kick(rdram, ctx, into(particle));
    }
    if (message == 45) {
        effect_kit::follow_exchanged_owner(rdram, body + pt::owner.offset, body + pt::owner_id.offset, data);
    } else if (message == 0) {
        if (effect_kit::owner_matches(rdram, body + pt::owner.offset, body + pt::owner_id.offset, data)) {
            // The particle lives on without an owner here, while particle_owner_message destroys
            // it. If it uses particle_joint_matrix, the zero owner makes that routine return -1
            // and the next prepare step ends it.
            store(rdram, body, pt::owner, 0u);
            store(rdram, body, pt::owner_id, 0);
        }
    }
    // Each message gets here, including those handled above, and a zero table entry means the
    // variant does not listen.
    const vaddr routine = particle_kit::routine_of(rdram, pd::variant_messages, variant_of(rdram, body));
    if (routine != 0) call_address(rdram, ctx, routine, particle, data, message);
}

// contract: 1 word ... -> v0
RECOMP_FUNC void particle_variant_dispatch_a(uint8_t* rdram, recomp_context* ctx) {
    forward_to_variant(rdram, ctx, pd::variant_table_a);
}

// contract: 1 word ... -> v0
RECOMP_FUNC void particle_variant_dispatch_b(uint8_t* rdram, recomp_context* ctx) {
    forward_to_variant(rdram, ctx, pd::variant_table_b);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(particle_variant_dispatch_a, 0x151323AC, 0x4C),
    GAME_FUNC(particle_variant_dispatch_b, 0x151323F8, 0x4C),
    GAME_FUNC(particle_prepare_frame, 0x15132A88, 0xF8),
    GAME_FUNC(particle_draw, 0x15132B80, 0),
    GAME_FUNC(particle_matrix_scaled, 0x15133510, 0x78),
    GAME_FUNC(particle_message, 0x15133588, 0),
    GAME_FUNC(particle_matrix_plain, 0x15133760, 0x60),
};
} // namespace

// The extern is needed because a const object at namespace scope is otherwise private to its
// source file.
extern const FunctionTable particle_draw_functions = functions;

} // namespace game
