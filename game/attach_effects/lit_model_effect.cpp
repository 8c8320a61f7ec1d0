/*
 * Creates, updates, draws and ends effect objects that each show one animated model instance.
 * Creation copies a template into the block and points the new instance at two root matrices held
 * there, one per frame parity. An update runs the life down, asks two callbacks chosen by index
 * whether to go on, then poses the model and fades it; a refusal destroys the object. Drawing
 * passes the growing display list from the predraw callback through draw state and lights to the
 * model's lists and the postdraw callback. The two ending routines give back lights, asset use and
 * instance before the object itself.
 */
#include "../effects/effect_kit.h"
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/lit_effects.h"
#include "game/chardraw/model_assets.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "game/scripting/object_commands.h"
#include "game/attach_effects/lit_kit.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/emitters/effect_assets.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_messages.h"
#include "game/gfx/matrix.h"

namespace game {

namespace {

namespace lm = lit_model_effect;
namespace lmd = lit_model_data;
namespace mi = model_instance;

vaddr root_matrix(vaddr e, uint32_t parity) { return e + lm::root_matrices + 64 * parity; }

// The class_91 bit is tested first, so a template with both bits set becomes class_91. With
// neither bit it becomes the plain class.
uint32_t class_of_template(uint8_t flags) {
    if (flags & lm::class_91) return lmd::class_91;
    return (flags & lm::class_76) ? lmd::class_76 : lmd::class_plain;
}

// The segment-8 list: translucent while either alpha is below 255.
vaddr segment8_list(uint8_t* rdram, vaddr e) {
    const bool second = load(rdram, e, lm::flags) & lm::second_lists;
    if (load(rdram, e, lm::first_alpha) < 255 || load(rdram, e, lm::second_alpha) < 255) {
        return second ? lmd::translucent_list_b : lmd::translucent_list;
    }
    return second ? lmd::opaque_list_b : lmd::opaque_list;
}

// An index with no callback counts as a wish to go on, so an effect without callbacks lives until
// its life runs out or something else ends it.
bool keeps(uint8_t* rdram, recomp_context* ctx, vaddr table, int8_t index, vaddr e) {
    const vaddr callback = lit_kit::callback_at(rdram, table, index);
    return callback == 0 || call_address(rdram, ctx, callback, e) != 0;
}

// Shared by destroy and free, which differ only in the last call passed as end. That call has to
// stay last, because the steps before it still read the light words, the asset and the instance
// out of the object's block.
void end_effect(uint8_t* rdram, recomp_context* ctx, const auto& end) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::lit_matrix_effect_release_lights(rdram, ctx, ptr(e));
    fn::effect_asset_release(rdram, ctx, load(rdram, e, lm::asset));
    fn::model_instance_free(rdram, ctx, ptr(load(rdram, e, lm::instance)));
    end(rdram, ctx, into(e));
}

} // namespace

RECOMP_FUNC void lit_matrix_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4);
    const uint32_t anim = U32(ctx->r5), value = U32(ctx->r6), lights = U32(ctx->r7);
    const uint32_t extra = arg_word(rdram, ctx, 4), tail = arg_word(rdram, ctx, 5);
    const uint32_t tag = arg_word(rdram, ctx, 6) & 0xFF, group = arg_word(rdram, ctx, 7);
    StackFrame frame(rdram, ctx, 40);
    const uint32_t cls = class_of_template(read_u8(rdram, t));
    // The tail bytes the caller asks for lie directly behind the effect's own fields in the same
    // block. The class comes from the template's first byte, since the object's own copy does not
    // exist yet.
    const vaddr e = U32(fn::object_create(rdram, ctx, cls, group, lm::size + tail, 1u, tag, 1u));
    ctx->r2 = 0;
    if (e == 0) return;
    // The block is handed out as its last user left it; the light words in
    // particular must read 0 until arrays are given.
    for (uint32_t i = listed_object::payload; i < lm::size + tail; i++) write_u8(rdram, e + i, 0);
    fn::memcpy(rdram, ctx, into(e + 0x10), ptr(t), lm::template_size);
    if (fn::model_instance_create(rdram, ctx, load(rdram, e, lm::asset), load(rdram, e, lm::asset_word),
                                  into(e + lm::lists), into(e + lm::list_count.offset), into(e + lm::model_base.offset),
                                  into(e + lm::model_word.offset), into(e + lm::instance.offset)) != 0) {
        // No instance to hold the root matrices: the effect goes at once,
        // past the class's destroy, which would give back an instance and
        // an asset use it never got.
        store(rdram, e, lm::instance, 0);
        fn::object_retire(rdram, ctx, into(e));
        ctx->r2 = 0;
        return;
    }
    const vaddr instance = load(rdram, e, lm::instance);
    for (uint32_t p = 0; p < 2; p++) {
        fn::mtx_identity(rdram, ctx, into(root_matrix(e, p)));
        // The instance keeps addresses into the effect's block, one for each parity, so the block
        // must stay in place for as long as the instance is used. Both start as identity, so a
        // frame drawn before a callback has written its matrix still finds a valid one.
        store(rdram, instance, mi::root_matrix[p], root_matrix(e, p));
    }
    fn::model_instance_set_animation(rdram, ctx, into(instance), 1u, anim, bits_float(value), 0.0f, 0u);
    store(rdram, e, lm::lights, lights);
    store(rdram, e, lm::extra, extra);
    // The light arrays are made only after the instance exists, so the failure exit above has none
    // to release.
    effect_kit::alloc_light_arrays(rdram, ctx, e + lm::light_arrays, e + lm::light_state, lights);
    ctx->r2 = reg_of(e);
}

// Makes an effect with a motion block in the first part of its tail. The arguments are those of
// the plain create with the motion block's address put in second, so a[2] to a[5] are the
// animation, its start value, the lights and the extra word.
RECOMP_FUNC void lit_matrix_motion_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[9];
    for (unsigned i = 0; i < 9; i++) a[i] = arg_word(rdram, ctx, i);
    StackFrame frame(rdram, ctx, 40);
    const vaddr e = U32(fn::lit_matrix_effect_create(rdram, ctx, ptr(a[0]), a[2], bits_float(a[3]), a[4], a[5],
                                                      a[6] + effect_motion_block::size, a[7], a[8]));
    // The requested tail was enlarged by the motion block's size to make room for this copy. When
    // creation failed there is no block to write to and the 0 is passed on.
    if (e != 0) fn::memcpy(rdram, ctx, into(e + lm::motion), ptr(a[1]), effect_motion_block::size);
    ctx->r2 = reg_of(e);
}

RECOMP_FUNC void lit_matrix_effect_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // Read once before the callbacks run, so a callback that changes the flags affects the fade
    // only from the next update.
    const uint8_t flags = load(rdram, e, lm::flags);
    bool ending = false;
    if (flags & lm::counts_down) {
        // When the life runs out here, neither callback is called and the pose is left as it was.
        ending = effect_kit::count_life_down(rdram, e + lm::life, read_s32(rdram, attach_at::frame_ticks));
    }
    if (!ending) {
        // B runs even when A has just ended the effect.
        const bool a = keeps(rdram, ctx, lmd::lit_matrix_callbacks_a, load(rdram, e, lm::update_a), e);
        const bool b = keeps(rdram, ctx, lmd::lit_matrix_callbacks_b, load(rdram, e, lm::update_b), e);
        ending = !a || !b;
    }
    if (!ending) {
        fn::model_instance_update_pose(rdram, ctx, into(load(rdram, e, lm::instance)));
        // Life is read again because the countdown and the callbacks may have changed it since the
        // update began.
        const int16_t life = load(rdram, e, lm::life);
        if ((flags & lm::fades) && life < load(rdram, e, lm::fade_start)) {
            // The alpha follows the remaining life and can only go down. With a fade_start of 20
            // and a fade_rate of 12, a life of 10 gives 120: an alpha of 200 drops to 120, while
            // one of 90 stays.
            const int32_t a = low32(int64_t{life} * load(rdram, e, lm::fade_rate));
            if (a < load(rdram, e, lm::first_alpha)) store(rdram, e, lm::first_alpha, a);
        }
    }
    // Destroying comes last, after every read of the effect's fields.
    if (ending) fn::object_destroy(rdram, ctx, into(e));
}

RECOMP_FUNC void lit_matrix_effect_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    const vaddr e = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    const uint32_t v = static_cast<uint32_t>(int32_t{view});
    StackFrame frame(rdram, ctx, 48);
    const vaddr changed = frame.at(40), draw = frame.at(41);
    write_u8(rdram, changed, 1);
    ctx->r2 = reg_of(list);
    const vaddr predraw = lit_kit::callback_at(rdram, lmd::lit_matrix_predraw, load(rdram, e, lm::predraw));
    if (predraw != 0) {
        // Cleared first, so a predraw callback must write a nonzero byte for drawing to go on. The
        // list it returned becomes the result even when it declines, which keeps commands it has
        // already added.
        write_u8(rdram, draw, 0);
        list = U32(call_address(rdram, ctx, predraw, list, e, v, changed, draw));
        ctx->r2 = reg_of(list);
        if (read_u8(rdram, draw) == 0) return;
    }
    const uint8_t flags = load(rdram, e, lm::flags);
    // A masked effect is drawn only in views whose bit is set in the halfword at offset 2 of the
    // mask record. With 0x0005 there, views 0 and 2 draw and view 1 returns. A null mask, or a
    // view outside 0 to 15, draws; a negative view counts as outside because v is unsigned.
    const vaddr mask = load(rdram, e, lm::view_mask);
    // A mask record outside console RAM (bad data) masks nothing.
    if ((flags & lm::masked) && mask != 0 && in_ram(mask, 4) && v < 16 && !((read_u16(rdram, mask + 2) >> v) & 1)) {
        return;
    }
    const lit_kit::DrawState state{load(rdram, e, lm::geometry_set),
                                   load(rdram, e, lm::geometry_clear),
                                   e + lm::first_colour,
                                   e + lm::second_colour,
                                   load(rdram, e, lm::prim_mode),
                                   load(rdram, e, lm::env_mode),
                                   load(rdram, e, lm::combine),
                                   load(rdram, e, lm::high_a) | load(rdram, e, lm::high_b) | load(rdram, e, lm::high_c),
                                   load(rdram, e, lm::render_mode)};
    list = lit_kit::emit_draw_state(rdram, ctx, list, state, changed);
    if (flags & lm::lit) {
        list = U32(fn::object_lights_emit(rdram, ctx, into(list), into(e + lm::light_block),
                                          uint32_t{load(rdram, e, lm::light_mode)}, ptr(load(rdram, e, lm::owner)),
                                          uint32_t{load(rdram, e, lm::owner_id)}, v, ptr(e + lm::position),
                                          (flags & lm::light_flag) ? 1u : 0u, 0u));
    }
    const vaddr instance = load(rdram, e, lm::instance);
    DisplayListWriter w(rdram, list);
    w.put(dl::pipe_sync());
    w.put(0xF8000000, 0x000000FF);
    // The joint matrices follow the same parity as the root matrices, so the model is drawn with
    // the set belonging to this frame.
    w.put(0xDB06000C, load(rdram, instance, mi::joint_matrices[read_u8(rdram, frame_parity) & 1u]));
    w.put(0xDB060004, load(rdram, e, lm::model_base));
    w.put(0xDB060020, segment8_list(rdram, e));
    const vaddr table = load(rdram, e, lm::lists);
    // One command per entry in the list table, in table order. They must follow the segment words
    // above, which the model's lists depend on.
    for (uint32_t i = 0; i < load(rdram, e, lm::list_count); i++) w.put(0xDE000000, read_u32(rdram, table + 4 * i));
    list = w.position();
    ctx->r2 = reg_of(list);
    if (const vaddr post = lit_kit::callback_at(rdram, lmd::lit_matrix_postdraw, load(rdram, e, lm::postdraw))) {
        // The callback adds its own commands and returns the new end of the list, which replaces
        // the one set just above. Without a callback the earlier value stands.
        ctx->r2 = call_address(rdram, ctx, post, list, e, v);
    }
}

RECOMP_FUNC void lit_matrix_effect_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    StackFrame frame(rdram, ctx, 24);
    // The helper gets the addresses of the owner and its id, not their values, so it can change
    // both fields in the effect.
    fn::object_message_owner_helper(rdram, ctx, ptr(data), code, into(e + lm::owner.offset),
                                    into(e + lm::owner_id.offset), into(e));
}

RECOMP_FUNC void lit_matrix_effect_release_lights(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    effect_kit::release_light_arrays(rdram, ctx, e + lm::light_arrays, e + lm::light_state);
}

// Ends the effect through object_retire. The update reaches its ending by way of object_destroy
// instead of calling this directly.
RECOMP_FUNC void lit_matrix_effect_destroy(uint8_t* rdram, recomp_context* ctx) {
    end_effect(rdram, ctx, fn::object_retire);
}

// Gives back the same things as the destroy routine in the same order, but finishes with
// object_unlink_free in place of object_retire.
RECOMP_FUNC void lit_matrix_effect_free(uint8_t* rdram, recomp_context* ctx) {
    end_effect(rdram, ctx, fn::object_unlink_free);
}

RECOMP_FUNC void broadcast_event_table3(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t data = U32(ctx->r4), code = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 24);
    // The 3 is the number of entries taken from the class table and has to match its length.
    fn::object_broadcast_classes(rdram, ctx, ptr(object_commands::event_table3_classes), 3u, ptr(data), code);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(lit_matrix_effect_create, 0x15157010, 436),
    GAME_FUNC(lit_matrix_effect_release_lights, 0x151571C4, 132),
    GAME_FUNC(lit_matrix_effect_destroy, 0x15157248, 68),
    GAME_FUNC(lit_matrix_effect_free, 0x1515728C, 68),
    GAME_FUNC(lit_matrix_effect_update, 0x151572D0, 336),
    GAME_FUNC(lit_matrix_effect_draw, 0x15157420, 1088),
    GAME_FUNC(lit_matrix_motion_create, 0x15157898, 128),
    GAME_FUNC(lit_matrix_effect_message, 0x15157D88, 64),
    GAME_FUNC(broadcast_event_table3, 0x15158078, 56),
};
} // namespace

extern const FunctionTable lit_model_effect_functions = functions;

} // namespace game
