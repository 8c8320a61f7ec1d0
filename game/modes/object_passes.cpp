/*
 * Runs the update, view and draw work of the listed objects through the handlers in each class's
 * descriptor. The update and view passes cover both groups, while the draw pass handles one group
 * and one layer per call. The view pass stores the sine and cosine of the view yaws before it
 * calls a handler, so handlers see the new values. The draw pass threads one display-list position
 * through the class and object handlers, and cuts it back when the frame list passes its limit.
 * The frame hooks are called without an object.
 */
#include "game/modes/object_passes.h"

#include <algorithm>

#include "game/behaviours/common/render_state_cache.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/kernel/fatal.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"
#include "game/kit.h"
#include "game/hud/trig.h"

namespace game {

using namespace object_data;
using namespace pass_data;
namespace desc = object_class_descriptor;

namespace {

// The draw pass stops before last, so {66, 79} draws classes 66 to 78.
struct LayerRange {
    int32_t first, last;
};
constexpr LayerRange layer_ranges[layer_count] = {{1, 65}, {66, 79}, {80, 88}, {89, 92}, {93, 96}, {97, 99}, {100, 101}};
// A layer number outside the table takes entry 4, which draws classes 93 to 95.
constexpr int32_t fallback_layer = 4;

// Each class's first object sets its whole state: the render-state cache
// and the sprite texture-cache flag start over.
void reset_render_cache(uint8_t* rdram) {
    render_state_cache_reset(rdram);
    write_u8(rdram, sprite_tint_locked, 0);
}

// Classes 0..100 of group 0, then of group 1, through one descriptor slot.
void update_pass(uint8_t* rdram, recomp_context* ctx, RecordField<uint32_t> slot) {
    StackFrame frame(rdram, ctx, 32);
    for (uint32_t group = 0; group < group_count; group++) {
        // The whole of group 0 is finished before group 1 starts, so a group 1 handler sees the
        // results of this pass for group 0.
        for (uint32_t cls = 0; cls <= last_updated_class; cls++) {
            const vaddr handler = load(rdram, object_class_descriptor_of(cls), slot);
            if (handler == 0) continue;
            object_walk(rdram, ctx, group, cls, [&](vaddr object) { call_address(rdram, ctx, handler, object); });
        }
    }
}

float sine(uint8_t* rdram, recomp_context* ctx, float x) { return fn::sinf(rdram, ctx, x); }
float cosine(uint8_t* rdram, recomp_context* ctx, float x) { return fn::cosf(rdram, ctx, x); }

} // namespace

RECOMP_FUNC void objects_update_all(uint8_t* rdram, recomp_context* ctx) {
    update_pass(rdram, ctx, desc::update);
}

RECOMP_FUNC void objects_update_late(uint8_t* rdram, recomp_context* ctx) {
    update_pass(rdram, ctx, desc::late_update);
}

RECOMP_FUNC void objects_view_pass(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 40);
    // Four views at most: the caches hold four values each.
    const int32_t last_view = std::min(read_s32(rdram, last_view_index), 3);
    // last_view_index is an index, not a count: a value of 1 fills entries 0 and 1, and the
    // remaining entries keep their earlier values.
    for (int32_t i = 0; i <= last_view; i++) {
        const float yaw = load(rdram, camera_of_view(rdram, static_cast<uint32_t>(i)), camera_record::view_yaw_radians);
        write_f32(rdram, view_yaw_sin + 4 * static_cast<uint32_t>(i), sine(rdram, ctx, yaw));
        write_f32(rdram, view_yaw_cos + 4 * static_cast<uint32_t>(i), cosine(rdram, ctx, yaw));
    }
    // View 0 also has a pair of its own, written even when the loop above ran for no view.
    const float yaw = load(rdram, camera_of_view(rdram, 0), camera_record::view_yaw_radians);
    write_f32(rdram, main_view_yaw_sin, sine(rdram, ctx, yaw));
    write_f32(rdram, main_view_yaw_cos, cosine(rdram, ctx, yaw));
    // Classes are the outer loop here, so both groups of a class run before the next class, the
    // reverse of the update passes.
    for (uint32_t cls = 0; cls < class_count; cls++) {
        const vaddr handler = load(rdram, object_class_descriptor_of(cls), desc::view_pass);
        for (uint32_t group = 0; group < group_count; group++) {
            if (handler == 0 || read_u32(rdram, object_list_head(group, cls)) == 0) continue;
            object_walk(rdram, ctx, group, cls, [&](vaddr object) { call_address(rdram, ctx, handler, object); });
        }
    }
}

// Takes the list position, layer, view and group, and returns the new list position in r2. The
// caller must go on from that value, since it can lie before commands already written.
RECOMP_FUNC void objects_draw_pass(uint8_t* rdram, recomp_context* ctx) {
    const RecordField<int32_t> first_slot{0x18}, last_slot{0x1C};
    vaddr dl = U32(ctx->r4);
    const int32_t layer = S32(ctx->r5);
    const uint32_t view = U32(static_cast<int16_t>(ctx->r6));
    const uint32_t group = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 0x40);

    FrameListWriter out(rdram, dl);
    out.put(dl::matrix(dl::mtx_load | dl::mtx_no_push, object_model_matrix));
    dl = out.position();
    fn::objects_draw_layer_range(rdram, ctx, static_cast<uint32_t>(layer), into(frame.at(first_slot)),
                                 into(frame.at(last_slot)));
    const int32_t first = frame.get(rdram, first_slot);
    const int32_t last = frame.get(rdram, last_slot);

    // Both restart points start just after the matrix load. A class of mode 0 or 1 moves its own
    // one to the position where that class begins; other modes move neither and are not cut back.
    vaddr whole_class_restart = dl;  // R0
    vaddr per_object_restart = dl;   // R1
    for (int32_t c = first; c < last; c++) {
        const uint32_t cls = static_cast<uint32_t>(c);
        if (!object_list_valid(group, cls, "draw")) break;
        const vaddr d = object_class_descriptor_of(cls);
        const vaddr draw = load(rdram, d, desc::draw);
        if (draw == 0 || read_u32(rdram, object_list_head(group, cls)) == 0) continue;
        // The class number is kept in run_phase while its handlers run and goes back to 0 once the
        // class is finished.
        write_u32(rdram, run_phase, drawing_phase | cls);
        const int8_t mode = load(rdram, d, desc::overflow_mode);
        if (mode == 0) whole_class_restart = dl;
        if (mode == 1) per_object_restart = dl;
        reset_render_cache(rdram);
        auto call_list = [&](vaddr list) {
            FrameListWriter w(rdram, dl);
            w.put(0xDE000000, list);
            dl = w.position();
        };
        if (const vaddr list = load(rdram, d, desc::class_dl)) call_list(list);
        // The handler's return value replaces the list position, so a pre-draw handler that adds
        // nothing must return its first argument.
        if (const vaddr pre = load(rdram, d, desc::pre_draw)) dl = U32(call_address(rdram, ctx, pre, dl, cls, group, view));
        {
            FrameListWriter w(rdram, dl);
            // This follows the pre-draw handler, so lighting enabled there does not last into the
            // object draws.
            w.put(dl::geometry_mode(0xFDFFFF, 0));  // lighting off
            dl = w.position();
        }
        bool overflowed = false;
        object_walk(rdram, ctx, group, cls, [&](vaddr object) {
            const vaddr before = dl;
            dl = U32(call_address(rdram, ctx, draw, dl, object, view));
            // Only mode 1 is tested per object. The walk goes on after a dropped object, so a
            // later one with fewer commands can still fit.
            if (mode == 1 && frame_list_beyond_limit(rdram, dl)) {
                dl = before;  // this object's commands are left out
                overflowed = true;
            }
        });
        if (const vaddr list = load(rdram, d, desc::class_dl_end)) call_list(list);
        if (const vaddr post = load(rdram, d, desc::post_draw)) dl = U32(call_address(rdram, ctx, post, dl, cls, view));
        // The test comes after the closing list and the post-draw handler, which add commands too.
        // If objects were dropped and the list is still too long, the position returns to the
        // start of the class and the rest of the layer is skipped.
        if (frame_list_beyond_limit(rdram, dl)) {
            if (overflowed) {
                ctx->r2 = reg_of(per_object_restart);
                return;
            }
            if (mode == 0) {
                ctx->r2 = reg_of(whole_class_restart);
                return;
            }
        }
        write_u32(rdram, run_phase, 0);
    }
    FrameListWriter w(rdram, dl);
    w.put(dl::geometry_mode(0xFFFFFF, 1));  // z-buffer on
    ctx->r2 = reg_of(w.position());
}

RECOMP_FUNC void objects_draw_layer_range(uint8_t* rdram, recomp_context* ctx) {
    const int32_t layer = S32(ctx->r4);
    const LayerRange r = layer_ranges[layer >= 0 && layer < layer_count ? layer : fallback_layer];
    write_u32(rdram, U32(ctx->r5), static_cast<uint32_t>(r.first));
    write_u32(rdram, U32(ctx->r6), static_cast<uint32_t>(r.last));
}

RECOMP_FUNC void object_classes_frame_hooks(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    // The hooks run once per class, whether or not the class has objects.
    for (uint32_t cls = 0; cls <= last_updated_class; cls++) {
        if (const vaddr hook = load(rdram, object_class_descriptor_of(cls), desc::frame_hook)) {
            call_address(rdram, ctx, hook);
        }
    }
}

RECOMP_FUNC void object_global_frame_hooks(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    for (uint32_t i = 0; i < 3; i++) {
        if (const vaddr hook = read_u32(rdram, object_frame_hooks + 4 * i)) call_address(rdram, ctx, hook);
    }
}

// Returns its first argument unchanged, as a draw-pass handler must when it adds no commands. The
// flag is cleared again before the next class is drawn.
RECOMP_FUNC void sprite_tint_lock_hook(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, sprite_tint_locked, 1);
    ctx->r2 = ctx->r4;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(object_classes_frame_hooks, 0x15167010, 0),
    GAME_FUNC(object_global_frame_hooks, 0x1516706C, 0),
    GAME_FUNC(objects_update_all, 0x151670C0, 0),
    GAME_FUNC(objects_update_late, 0x151671E8, 0),
    GAME_FUNC(objects_view_pass, 0x15167310, 0),
    GAME_FUNC(objects_draw_pass, 0x151674F8, 0),
    GAME_FUNC(objects_draw_layer_range, 0x15168F84, 0),
    GAME_FUNC(sprite_tint_lock_hook, 0x15169668, 0),
};
} // namespace

extern const FunctionTable object_pass_functions = functions;

} // namespace game
