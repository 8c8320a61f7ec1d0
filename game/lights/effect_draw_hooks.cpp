/*
 * Draw hooks that append commands to the display list passed in r4 and hand the next position back
 * in r2, plus a routine that swings pairs of vertices between two angles. Both sprite hooks go
 * through draw_sprite, and the scrolling one leaves its frame and flag in shared memory words that
 * the plain one reads. The swing keeps its angle and speed in the caller's memory, so it resumes
 * where the last call stopped.
 */
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/lights/external_routines.h"
#include "game/lights/quad_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/sprites.h"
#include "game/behaviours/common/render_state_cache.h"

namespace game {

namespace ds = draw_pass_sprite_state;
namespace cv = console_vertex;

namespace {

// The offset runs 0, 0x80 and so on up to 0x480, then back to 0, because 0x480 + 0x80 reaches
// scroll_wrap: ten steps a cycle.
constexpr int16_t scroll_step = 0x80, scroll_wrap = 0x500;
// Perspective correction, bilinear filtering, filtered conversion and noise
// colour and alpha dither.
constexpr uint32_t scroll_mode_bits = 0x00082CA0;

vaddr draw_sprite(uint8_t* rdram, recomp_context* ctx, vaddr list, vaddr sprite, uint32_t frame, uint32_t flag) {
    write_u32(rdram, ds::sprite, sprite);
    return U32(fn::sprite_draw(rdram, ctx, into(list), ptr(sprite), frame, into(ds::params), 0u, 0u, 0u, flag, 3u));
}

} // namespace

RECOMP_FUNC void sprite_texture_hook_scroll(uint8_t* rdram, recomp_context* ctx) {
    const int16_t old = read_s16(rdram, ds::scroll_offset);
    const int16_t next = static_cast<int16_t>(old + scroll_step);
    write_u16(rdram, ds::scroll_offset, static_cast<uint16_t>(next >= scroll_wrap ? 0 : next));
    // This call draws with the offset from before the step. It is stored along with the flag
    // because sprite_texture_hook takes both from these words.
    write_u32(rdram, ds::frame, U32(int32_t{old}));
    write_u32(rdram, ds::flag, 1);
    vaddr list = draw_sprite(rdram, ctx, U32(ctx->r4), ds::scroll_sprite, U32(int32_t{old}), 1);
    StackFrame frame(rdram, ctx, 8);
    write_u8(rdram, frame.at(0), 1);  // a pipe sync is due before a new mode
    const uint32_t high = read_u32(rdram, ds::palette_mode) | scroll_mode_bits;
    const uint32_t low = read_u32(rdram, ds::render_mode) | read_u32(rdram, ds::render_mode + 4);
    list = U32(fn::rs_set_othermode(rdram, ctx, into(list), high, low, into(frame.at(0))));
    ctx->r2 = reg_of(list);
}

RECOMP_FUNC void sprite_texture_hook(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(draw_sprite(rdram, ctx, U32(ctx->r4), ds::plain_sprite, read_u32(rdram, ds::frame),
                                 read_u32(rdram, ds::flag)));
}

RECOMP_FUNC void identity_matrix_hook(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    out.put(0xDA380003, ds::identity_matrix);
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void vertex_pair_swing(uint8_t* rdram, recomp_context* ctx) {
    const vaddr angle_at = U32(ctx->r4), vertices = U32(ctx->r5), speed_at = U32(ctx->r7);
    // The caller passes the radius as float bits in an integer register.
    const float radius = bits_float(ctx->r6);
    const float upper = arg_float(rdram, ctx, 4), lower = arg_float(rdram, ctx, 5);
    const vaddr indices = arg_word(rdram, ctx, 6);
    const uint32_t count = arg_word(rdram, ctx, 7) & 0xFF;

    float angle = read_f32(rdram, angle_at);
    float speed = read_f32(rdram, speed_at);
    const float a = angle * read_f32(rdram, ds::swing_angle_unit);
    const int16_t sy = static_cast<int16_t>(trunc_w_s(fn::fast_sinf(rdram, ctx, a) * radius));
    const int16_t cx = static_cast<int16_t>(trunc_w_s(fn::fast_cosf(rdram, ctx, a) * radius));
    const uint32_t pairs = count / 2;
    // The index list holds the left vertices first, then the right ones: with count 6, entry k
    // pairs with entry k + 3. An odd count leaves its last index unused. With cx 30 and sy 12 a
    // pair goes to (-30, 12) and (30, 12); z is not written.
    for (uint32_t k = 0; k < pairs; k++) {
        const vaddr left = vertices + cv::size * read_u8(rdram, indices + k);
        const vaddr right = vertices + cv::size * read_u8(rdram, indices + k + pairs);
        store(rdram, left, cv::x, -cx);
        store(rdram, left, cv::y, sy);
        store(rdram, right, cv::x, cx);
        store(rdram, right, cv::y, sy);
    }
    // The angle moves after the vertices are written, so the step shows on the next call. At a
    // limit it is pinned there and the speed changes sign: angle 58, speed 3, 2 ticks and upper 60
    // give 64, which becomes 60 with speed -3.
    angle += speed * static_cast<float>(read_s32(rdram, character_frame::frame_ticks));
    if (upper <= angle) {
        speed = -speed;
        angle = upper;
    } else if (angle <= lower) {
        speed = -speed;
        angle = lower;
    }
    write_f32(rdram, angle_at, angle);
    write_f32(rdram, speed_at, speed);
}

RECOMP_FUNC void scene_frame_stub(uint8_t*, recomp_context*) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(vertex_pair_swing, 0x15165C80, 752),
    GAME_FUNC(scene_frame_stub, 0x15165F70, 16),
    GAME_FUNC(sprite_texture_hook_scroll, 0x151668B8, 232),
    GAME_FUNC(sprite_texture_hook, 0x15166F6C, 108),
    GAME_FUNC(identity_matrix_hook, 0x15166FD8, 56),
};
} // namespace

extern const FunctionTable effect_draw_hook_functions = functions;

} // namespace game
