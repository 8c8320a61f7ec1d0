// The screen panel's creation and fades. Nine independent objects share a
// life; each keeps its initial life in its tail so the fade-in can count
// the ticks it has lived.
#include "game/behaviours/block4/screen_panel.h"

#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/screen_template.h"
#include "game/debris_effects/image_passes.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"

namespace game {

namespace {

namespace sp = screen_panel;
namespace lm = lit_model_effect;
namespace se = screen_effect;

// Fills the model's template; `t` addresses it, `o` the same bytes by object offsets.
void model_template(uint8_t* rdram, vaddr t, int16_t life) {
    // Clearing comes first, so each field not stored below reads as zero.
    for (uint32_t i = 0; i < lm::template_size; i += 4) write_u32(rdram, t + i, 0);
    // The template holds the object's bytes from 0x10 on. Biasing the base lets the object's
    // offsets be used unchanged: o + 0x30 is template byte 0x20. No store through o may use an
    // offset below 0x10, as it would land before the template.
    const vaddr o = t - 0x10;
    store(rdram, o, lm::flags, uint8_t{0x61});
    store(rdram, o, lm::update_a, sp::model_place_index);
    store(rdram, o, lm::update_b, sp::model_fade_index);
    store(rdram, o, lm::predraw, int8_t{2});
    store(rdram, o, lm::life, life);
    store(rdram, o, lm::asset, 165u);
    store(rdram, o, lm::asset_word, 23u);
    store(rdram, o, lm::geometry_set, 0x00200405u);
    store(rdram, o, lm::geometry_clear, 0x00060200u);
    store(rdram, o, lm::render_mode, 1u);
    write_u32(rdram, o + 0x30, 56);
    store(rdram, o, lm::high_b, 128u);
    store(rdram, o, lm::high_c, 32u);
    write_u8(rdram, o + 0x3D, 8);
    for (uint32_t i = 0; i < 8; i++) write_u8(rdram, o + lm::first_colour + i, 255);
    write_u8(rdram, o + 0x51, 1);
    // The three coordinates are copied as raw words, which keeps their float bits exact.
    // panel_model_place later writes its own constants over the same fields.
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, o + lm::position + i, read_u32(rdram, sp::model_position + i));
    // panel_model_fade reads these two back from the object as the fade's span in ticks and its
    // alpha step per tick.
    store(rdram, o, lm::fade_start, sp::fade_start);
    store(rdram, o, lm::fade_rate, sp::fade_rate);
}

// Builds one cell in the buffer the model used before it. Cells differ only in x and sprite;
// everything else is common to the row.
void cell_template(uint8_t* rdram, vaddr t, uint32_t i, int16_t life) {
    for (uint32_t k = 0; k < se::template_size; k += 4) write_u32(rdram, t + k, 0);
    const vaddr o = t - se::body;
    // Cells stand 24.75 apart on one line: cell 0 at -65, cell 1 at -40.25, cell 2 at -15.5.
    store(rdram, o, se::x, static_cast<float>(i) * 24.75f - 65.0f);
    store(rdram, o, se::y, 62.0f);
    store(rdram, o, se::scale_x, 16.0f);
    store(rdram, o, se::scale_y, 16.0f);
    // The table has 16-bit entries but the sprite field is a byte, so only the low eight bits
    // survive. Texture numbers there must stay below 256.
    store(rdram, o, se::sprite, static_cast<uint8_t>(read_u16(rdram, sp::cell_textures + 2 * i)));
    store(rdram, o, se::lifetime, life);
    store(rdram, o, se::flags, uint16_t{se::timed | se::fades | se::alt_class});
    store(rdram, o, se::fade_start, sp::fade_start);
    store(rdram, o, se::fade_factor, sp::fade_rate);
    for (uint32_t k = 0; k < 9; k++) write_u8(rdram, o + se::colour_a + k, 255);
    store(rdram, o, se::geometry_set, 0x00200405u);
    store(rdram, o, se::geometry_clear, 0x00060200u);
    store(rdram, o, se::render_mode, 25u);
    store(rdram, o, se::combiner, uint8_t{34});
    store(rdram, o, se::other_bits_b, 128u);
    store(rdram, o, se::other_bits_c, 32u);
    store(rdram, o, se::env_blend, uint8_t{7});
    store(rdram, o, se::repeat_s, 1.0f);
    store(rdram, o, se::repeat_t, 1.0f);
}

} // namespace

// Takes the life in r4, the tag in the low byte of r5 and the group in r6. The pieces are created
// one by one, and a failed one does not stop the rest.
RECOMP_FUNC void type_spawn_lit_matrix(uint8_t* rdram, recomp_context* ctx) {
    const int16_t life = static_cast<int16_t>(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    // One buffer serves the model and then each cell, with the kept life right behind it. The cell
    // template must therefore be no larger than the model's, or clearing it would wipe the kept
    // life before it is copied.
    StackFrame frame(rdram, ctx, lm::template_size + 8);
    const vaddr t = frame.at(0), kept_life = frame.at(lm::template_size);
    // Each piece's 2-byte tail, the life it started with, is copied in.
    write_u16(rdram, kept_life, static_cast<uint16_t>(life));
    model_template(rdram, t, life);
    const vaddr model = U32(fn::lit_matrix_effect_create(rdram, ctx, ptr(t), 0u, 1.0f, 0u, 0u, 2u, tag, group));
    // A zero result means no object was made, so there is no tail to fill. The tail has to be
    // written here because the life field itself changes as the object ages, while the fades need
    // the starting value.
    if (model != 0) fn::memcpy(rdram, ctx, into(model + sp::model_tail), ptr(kept_life), 2u);
    for (uint32_t i = 0; i < sp::cell_count; i++) {
        // The template is rebuilt from zero for each cell, so nothing of the model or of the
        // previous cell carries over.
        cell_template(rdram, t, i, life);
        const vaddr cell = U32(fn::effect_template_create(rdram, ctx, ptr(t), uint32_t{sp::cell_update_kind}, nullptr,
                                                          0u, 2u, tag, group));
        if (cell != 0) fn::memcpy(rdram, ctx, into(cell + sp::cell_tail), ptr(kept_life), 2u);
    }
}

// Alpha is the ticks lived times the step until the span has passed, then a constant 255. With
// initial 100, span 10 and step 25, a remaining life of 96 gives 4 * 25 = 100, and 90 or less
// gives 255.
RECOMP_FUNC void alpha_fade_in(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dst = U32(ctx->r4);
    const int32_t remaining = static_cast<int16_t>(ctx->r5), initial = static_cast<int16_t>(ctx->r6);
    const int32_t span = static_cast<int16_t>(ctx->r7), step = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    if (initial - span < remaining) {
        // Only the low byte is stored, so (span - 1) * step must not exceed 255, or the alpha
        // wraps round to a dark value during the fade.
        write_u8(rdram, dst, static_cast<uint8_t>(U32(initial - remaining) * U32(step)));
    } else {
        write_u8(rdram, dst, 255);
    }
}

// Feeds alpha_fade_in from the model's own fields: remaining life, the starting life from the
// tail, then span and step.
RECOMP_FUNC void panel_model_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::alpha_fade_in(rdram, ctx, into(o + lm::first_alpha.offset), load(rdram, o, lm::life),
                      read_s16(rdram, o + sp::model_tail), load(rdram, o, lm::fade_start),
                      load(rdram, o, lm::fade_rate));
    ctx->r2 = 1;
}

// The same fade through the screen effect's layout. Its life, alpha and tail lie at other offsets
// than the model's, so the two callbacks cannot be exchanged.
RECOMP_FUNC void panel_cell_fade(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::alpha_fade_in(rdram, ctx, into(o + se::alpha.offset), load(rdram, o, se::lifetime),
                      read_s16(rdram, o + sp::cell_tail), load(rdram, o, se::fade_start),
                      load(rdram, o, se::fade_factor));
    ctx->r2 = 1;
}

// Rewrites the position and rebuilds the pose from constants and model_scale, so the result does
// not depend on where the model stood before.
RECOMP_FUNC void panel_model_place(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    write_f32(rdram, o + lm::position, sp::place.x);
    write_f32(rdram, o + lm::position + 4, sp::place.y);
    write_f32(rdram, o + lm::position + 8, sp::place.z);
    // No turn, the one scale for all three rows: the stretched pose's block.
    const float s = read_f32(rdram, sp::model_scale);
    StackFrame frame(rdram, ctx, 20);
    const vaddr pose = frame.at(0);
    // The first three floats of the 20-byte block are the turn; the two scales fill the rest.
    for (uint32_t i = 0; i < 12; i += 4) write_f32(rdram, pose + i, 0.0f);
    store(rdram, pose, effect_motion_block::row_scale, s);
    store(rdram, pose, effect_motion_block::middle_row_scale, s);
    fn::lit_matrix_pose_stretch(rdram, ctx, into(o), ptr(pose));
    ctx->r2 = 1;
}

// The model's render lists and textures, then the fixed overlay view, each
// by the routine every lit model uses for it.
RECOMP_FUNC void panel_model_draw_setup(uint8_t* rdram, recomp_context* ctx) {
    // The object comes in r5 here, since r4 holds the display list position; the other panel
    // callbacks take the object in r4.
    const vaddr o = U32(ctx->r5), done = arg_word(rdram, ctx, 4);
    const uint32_t view = U32(ctx->r6), not_read = U32(ctx->r7);
    vaddr at = U32(fn::model_segments_setup(rdram, ctx, into(U32(ctx->r4)), ptr(o), view, not_read, into(done)));
    // Continues at the position the first routine returned. Starting again from r4 would write
    // over the commands just added.
    at = U32(fn::lit_matrix_predraw_overlay(rdram, ctx, into(at), ptr(o), view, ptr(not_read), into(done)));
    ctx->r2 = reg_of(at);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_lit_matrix, 0x150FAE18, 880),
    GAME_FUNC(panel_model_place, 0x150FB188, 96),
    GAME_FUNC(panel_model_draw_setup, 0x150FB1E8, 88),
    GAME_FUNC(alpha_fade_in, 0x150FB240, 92),
    GAME_FUNC(panel_model_fade, 0x150FB29C, 68),
    GAME_FUNC(panel_cell_fade, 0x150FB2E0, 68),
};
} // namespace

extern const FunctionTable screen_panel_functions = functions;

} // namespace game
