/*
 * Runs a lit, display-list-drawn effect object from creation to removal. Creation clears the
 * block, copies a template into it and sets up its light arrays. Update counts the life down and
 * runs an optional callback, while draw lets an optional pre-draw callback fill the matrix before
 * it emits state, lights and the model's list. Both callbacks are picked by an index stored in the
 * effect and answer through r2: zero ends the effect in update and skips drawing in draw. Both
 * ways of removal release the lights first.
 */
#include "../effects/effect_kit.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/lit_effects.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "game/attach_effects/lit_kit.h"
#include "game/behaviours/common/lit_objects.h"

namespace game {

namespace {

namespace le = lit_dl_effect;
namespace ld = lit_dl_data;
namespace mb = effect_motion_block;

constexpr uint8_t message_owner_removed = 0, message_owner_swap = 45;
// The motion callback asks for all four parts of motion_step; an effect that needs fewer relies on
// zero speeds, or on a drag of 1.
constexpr uint8_t all_parts = mb::moves | mb::spins | mb::falls | mb::drags;

// The effect holds two 64-byte matrices and the low parity bit picks one: parity 0 gives the
// first, parity 1 the one 64 bytes on. As the parity alternates, a new frame leaves alone the
// matrix that the previous frame's list points to.
vaddr this_frame_matrix(uint8_t* rdram, vaddr e) {
    return e + le::matrices + 64 * (read_u8(rdram, frame_parity) & 1u);
}

// Shared ending; the caller chooses the final routine. The lights go first because their arrays
// are found through the effect block, which must not be used after the final call.
void end_effect(uint8_t* rdram, recomp_context* ctx, const auto& end) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::lit_dl_effect_release_lights(rdram, ctx, ptr(e));
    end(rdram, ctx, into(e));
}

} // namespace

RECOMP_FUNC void lit_dl_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4);
    const uint32_t lights = U32(ctx->r5), extra = U32(ctx->r6);
    const auto select = static_cast<uint8_t>(ctx->r7);
    // Stack arguments are read before the StackFrame opens, while the stack is still as the caller
    // left it.
    const uint32_t tail = arg_word(rdram, ctx, 4), tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 32);
    const uint32_t cls = select != 0 ? le::class_85 : le::class_plain;
    const vaddr e = U32(fn::object_create(rdram, ctx, cls, group, le::size + tail, 1u, tag, 1u));
    ctx->r2 = 0;
    if (e == 0) return;
    // Nothing fills the matrices before the first pre-draw callback (and an
    // effect without one draws with them as they are), and the caller's tail
    // may be read before it is written: the block starts cleared.
    for (uint32_t i = listed_object::payload; i < le::size + tail; i++) write_u8(rdram, e + i, 0);
    // Has to follow the clearing loop, which would wipe the template bytes it covers.
    fn::memcpy(rdram, ctx, into(e + 0x10), ptr(t), le::template_size);
    store(rdram, e, le::lights, lights);
    store(rdram, e, le::extra, extra);
    // Undone by lit_dl_effect_release_lights, which works on the same two addresses.
    effect_kit::alloc_light_arrays(rdram, ctx, e + le::light_arrays, e + le::light_state, lights);
    // Set last, since the calls above use r2 for their own results.
    ctx->r2 = reg_of(e);
}

// Forwards to the full creator with no lights and no extra. The arguments sit differently here:
// select is second and the group is the only one on the stack.
RECOMP_FUNC void lit_dl_effect_create_simple(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t t = U32(ctx->r4), select = U32(ctx->r5) & 0xFF, tail = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 32);
    ctx->r2 = reg_of(fn::lit_dl_effect_create(rdram, ctx, ptr(t), 0u, 0u, select, tail, tag, group));
}

RECOMP_FUNC void lit_dl_effect_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    bool ending = false;
    if (load(rdram, e, le::flags) & le::counts_down) {
        // Life drops by the frame's ticks, not by one per call. When it runs out, the callback is
        // skipped for that frame.
        ending = effect_kit::count_life_down(rdram, e + le::life, read_s32(rdram, attach_at::frame_ticks));
    }
    if (!ending) {
        const vaddr callback = lit_kit::callback_at(rdram, ld::lit_dl_callbacks, load(rdram, e, le::update));
        // Index -1 yields address 0, meaning no callback, and the effect lives on. A callback must
        // return nonzero to keep its effect alive.
        ending = callback != 0 && call_address(rdram, ctx, callback, e) == 0;
    }
    if (ending) fn::object_destroy(rdram, ctx, into(e));
}

RECOMP_FUNC void lit_dl_effect_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    const vaddr e = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    StackFrame frame(rdram, ctx, 48);
    const vaddr changed = frame.at(40);
    // One flag byte shared by the state calls of this draw; it starts at 1 each time.
    write_u8(rdram, changed, 1);
    const vaddr matrix = this_frame_matrix(rdram, e);
    ctx->r2 = reg_of(list);
    const vaddr predraw = lit_kit::callback_at(rdram, ld::lit_dl_predraw, load(rdram, e, le::predraw));
    if (predraw != 0 && call_address(rdram, ctx, predraw, matrix, e) == 0) {
        // The callback has left its own result in r2, so the unchanged list address is put back
        // and the caller goes on from there with nothing added.
        ctx->r2 = reg_of(list);
        return;
    }
    const lit_kit::DrawState state{load(rdram, e, le::geometry_set),
                                   load(rdram, e, le::geometry_clear),
                                   e + le::first_colour,
                                   e + le::second_colour,
                                   load(rdram, e, le::prim_mode),
                                   load(rdram, e, le::env_mode),
                                   load(rdram, e, le::combine),
                                   load(rdram, e, le::high_a) | load(rdram, e, le::high_b) | load(rdram, e, le::high_c),
                                   load(rdram, e, le::render_mode)};
    list = lit_kit::emit_draw_state(rdram, ctx, list, state, changed);
    const uint8_t flags = load(rdram, e, le::flags);
    // Lights are emitted ahead of the model's list so that they are in place when it is drawn.
    if (flags & le::lit) {
        list = U32(fn::object_lights_emit(rdram, ctx, into(list), into(e + le::light_block),
                                          uint32_t{load(rdram, e, le::light_mode)}, ptr(load(rdram, e, le::owner)),
                                          uint32_t{load(rdram, e, le::owner_id)}, static_cast<uint32_t>(int32_t{view}),
                                          ptr(e + le::position), (flags & le::light_flag) ? 1u : 0u, 0u));
    }
    DisplayListWriter w(rdram, list);
    // The matrix comes before the list that is drawn with it.
    w.put(0xDA380003, matrix);
    // The list index is unsigned and has no value for none: index 3 reads the address 12 bytes
    // into the table.
    w.put(0xDE000000, read_u32(rdram, ld::lit_dl_lists + 4 * uint32_t{load(rdram, e, le::list)}));
    ctx->r2 = reg_of(w.position());
}

RECOMP_FUNC void lit_dl_effect_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), data = U32(ctx->r5);
    const auto code = static_cast<uint8_t>(ctx->r6);
    const vaddr owner_at = e + le::owner, id_at = e + le::owner_id;
    if (code == message_owner_swap) {
        effect_kit::follow_exchanged_owner(rdram, owner_at, id_at, data);
    } else if (code == message_owner_removed && effect_kit::owner_matches(rdram, owner_at, id_at, data)) {
        // Only the owner goes: the effect lives on with its own lights.
        write_u32(rdram, owner_at, 0);
        // Owner and id are matched and passed on as a pair, so they are cleared together.
        write_u8(rdram, id_at, 0);
    }
}

RECOMP_FUNC void lit_dl_effect_release_lights(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    effect_kit::release_light_arrays(rdram, ctx, e + le::light_arrays, e + le::light_state);
}

RECOMP_FUNC void lit_dl_effect_destroy(uint8_t* rdram, recomp_context* ctx) {
    end_effect(rdram, ctx, fn::object_retire);
}

RECOMP_FUNC void lit_dl_effect_free(uint8_t* rdram, recomp_context* ctx) {
    end_effect(rdram, ctx, fn::object_unlink_free);
}

// Moves and turns the effect in place, and returns 1 so that update never ends it on this account.
RECOMP_FUNC void lit_dl_cb_motion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    lit_kit::motion_step(rdram, e + le::motion, e + le::position, all_parts);
    ctx->r2 = 1;
}

// Once life is below fade_start, alpha is capped at life times fade_rate. With start 20, rate 12
// and life 10 the cap is 120: an alpha of 255 drops to 120, one of 100 stays. It can only go down,
// and it depends on update lowering life, which needs the counts_down flag.
RECOMP_FUNC void lit_dl_cb_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const int16_t life = load(rdram, e, le::life);
    if (life < load(rdram, e, le::fade_start)) {
        const int32_t a = low32(int64_t{life} * load(rdram, e, le::fade_rate));
        if (a < load(rdram, e, le::alpha)) store(rdram, e, le::alpha, a);
    }
    ctx->r2 = 1;
}

// Builds the matrix from the effect's own angles, position and a single scale for all three axes.
// Returning 1 lets the draw go ahead.
RECOMP_FUNC void lit_dl_predraw_pose(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), e = U32(ctx->r5);
    const vaddr block = e + le::motion;
    const float s = load(rdram, block, mb::scale);
    const float scales[3] = {s, s, s};
    lit_kit::to_fixed(rdram, ctx, lit_kit::posed(rdram, ctx, block + mb::angles, read_vec3(rdram, e + le::position), scales),
             out);
    ctx->r2 = 1;
}

// Ignores the effect's angles: every effect using this takes the orientation stored in the shared
// data.
RECOMP_FUNC void lit_dl_predraw_fixed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), e = U32(ctx->r5);
    FloatMatrix m = read_float_matrix(rdram, ld::orientation);
    const float s = load(rdram, e, le::fixed_size) * read_f32(rdram, ld::size_factor);
    // Only the 3 by 3 part is scaled. The position goes into row 3 afterwards and so isn't
    // multiplied by the size.
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) m.at(r, c) *= s;
    }
    const Vec3 p = read_vec3(rdram, e + le::position);
    m.at(3, 0) = p.x;
    m.at(3, 1) = p.y;
    m.at(3, 2) = p.z;
    lit_kit::to_fixed(rdram, ctx, m, out);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(lit_dl_effect_create, 0x151580B0, 296),
    GAME_FUNC(lit_dl_effect_create_simple, 0x151581D8, 76),
    GAME_FUNC(lit_dl_effect_update, 0x15158224, 164),
    GAME_FUNC(lit_dl_effect_draw, 0x151582C8, 708),
    GAME_FUNC(lit_dl_predraw_pose, 0x1515858C, 248),
    GAME_FUNC(lit_dl_cb_motion, 0x15158684, 668),
    GAME_FUNC(lit_dl_predraw_fixed, 0x15158920, 256),
    GAME_FUNC(lit_dl_effect_release_lights, 0x15158A20, 132),
    GAME_FUNC(lit_dl_effect_destroy, 0x15158AA4, 44),
    GAME_FUNC(lit_dl_effect_free, 0x15158AD0, 44),
    GAME_FUNC(lit_dl_cb_fade, 0x15158AFC, 64),
    GAME_FUNC(lit_dl_effect_message, 0x15158B3C, 148),
};
} // namespace

extern const FunctionTable lit_dl_effect_functions = functions;

} // namespace game
