/*
 * Supplies callbacks for a lit model effect: some place the model by writing a root matrix, one
 * moves it, and a pair wraps its drawing in another projection. The matrix callbacks write the
 * copy picked by the frame parity, while the motion callback works on the motion block and
 * position, which a pose callback then turns into a matrix. The update callbacks leave 1 in r2,
 * which the effect's update reads as the effect living on. The draw callbacks instead return the
 * new end of the display list.
 */
#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/lit_effects.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"
#include "game/screen_globals.h"
#include "game/attach_effects/lit_kit.h"

namespace game {

namespace {

namespace lm = lit_model_effect;
namespace lmd = lit_model_data;
namespace mb = effect_motion_block;

constexpr uint32_t load_modelview = 0xDA380003, load_projection = 0xDA380007, multiply_projection = 0xDA380005;

uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity) & 1u; }

// The root matrix the instance holds for the frame being built.
vaddr this_frame_root(uint8_t* rdram, vaddr e) { return e + lm::root_matrices + 64 * parity(rdram); }

// Combines the block's angles, the effect's position and one factor per row into a matrix, and
// writes it over the current parity's root only. The other root keeps what it last held.
void pose(uint8_t* rdram, recomp_context* ctx, vaddr e, vaddr block, const float (&row_scale)[3]) {
    write_float_matrix(rdram, this_frame_root(rdram, e),
                       lit_kit::posed(rdram, ctx, block + mb::angles, read_vec3(rdram, e + lm::position), row_scale));
}

} // namespace

RECOMP_FUNC void lit_matrix_cb_identity(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::mtx_identity(rdram, ctx, into(this_frame_root(rdram, e)));
    ctx->r2 = 1;
}

RECOMP_FUNC void lit_matrix_cb_pose(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), block = e + lm::motion;
    const float s = load(rdram, block, mb::scale);
    pose(rdram, ctx, e, block, {s, s, s});
    ctx->r2 = 1;
}

RECOMP_FUNC void lit_matrix_cb_motion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), block = e + lm::motion;
    lit_kit::motion_step(rdram, block, e + lm::position, load(rdram, block, mb::flags));
    ctx->r2 = 1;
}

RECOMP_FUNC void lit_matrix_cb_pose_stretch(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::lit_matrix_pose_stretch(rdram, ctx, into(e), ptr(e + lm::motion));
    // lit_matrix_pose_stretch sets no result of its own, so the 1 that keeps the effect alive is
    // supplied here.
    ctx->r2 = 1;
}

RECOMP_FUNC void lit_matrix_pose_stretch(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), block = U32(ctx->r5);
    const float outer = load(rdram, block, mb::row_scale), middle = load(rdram, block, mb::middle_row_scale);
    // The outer factor goes to rows 0 and 2 and the middle one to row 1, so 1 and 2 give rows
    // scaled 1, 2, 1.
    pose(rdram, ctx, e, block, {outer, middle, outer});
}

RECOMP_FUNC void lit_matrix_predraw_overlay(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    // Only the low 16 bits of r6 count as the view, widened with their sign. View 1 picks the
    // matrix 64 bytes into the table.
    const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ctx->r6)));
    const vaddr draw = arg_word(rdram, ctx, 4);
    DisplayListWriter w(rdram, list);
    w.put(load_modelview, identity_fixed_matrix);
    w.put(load_projection, lmd::overlay_projections + 64 * v);
    // The effect's draw clears this byte before the call and stops if it is still 0, so without
    // this write the model would not be drawn.
    write_u8(rdram, draw, 1);
    ctx->r2 = reg_of(w.position());
}

RECOMP_FUNC void lit_matrix_postdraw_restore(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ctx->r6)));
    const uint32_t p = parity(rdram);
    const vaddr record = read_u32(rdram, viewports) + v * viewport_record::size;
    DisplayListWriter w(rdram, list);
    // The load must come first: it replaces the overlay projection, and the camera's view matrix
    // is then multiplied onto it. Both come from the current parity's set.
    w.put(load_projection, record + viewport_record::projection_fixed + 64 * p);
    w.put(multiply_projection, read_u32(rdram, camera_view_matrices + 4 * p) + 64 * v);
    ctx->r2 = reg_of(w.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(lit_matrix_cb_identity, 0x15157860, 56),
    GAME_FUNC(lit_matrix_cb_pose, 0x15157918, 400),
    GAME_FUNC(lit_matrix_cb_motion, 0x15157AA8, 736),
    GAME_FUNC(lit_matrix_cb_pose_stretch, 0x15157DC8, 36),
    GAME_FUNC(lit_matrix_pose_stretch, 0x15157DEC, 404),
    GAME_FUNC(lit_matrix_predraw_overlay, 0x15157F80, 104),
    GAME_FUNC(lit_matrix_postdraw_restore, 0x15157FE8, 144),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other source files link
// to the table.
extern const FunctionTable lit_model_callback_functions = functions;

} // namespace game
