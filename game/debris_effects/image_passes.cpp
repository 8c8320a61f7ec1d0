/*
 * Builds the display list for a screen echo: the picture captured earlier is drawn over the frame,
 * then a framebuffer is copied into the same buffer for the next call. screen_effect_pass_switch
 * stores the strength and gives the buffer back when that is zero; screen_effect_pass creates or
 * replaces the buffer, draws it with frame_echo_draw and refills it through fb_pass_a. List
 * builders take the write position in r4 and return the advanced one in r2, so a caller must
 * continue from the result. The in-place blur, the segment setup and the room variant lookup stand
 * apart from this path.
 */
#include "game/debris_effects/image_passes.h"

#include <algorithm>

#include "game/frame.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/frame_passes.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/boot.h"
#include "game/kernel/heap.h"
#include "game/behaviours/common/room_start.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/effects/particles.h"
#include "game/scripting/entity_volumes.h"

namespace game {

namespace {

// RDP commands without operands: the pipe sync goes between drawing and a state change, the load
// sync before texture memory is overwritten.
constexpr uint32_t pipe_sync = 0xE7000000, load_sync = 0xE6000000;

int32_t width(uint8_t* rdram) { return read_s32(rdram, screen_width); }
int32_t height(uint8_t* rdram) { return read_s32(rdram, screen_height); }

// 10.2 fixed point, 12 bits.
uint32_t fx(int32_t v) { return (static_cast<uint32_t>(v) << 2) & 0xFFF; }
// Packs a corner into 24 bits: xy(320, 240) gives 0x5003C0. The mask in fx makes a coordinate of
// 1024 or more wrap to the left or top edge.
uint32_t xy(int32_t x, int32_t y) { return fx(x) << 12 | fx(y); }

// Overwrites r4 and r5, so a caller has to copy its own arguments out of the registers first.
void run_hook(const HostHook& hook, uint8_t* rdram, recomp_context* ctx, vaddr a0, vaddr a1) {
    ctx->r4 = reg_of(a0);
    ctx->r5 = reg_of(a1);
    hook(rdram, ctx);
}

// The hook finds the end of the list in r2 and may leave something else there; returning `end`
// lets the caller put the right value back.
gpr finish_with_rewrite(uint8_t* rdram, recomp_context* ctx, vaddr end) {
    ctx->r2 = reg_of(end);
    hooks::screen_pass_rewrite(rdram, ctx);
    return reg_of(end);
}

// Whether `data` is still a block the heap hands out, of at least `bytes`:
// level changes free the echo image behind the pass's back, and a freed
// block's header can be merged into its neighbour.
bool live_block(uint8_t* rdram, vaddr data, uint32_t bytes) {
    using namespace heap_globals;
    // The header lies directly before the data. The code reads the next block at offset 0, the
    // previous one at 4, and the tag together with the size at 8.
    const vaddr h = data - block_header_size;
    const vaddr first = read_u32(rdram, first_block), end = read_u32(rdram, heap_end);
    // Testing a < end first keeps end - a from wrapping below zero, so a header that would stick
    // out past the heap's end is refused before it is read.
    const auto in_heap = [&](vaddr a) { return (a & 3) == 0 && a >= first && a < end && end - a >= block_header_size; };
    if (data == 0 || !in_heap(h)) return false;
    const uint32_t word = read_u32(rdram, h + 8);
    // The top byte is the tag and must be non-zero, the low 24 bits are the size: 0x02025800 is
    // tag 2 with 153600 bytes, just enough for a 320 by 240 screen.
    if ((word >> 24) == 0 || (word & 0x00FFFFFF) < bytes) return false;
    const vaddr prev = read_u32(rdram, h + 4);
    if (prev == 0) return h == first;
    // A stale header may still hold plausible values, so the block before it must also link
    // forward to it.
    return in_heap(prev) && prev < h && read_u32(rdram, prev) == h;
}

} // namespace

// Copies a 16-bit image one to one to the current colour target, tile by tile because a whole
// screen does not fit in the 4 KB of texture memory. Tiles at the right and bottom edges are cut
// to the screen size.
RECOMP_FUNC void fb_pass_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), image = U32(ctx->r5);
    const int32_t w = width(rdram), h = height(rdram);
    run_hook(hooks::screen_pass_mark_start, rdram, ctx, start, image);
    FrameListWriter dl(rdram, start);
    dl.put(pipe_sync, 0);
    dl.put(0xFCFFFFFF, 0xFFFCF279);
    dl.put(0xEF000CFF, 0x0F0A4000);
    dl.put(0xD9000000, 0);
    dl.put(0xD7000002, 0xFFFFFFFF);
    const uint32_t image_w0 = 0xFD100000 | (static_cast<uint32_t>(w - 1) & 0xFFF);
    for (int32_t y0 = 0; y0 < h; y0 += screen_pass::tile_h) {
        const int32_t y1 = std::min<int32_t>(y0 + screen_pass::tile_h, h);
        for (int32_t x0 = 0; x0 < w; x0 += screen_pass::tile_w) {
            const int32_t x1 = std::min<int32_t>(x0 + screen_pass::tile_w, w);
            // Bytes per tile row rounded up to 64-bit words: 64 pixels give (126 + 9) >> 3 = 16,
            // and 10 pixels give 27 >> 3 = 3.
            const uint32_t line = ((static_cast<uint32_t>(x1 - x0 - 1) * 2 + 9) >> 3) & 0x1FF;
            const uint32_t settile = 0xF5100000 | line << 9;
            dl.put(image_w0, image);
            dl.put(settile, 0x07000000);
            dl.put(load_sync, 0);
            // Load and tile size take the last pixel inclusive, hence the - 1, while the rectangle
            // below excludes its lower right corner. Mixing the two up would leave seams or read
            // beyond the tile.
            dl.put(0xF4000000 | xy(x0, y0), 0x07000000 | xy(x1 - 1, y1 - 1));
            dl.put(pipe_sync, 0);
            dl.put(settile, 0);
            dl.put(0xF2000000 | xy(x0, y0), xy(x1 - 1, y1 - 1));
            dl.put(0xE4000000 | xy(x1, y1), xy(x0, y0));
            // Texture coordinates have 5 fraction bits: x0 = 64 becomes 2048 in the upper half.
            // They count from the image's corner, which works because the tile size above starts
            // at x0, y0 too.
            dl.put(0xE1000000, static_cast<uint32_t>(x0) << 21 | ((static_cast<uint32_t>(y0) << 5) & 0xFFFF));
            dl.put(0xF1000000, 0x04000400);
            dl.put(pipe_sync, 0);
        }
    }
    dl.put(0xEF080C3F, 0x0F0A4000);
    ctx->r2 = finish_with_rewrite(rdram, ctx, dl.position());
}

// Blurs a 5-5-5-1 image in place along its rows. Pixels 0 and 1 of a row keep their value, since
// the first pixel written is number 2.
RECOMP_FUNC void fb_pass_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr image = U32(ctx->r4);
    // The hook sees the registers as called: a0 the image, the one word.
    hooks::pause_background_edges(rdram, ctx);
    const int32_t w = width(rdram), h = height(rdram);
    if (w < 3 || h <= 0) return;
    const uint32_t row_bytes = 2 * static_cast<uint32_t>(w);
    // Each channel: (centre + left/2 + right/2) / 2 on the 5-bit values.
    const auto soften = [](uint32_t l, uint32_t c, uint32_t r) {
        const auto ch = [&](uint32_t shift) {
            // Flat white gives (31 + 15 + 15) >> 1 = 30, so the sum cannot spill into the next
            // channel, though odd values darken by one step.
            return (((c >> shift & 31) + (l >> (shift + 1) & 15) + (r >> (shift + 1) & 15)) >> 1) << shift;
        };
        return static_cast<uint16_t>(ch(11) | ch(6) | ch(1) | 1);
    };
    for (int32_t y = 0; y < h; y++) {
        const vaddr row = image + static_cast<uint32_t>(y) * row_bytes;
        // A row that runs off console RAM is left alone; the halfword after
        // the image counts as 0 when it lies beyond it.
        if (!in_ram(row, row_bytes)) break;
        const vaddr last = row + row_bytes - 2;
        // The neighbours are carried in variables because the pixel to the left has already been
        // overwritten in memory; reading it back would smear the blur along the row.
        uint32_t left = read_u16(rdram, row + 2), centre = read_u16(rdram, row + 4);
        for (vaddr at = row + 4; at < last; at += 2) {
            const uint32_t right = read_u16(rdram, at + 2);
            write_u16(rdram, at, soften(left, centre, right));
            left = centre;
            centre = right;
        }
        const uint32_t after = in_ram(last + 2, 2) ? read_u16(rdram, last + 2) : 0;
        write_u16(rdram, last, soften(left, centre, after));
    }
}

// Draws the stored image over the frame with the given alpha, in strips of four rows and without
// the rightmost `cut` columns. The four is also built into the texel count, the tile bottom 0x00C,
// y + 4 and the step of 8 * w, so echo_strip_rows has to agree with them.
RECOMP_FUNC void frame_echo_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), image = U32(ctx->r5);
    const int32_t cut = static_cast<int32_t>(U32(ctx->r6));
    const uint32_t alpha = U32(ctx->r7) & 0xFF;
    run_hook(hooks::screen_pass_mark_start, rdram, ctx, start, image);
    const int32_t w = width(rdram), h = height(rdram);
    FrameListWriter dl(rdram, start);
    dl.put(0xFA000000, 0xFFFFFF00 | alpha);
    dl.put(0xFC11FE23, 0xFFFFF7FB);
    dl.put(0xEF000CFF, 0x00504340);
    dl.put(0xD9000000, 0);
    dl.put(0xD7000002, 0xFFFFFFFF);
    const uint32_t n = (2 * static_cast<uint32_t>(w)) >> 3;
    // Step per 64-bit word that makes the block load change rows, 2048 / n rounded up: a width of
    // 320 has n = 80 and gives 2127 / 80 = 26. A zero n would divide by zero.
    const uint32_t dxt = n == 0 ? 1 : (0x7FF + n) / n;
    const uint32_t texels = static_cast<uint32_t>(std::min<int32_t>(4 * w - 1, 0x7FF)) & 0xFFF;
    const uint32_t render_line = ((2 * static_cast<uint32_t>(w) + 7) >> 3) & 0x1FF;
    vaddr strip = image;
    for (int32_t y = 0; y < h; y += screen_pass::echo_strip_rows) {
        // Adding 0x80000000 wraps around and strips the segment bit: 0x80200000 becomes
        // 0x00200000.
        dl.put(0xFD100000, strip + 0x80000000u);
        dl.put(0xF5100000, 0x07000000);
        dl.put(load_sync, 0);
        dl.put(0xF3000000, 0x07000000 | texels << 12 | (dxt & 0xFFF));
        dl.put(pipe_sync, 0);
        dl.put(0xF5100000 | render_line << 9, 0);
        dl.put(0xF2000000, fx(w - 1) << 12 | 0x00C);
        dl.put(0xE4000000 | fx(w - cut) << 12 | fx(y + 4), fx(y));
        dl.put(0xE1000000, 0);
        dl.put(0xF1000000, 0x04000400);
        dl.put(pipe_sync, 0);
        strip += 8 * static_cast<uint32_t>(w);
    }
    ctx->r2 = finish_with_rewrite(rdram, ctx, dl.position());
}

// Runs the echo for one frame. With zero alpha or a paused game the list position comes back
// unchanged.
RECOMP_FUNC void screen_effect_pass(uint8_t* rdram, recomp_context* ctx) {
    using namespace pass_state;
    vaddr cursor = U32(ctx->r4);
    ctx->r3 = read_u8(rdram, screen_pass_alpha);
    hooks::blur_pass_hook(rdram, ctx);
    // Read back from r3 because the hook may have replaced the stored strength.
    const uint32_t alpha = U32(ctx->r3) & 0xFF;
    ctx->r2 = reg_of(cursor);
    if (alpha == 0 || read_u8(rdram, game_paused) != 0) return;
    const auto put = [&](uint32_t w0, uint32_t w1) {
        FrameListWriter dl(rdram, cursor);
        dl.put(w0, w1);
        cursor = dl.position();
    };
    put(pipe_sync, 0);
    const int32_t w = width(rdram), h = height(rdram);
    const uint32_t bytes = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 2;
    vaddr buffer = read_u32(rdram, screen_pass_buffer);
    if (buffer != 0 && !live_block(rdram, buffer, bytes)) {
        // Freed with the level's blocks, or made for a smaller screen: a
        // live but small one goes back to the heap, then a fresh one is made.
        if (live_block(rdram, buffer, 0)) heap::set_tag(rdram, ctx, buffer, heap::Owner::two_frames);
        buffer = 0;
        write_u32(rdram, screen_pass_buffer, 0);
    }
    if (buffer != 0) {
        // The old picture has to be drawn before the capture below overwrites it. A newly
        // allocated buffer skips this step, as it holds no picture yet.
        cursor = U32(fn::frame_echo_draw(rdram, ctx, into(cursor), ptr(buffer), 0u, alpha));
    } else {
        buffer = heap::alloc(rdram, ctx, {bytes, heap::Owner::level, heap::Align::frame_buffer,
                                          heap::Direction::lowest, heap::Policy::refuse_when_low});
        write_u32(rdram, screen_pass_buffer, buffer);
        // Without memory the echo is left out; the stored zero makes the next call try again.
        if (buffer == 0) {
            ctx->r2 = reg_of(cursor);
            return;
        }
    }
    // Redirects drawing into the buffer, so the framebuffer has to be set again at the end or
    // later drawing would land here as well.
    put(0xFF100000 | (static_cast<uint32_t>(w - 1) & 0xFFF), buffer);
    const uint32_t sw = static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(w) * 4.0f));
    const uint32_t sh = static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(h) * 4.0f));
    put(0xED000000, (sw & 0xFFF) << 12 | (sh & 0xFFF));
    const vaddr frame = read_u32(rdram, framebuffer_table + 4 * (read_u8(rdram, frame_parity) & 1));
    cursor = fn::fb_pass_a(rdram, ctx, into(cursor), ptr(frame), 0u, 4u);
    put(0xEF082C3F, 0x00552230);
    put(0xD9FFFFFF, 0x00220405);
    ctx->r2 = reg_of(fn::gfx_set_framebuffer(rdram, ctx, into(cursor)));
}

// Sets strength and mode together; slot 0 means off, so (200, 3) stores 200 and 3 while (200, 0)
// stores 0 and 0 and lets go of the buffer.
RECOMP_FUNC void screen_effect_pass_switch(uint8_t* rdram, recomp_context* ctx) {
    using namespace pass_state;
    uint8_t enable = static_cast<uint8_t>(U32(ctx->r4));
    const uint8_t slot = static_cast<uint8_t>(U32(ctx->r5));
    if (read_s32(rdram, current_room) == static_cast<int32_t>(screen_pass::kernel_flag_room) &&
        read_u8(rdram, boot_data::preload_flag) == 0)
        return;
    if (slot == 0) enable = 0;
    write_u8(rdram, screen_pass_alpha, enable);
    write_u8(rdram, screen_pass_mode, enable != 0 ? slot : 0);
    const vaddr buffer = read_u32(rdram, screen_pass_buffer);
    if (enable != 0 || buffer == 0) return;
    // A level change may have freed it already; tagging a freed block would
    // rewrite the free list.
    if (live_block(rdram, buffer, 0)) heap::set_tag(rdram, ctx, buffer, heap::Owner::two_frames);
    write_u32(rdram, screen_pass_buffer, 0);
}

// Points segment 8 (offset 0x20, four bytes per segment) at one of two tables, chosen by whether
// the record's byte at 0x43 is below 255, then chains two texture loads. The fifth argument is an
// optional address that receives a 1.
RECOMP_FUNC void model_segments_setup(uint8_t* rdram, recomp_context* ctx) {
    vaddr cursor = U32(ctx->r4);
    const vaddr record = U32(ctx->r5);
    const vaddr flag = arg_word(rdram, ctx, 4);
    {
        FrameListWriter dl(rdram, cursor);
        dl.put(0xDB060020, read_u8(rdram, record + 0x43) < 255 ? screen_pass::segment_table_near
                                                               : screen_pass::segment_table_far);
        cursor = dl.position();
    }
    for (const uint32_t segment : {6u, 7u})
        cursor = U32(fn::effect_texture_load(rdram, ctx, into(cursor), screen_pass::segment_anim, segment, 3u));
    if (flag != 0) write_u8(rdram, flag, 1);
    ctx->r2 = reg_of(cursor);
}

// The entity test runs just in the hub room, thanks to the short circuit; elsewhere, or when it
// succeeds, the room's own byte is the answer.
RECOMP_FUNC void room_effect_variant(uint8_t* rdram, recomp_context* ctx) {
    if (read_s32(rdram, current_room) == static_cast<int32_t>(screen_pass::hub_room) &&
        fn::entity_test_for_player(rdram, ctx, 0u, screen_pass::hub_entity) == 0) {
        ctx->r2 = screen_pass::hub_variant;
        return;
    }
    ctx->r2 = read_u8(rdram, room_start_data::room_effect_byte);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(fb_pass_a, 0x151D5E90, 800),
    GAME_FUNC(fb_pass_b, 0x151D61B0, 616),
    GAME_FUNC(frame_echo_draw, 0x151D6418, 728),
    GAME_FUNC(screen_effect_pass_switch, 0x151D66F0, 136),
    GAME_FUNC(screen_effect_pass, 0x151D6778, 504),
    GAME_FUNC(model_segments_setup, 0x151D710C, 164),
    GAME_FUNC(room_effect_variant, 0x151D8E20, 76),
};
} // namespace

// A const at namespace scope is local to its file unless declared extern, so dropping the word
// would hide the table from the linker.
extern const FunctionTable image_pass_functions = functions;

} // namespace game
