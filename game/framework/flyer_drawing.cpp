/*
 * Draws flyers into display lists and animates the vertices of their models. The draw routines
 * take the list's write address and return its new end in r2, or the same address when nothing is
 * drawn. ground_flyer_draw first rejects flyers out of view and hands those with a nonzero mode to
 * flyer_draw. The animation routines work per asset slot: they write into the slot's vertex blocks
 * and advance phases kept in its parameters.
 */
#include <algorithm>

#include "game/framework/ambient_flyers.h"
#include "scene_effect_kit.h"
#include "game/gfx/view_setup.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"

namespace game {

namespace af = ambient_flyer;
namespace fp = flyer_params;
namespace eas = effect_asset_slot;
using namespace flyer_data;
using namespace ambient_data;
using namespace scene_fx;

namespace {

constexpr uint32_t model_view_load = 0xDA380003, segment_1 = 0xDB060004;
constexpr float ground_flyer_far = 4000.0f;

vaddr slot_record(uint32_t slot) { return effect_asset_slots + eas::size * slot; }
// Two matrices alternate by frame parity, so building this frame's does not overwrite the one that
// the last frame's list refers to.
vaddr parity_matrix(uint8_t* rdram, vaddr f) { return f + af::matrices + 64 * (read_u8(rdram, frame_parity) & 1); }

// The flyer's matrix of this frame from a float matrix built on the stack:
// its position as the translation, the rotation scaled by `scale`.
void finish_matrix(uint8_t* rdram, recomp_context* ctx, vaddr f, vaddr m, float scale) {
    // Elements 12 to 14 are the translation. The scaling below covers only the upper 3 by 3, so
    // the position keeps its size.
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, m + 4 * (12 + i), load(rdram, f, af::pos[i]));
    for (uint32_t row = 0; row < 3; row++)
        for (uint32_t col = 0; col < 3; col++) write_f32(rdram, m + 16 * row + 4 * col, read_f32(rdram, m + 16 * row + 4 * col) * scale);
    fn::mtx_to_fixed(rdram, ctx, ptr(m), into(parity_matrix(rdram, f)));
}

void angles_matrix(uint8_t* rdram, recomp_context* ctx, vaddr m, float x, float y, float z) {
    fn::mtx_from_angles(rdram, ctx, into(m), x, y, z);
}

} // namespace

// The third word, the view, is not read.
// contract: 3 words -> v0; writes a0 a1
RECOMP_FUNC void flyer_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at_list = U32(ctx->r4), f = U32(ctx->r5);
    const uint32_t slot = load(rdram, f, af::slot);
    const vaddr record = slot_record(slot);
    // With no asset block or no entry in ambient_asset_slot_dls, the flyer is skipped and the
    // caller's list goes back unchanged.
    if (load(rdram, record, eas::block) == 0 || read_u32(rdram, ambient_asset_slot_dls + 4 * slot) == 0) {
        ctx->r2 = reg_of(at_list);
        return;
    }
    StackFrame frame(rdram, ctx, 0xA8);
    const vaddr m1 = frame.at(0x18), m2 = frame.at(0x58), no_sync = frame.at(0x98);
    angles_matrix(rdram, ctx, m1, 0.0f, load(rdram, f, af::heading), 0.0f);
    angles_matrix(rdram, ctx, m2, load(rdram, f, af::pitch), 0.0f, load(rdram, f, af::roll));
    // Pitch and roll apply before heading, so the flyer tilts about its own axes and is then
    // turned to its course. Swapping the operands would tilt it about the world's axes.
    fn::mtx_mul(rdram, ctx, ptr(m2), ptr(m1), into(m1));
    finish_matrix(rdram, ctx, f, m1, load(rdram, f, af::scale));

    FrameListWriter head(rdram, at_list);
    // The matrix and the pose have to be in the list before the entry that calls the model at the
    // end.
    head.put(model_view_load, parity_matrix(rdram, f));
    head.put(segment_1, load(rdram, f, af::pose));
    head.put(0xE7000000, 0);
    // The shade follows the ground's kind, 4 levels a tick.
    const int32_t target = read_u8(rdram, shade_levels + ((load(rdram, f, af::surface) >> 5) & 3));
    const int32_t step = 4 * S32(read_u32(rdram, scene_fx_data::frame_ticks));
    int32_t shade = load(rdram, f, af::shade);
    // A rise from 100 to a target of 106 at one tick a frame goes through 104 and then stops at
    // 106.
    if (shade < target) shade = std::min(shade + step, target);
    else if (shade > target) shade = std::max(shade - step, 0);
    store(rdram, f, af::shade, shade);
    write_u8(rdram, no_sync, 0);
    // rs_set_othermode adds its own commands and returns where they end, so a second writer
    // continues from there. Writing through head after this would overwrite them.
    FrameListWriter list(rdram, U32(fn::rs_set_othermode(rdram, ctx, into(head.position()), 0x00082CA0u, 0x00504A50u,
                                                         into(no_sync))));
    const uint32_t level = static_cast<uint32_t>(shade);
    // The level fills the upper three bytes and alpha the lowest: a shade of 0x80 with alpha 0xFF
    // gives 0x808080FF.
    list.put(0xFB000000, level << 24 | level << 16 | level << 8 | load(rdram, f, af::alpha));
    list.put(0xDE000000, load(rdram, record, eas::model));
    ctx->r2 = reg_of(list.position());
}

RECOMP_FUNC void ground_flyer_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at_list = U32(ctx->r4), f = U32(ctx->r5);
    const uint32_t view = static_cast<uint16_t>(ctx->r6);
    StackFrame frame(rdram, ctx, 0x60);
    const bool outside =
        fn::func_1510AEE0(rdram, ctx, ptr(view_matrices + 64 * view), read_f32(rdram, f + af::pos[0]),
                          read_f32(rdram, f + af::pos[1]), read_f32(rdram, f + af::pos[2]), read_f32(rdram, near_plane),
                          ground_flyer_far, read_f32(rdram, view_cone_x), read_f32(rdram, view_cone_y), nullptr,
                          nullptr) != 0;
    if (outside) {
        ctx->r2 = reg_of(at_list);
        return;
    }
    if (load(rdram, f, af::mode) != 0) {
        ctx->r2 = reg_of(fn::flyer_draw(rdram, ctx, into(at_list), into(f), view));
        return;
    }
    // Mode 0 draws the resting model from perch_slot, whatever slot the flyer has, at scale 1 and
    // without the shade step.
    const vaddr m = frame.at(0x18);
    angles_matrix(rdram, ctx, m, load(rdram, f, af::pitch), load(rdram, f, af::heading), load(rdram, f, af::roll));
    finish_matrix(rdram, ctx, f, m, 1.0f);
    const vaddr resting = slot_record(perch_slot);
    FrameListWriter list(rdram, at_list);
    list.put(model_view_load, parity_matrix(rdram, f));
    list.put(segment_1, load(rdram, resting, eas::pose_a));
    list.put(0xDE000000, load(rdram, resting, eas::model));
    ctx->r2 = reg_of(list.position());
}

// Moves both wings from one phase, mirrored in x with the same y. A vertex is 16 bytes with x and
// y in its first two halfwords. At angle 0 the wing lies flat: x is the full length and y is 0.
RECOMP_FUNC void flyer_wing_animate(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    const vaddr p = ambient_slot_anim_params + fp::size * slot, v = load(rdram, slot_record(slot), eas::pose_b);
    StackFrame frame(rdram, ctx, 0x30);
    auto sin_of = [&](float a) { return fn::fast_sinf(rdram, ctx, a); };
    auto cos_of = [&](float a) { return fn::fast_cosf(rdram, ctx, a); };
    auto set_xy = [&](uint32_t vertex, int32_t x, int32_t y) {
        write_u16(rdram, v + 16 * vertex, static_cast<uint16_t>(x));
        write_u16(rdram, v + 16 * vertex + 2, static_cast<uint16_t>(y));
    };
    const float phase = load(rdram, p, fp::phase), amplitude = load(rdram, p, fp::amplitude);
    const float a = sin_of(phase * read_f32(rdram, wing_inner_phase)) * amplitude;
    store(rdram, p, fp::wing_angle, a);
    const float t = a * read_f32(rdram, wing_inner_angle);
    const float inner = load(rdram, p, fp::inner_length);
    const int32_t x = whole(inner * cos_of(t)), y = whole(inner * sin_of(t));
    for (uint32_t vertex : {10u, 11u}) set_xy(vertex, -x, y);
    for (uint32_t vertex : {17u, 18u}) set_xy(vertex, x, y);
    // The outer wing lags the inner one by 30 degrees of phase.
    const float b = sin_of((phase - 30.0f) * read_f32(rdram, wing_outer_phase)) * amplitude;
    // Replaces the inner angle stored above, so the field ends up holding the outer one.
    store(rdram, p, fp::wing_angle, b);
    const float u = b * read_f32(rdram, wing_outer_angle);
    const float outer = load(rdram, p, fp::outer_length);
    const int32_t ox = whole(outer * cos_of(u)), oy = whole(outer * sin_of(u));
    // The tips are measured from the same origin as the inner vertices, not from the joint, so
    // outer_length is the whole reach.
    set_xy(14, -ox, oy);
    set_xy(19, ox, oy);
    float next = phase + load(rdram, p, fp::phase_step);
    // One subtraction is enough while phase_step stays below 360: 355 plus 10 gives 365, which
    // wraps to 5.
    if (next >= 360.0f) next -= 360.0f;
    store(rdram, p, fp::phase, next);
}

// Sways the slot's two vertex blocks along x, each with its own phase and step but with a common
// amplitude.
RECOMP_FUNC void effect_vertex_sway(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    const vaddr record = slot_record(slot), p = ambient_slot_anim_params + fp::size * slot;
    StackFrame frame(rdram, ctx, 0x30);
    struct Sway {
        RecordField<uint32_t> vertices;
        RecordField<float> phase, step;
    };
    const Sway sways[2] = {{eas::pose_b, fp::sway_phase_b, fp::sway_step_b}, {eas::pose_a, fp::sway_phase_a, fp::sway_step_a}};
    for (const Sway& s : sways) {
        const vaddr v = load(rdram, record, s.vertices);
        const float phase = load(rdram, p, s.phase);
        const auto y = static_cast<int16_t>(
            whole(fn::sinf(rdram, ctx, phase * read_f32(rdram, sway_phase_scale)) * load(rdram, p, fp::amplitude)));
        auto set_x = [&](uint32_t vertex, int32_t x) { write_u16(rdram, v + 16 * vertex, static_cast<uint16_t>(x)); };
        set_x(2, y);
        set_x(3, y);
        // The lean is half the sway in the other direction. The shift rounds down, so y 5 gives -2
        // and y -5 gives 3.
        const int32_t lean = -(y >> 1);
        for (uint32_t i = 0; i < 7; i++) set_x(read_u8(rdram, sway_vertices + i), lean);
        // Written after the loop, so these two values stand even if the table lists the same
        // vertices. They keep vertices 6 and 8 36 units apart as both lean.
        set_x(6, lean + 18);
        set_x(8, lean - 18);
        float next = phase + load(rdram, p, s.step);
        if (next >= 360.0f) next -= 360.0f;
        store(rdram, p, s.phase, next);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(flyer_draw, 0x15176DF0, 0),
    GAME_FUNC(ground_flyer_draw, 0x151770C8, 0),
    GAME_FUNC(flyer_wing_animate, 0x1517725C, 0),
    GAME_FUNC(effect_vertex_sway, 0x15179DB0, 0),
};
} // namespace

extern const FunctionTable flyer_drawing_functions = functions;

} // namespace game
