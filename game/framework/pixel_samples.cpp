#include "game/framework/pixel_samples.h"

#include <algorithm>

#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "game/modes/frame_lists.h"

namespace game {

namespace {

// Loads row `row` of a 16-bit image as tile 0, its first w texels (at most
// 2,048) through the load tile.
void load_row(FrameListWriter& list, vaddr row, int32_t w) {
    const int32_t words = std::max(1, 2 * w / 8);
    const int32_t last = std::min(w - 1, 0x7FF), step = (0x7FF + words) / words;
    const uint32_t line = U32((2 * w + 7) >> 3) & 0x1FF;
    list.put(0xFD100000, row);
    list.put(0xF5100000, 0x07000000);
    list.put(0xE6000000, 0x00000000);
    list.put(0xF3000000, 0x07000000 | (U32(last) & 0xFFF) << 12 | (U32(step) & 0xFFF));
    list.put(0xE7000000, 0x00000000);
    list.put(0xF5100000 | line << 9, 0x00000000);
    list.put(0xF2000000, (U32((w - 1) * 4) & 0xFFF) << 12);
}

// Four texels from column x of tile 0 into the colour image, copy mode.
void copy_four(FrameListWriter& list, uint32_t x) {
    list.put(0xE400C004, 0x00000000);
    list.put(0xE1000000, x << 21);
    list.put(0xF1000000, 0x10000400);
}

} // namespace

RECOMP_FUNC void screen_pixels_sample(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t x = U32(ctx->r5), y = U32(ctx->r6);
    const vaddr depth_cells = arg_word(rdram, ctx, 4), colour_cells = arg_word(rdram, ctx, 5);
    const auto view = static_cast<int16_t>(arg_word(rdram, ctx, 6));
    const int32_t w = trunc_w_s(
        read_f32(rdram, read_u32(rdram, viewports) + viewport_record::size * view + viewport_record::width));
    const uint32_t row_offset = 2 * y * read_u32(rdram, screen_width);
    FrameListWriter list(rdram, U32(ctx->r4));
    list.put(0xE7000000, 0x00000000);  // pipe sync
    list.put(0xE200001C, 0x00000000);  // render mode cleared
    list.put(0xE3000C00, 0x00000000);  // texture perspective off
    list.put(0xE3000A01, 0x00200000);  // copy mode
    list.put(0xE2001E01, 0x00000000);  // no alpha compare
    list.put(0xE3001001, 0x00000000);  // no palette
    list.put(0xE3001801, 0x000000C0);  // no colour dither
    list.put(0xE3001A01, 0x00000030);  // no alpha dither
    load_row(list, read_u32(rdram, zbuffer_address) + row_offset, w);
    list.put(0xFF100003, depth_cells);
    list.put(0xED000000, (U32(trunc_w_s(static_cast<float>(w) * 4.0f)) & 0xFFF) << 12 | 4);
    copy_four(list, x);
    load_row(list, read_u32(rdram, framebuffer_table + 4 * read_u8(rdram, frame_parity)) + row_offset, w);
    list.put(0xFF100003, colour_cells);
    copy_four(list, x);
    vaddr at = U32(fn::gfx_set_framebuffer(rdram, ctx, into(list.position())));
    // The scissor of the view whose pass this is, whichever view was sampled.
    const int16_t pass_view = read_s16(rdram, current_viewport + 2);
    at = U32(fn::gfx_set_scissor(rdram, ctx, into(at), pass_view, 0u, 0u, 0u, 0u));
    FrameListWriter tail(rdram, at);
    tail.put(0xE3000C00, 0x00080000);  // texture perspective on
    ctx->r2 = reg_of(tail.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(screen_pixels_sample, 0x15173D00, 0),
};
} // namespace

extern const FunctionTable pixel_sample_functions = functions;

} // namespace game
