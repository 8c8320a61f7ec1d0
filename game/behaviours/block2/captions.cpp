// Captions. A caption keeps the address of its text, not a copy, and two
// line buffers sized for the longest line: the current line and the one
// before it, which the cross-fade styles still show while it fades.
#include "game/behaviours/block2/captions.h"

#include <algorithm>

#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/kernel/scheduler.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/hud/text_queue.h"

namespace game {

namespace {

namespace cp = caption;
namespace so = simple_object;
constexpr vaddr frame_time = 0x800BE9A4;  // float

// Returns the address of the separator or of the closing zero, so a caller reads the byte there to
// learn whether more text follows. There is no length limit: the text must end in a zero.
vaddr find_separator(uint8_t* rdram, vaddr p) {
    for (;; p++) {
        const uint8_t c = read_u8(rdram, p);
        if (c == 0 || c == cp::separator) return p;
    }
}

vaddr find_end(uint8_t* rdram, vaddr p) {
    while (read_u8(rdram, p) != 0) p++;
    return p;
}

// The low bit of buffer_index picks the current line's buffer, and `other` flips the choice: with
// index 1, the current line is in buffer 1 and the one before it in buffer 0.
vaddr current_buffer(uint8_t* rdram, vaddr o, bool other = false) {
    const uint32_t index = (read_u8(rdram, o + cp::buffer_index) & 1) ^ (other ? 1 : 0);
    return read_u32(rdram, o + cp::buffers + 4 * index);
}

// Each tick left is worth `step` units of the old line's alpha, so start * step must stay within
// 255: 8 * 31 is 248 and 20 * 12 is 240. The start must also stay below 128, because the counter
// is read back as a signed byte.
struct Fade {
    uint8_t start;
    uint8_t step;
    uint8_t rgb[3];
    uint32_t x, y, print_flags;
};
constexpr Fade centre{8, 31, {206, 196, 97}, 146, 190, 0x81};
constexpr Fade corner{20, 12, {255, 255, 255}, 20, 20, 0x80};

void print(uint8_t* rdram, recomp_context* ctx, const uint8_t rgb[3], uint32_t alpha, uint32_t x, uint32_t y,
           uint32_t flags, vaddr text) {
    fn::text_colour(rdram, ctx, uint32_t{rgb[0]}, uint32_t{rgb[1]}, uint32_t{rgb[2]}, alpha);
    fn::print_text(rdram, ctx, x, y, flags, ptr(text));
}

// The new line fades in over the old one for `start` ticks.
void cross_fade(uint8_t* rdram, recomp_context* ctx, const Fade& f) {
    const vaddr o = U32(ctx->r4);
    const vaddr counter = o + cp::block;
    // caption_draw clears new_line after the style routine returns, so the counter restarts once
    // for each new line.
    if (read_u8(rdram, o + cp::flags) & cp::new_line) write_u8(rdram, counter, f.start);
    const int8_t n = read_s8(rdram, counter);
    uint32_t old_alpha = 0, new_alpha = 255;
    if (n > 0) {
        old_alpha = static_cast<uint32_t>(n * f.step) & 0xFF;
        new_alpha = (255 - old_alpha) & 0xFF;
        // The count may pass below zero when several ticks went by: 1 - 3 is stored as 254, reads
        // back as -2 and ends the fade.
        write_u8(rdram, counter, static_cast<uint8_t>(n - read_s32(rdram, frame_ticks)));
    }
    if (new_alpha != 0) print(rdram, ctx, f.rgb, new_alpha, f.x, f.y, f.print_flags, current_buffer(rdram, o));
    if (old_alpha != 0) print(rdram, ctx, f.rgb, old_alpha, f.x, f.y, f.print_flags, current_buffer(rdram, o, true));
    // A nonzero result keeps the caption alive; caption_draw ends it on 0.
    ctx->r2 = 1;
}

// Shared by the three spawners, which differ only in the style number. It asks caption_create for
// an 8-byte style block and message style 0.
void spawn(uint8_t* rdram, recomp_context* ctx, int8_t style) {
    const uint32_t id = U32(ctx->r4), text = U32(ctx->r5), life = U32(ctx->r6), tag = U32(ctx->r7);
    const uint32_t group = arg_word(rdram, ctx, 4);
    const vaddr o = U32(fn::caption_create(rdram, ctx, id, ptr(text), life, 8u, static_cast<uint32_t>(style), 0u, tag,
                                           group));
    if (o == 0) return;
    // The style block has two layouts: the typed style keeps a float and a 16-bit count in it, the
    // cross-fade styles a single byte counter.
    if (style == 1) {
        write_f32(rdram, o + cp::block, 0.0f);
        write_u16(rdram, o + cp::block + 4, 0);
    } else {
        write_u8(rdram, o + cp::block, 0);
    }
}

} // namespace

RECOMP_FUNC void caption_find_separator(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(find_separator(rdram, U32(ctx->r4)));
}

RECOMP_FUNC void text_find_end(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = reg_of(find_end(rdram, U32(ctx->r4))); }

// Gives two results: the length without the separator in r2, and the address of the segment's end
// through the second argument.
RECOMP_FUNC void caption_segment_length(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), end_out = U32(ctx->r5);
    const vaddr end = U32(fn::caption_find_separator(rdram, ctx, ptr(start)));
    write_u32(rdram, end_out, end);
    ctx->r2 = end - start;
}

RECOMP_FUNC void caption_longest_segment(uint8_t* rdram, recomp_context* ctx) {
    const vaddr text = U32(ctx->r4), end = find_end(rdram, text);
    uint32_t longest = 0;
    // Stepping to e + 1 passes the separator, and after the last segment it passes `end`, which
    // stops the loop. Segments of 2 and 4 characters give 4; an empty text gives 0.
    for (vaddr p = text; p < end;) {
        const vaddr e = find_separator(rdram, p);
        longest = std::max(longest, e - p);
        p = e + 1;
    }
    ctx->r2 = longest;
}

// Copies into whichever buffer is current, so line_start, line_length and buffer_index must be up
// to date before the call.
RECOMP_FUNC void caption_copy_line(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr from = read_u32(rdram, o + cp::line_start), to = current_buffer(rdram, o);
    const uint32_t n = read_u8(rdram, o + cp::line_length);
    fn::memcpy(rdram, ctx, into(to), ptr(from), n);
    // The source has a separator or the end of the text here, so the copy needs its own zero. This
    // is the extra byte in each buffer's size.
    write_u8(rdram, to + n, 0);
}

RECOMP_FUNC void caption_next_line(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr end = read_u32(rdram, o + cp::line_end);
    if (read_u8(rdram, end) == 0) return;  // the last line stays
    const vaddr start = end + 1;
    write_u32(rdram, o + cp::line_start, start);
    // The address of line_end is handed over as the output, so this call also moves line_end on to
    // the new line.
    const uint32_t length = fn::caption_segment_length(rdram, ctx, ptr(start), into(o + cp::line_end));
    write_u8(rdram, o + cp::line_length, static_cast<uint8_t>(length));
    // The flip must come before the copy. The old line then stays untouched in the other buffer,
    // where the cross-fade finds it.
    write_u8(rdram, o + cp::buffer_index, read_u8(rdram, o + cp::buffer_index) ^ 1);
    fn::caption_copy_line(rdram, ctx, ptr(o));
    write_u8(rdram, o + cp::flags, read_u8(rdram, o + cp::flags) | cp::new_line);
}

// Measures the text, spawns an object big enough for the style block and both line buffers, then
// fills it in. Returns the object, or 0 if the spawn failed. The text must outlive the caption,
// since later lines are read from it.
RECOMP_FUNC void caption_create(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t id = static_cast<uint8_t>(ctx->r4);
    const vaddr text = U32(ctx->r5);
    const int16_t life = static_cast<int16_t>(ctx->r6);
    const uint32_t block_size = U32(ctx->r7);
    // Arguments past the fourth come from the caller's stack and are read before this function
    // opens its own frame.
    const int8_t style = static_cast<int8_t>(arg_word(rdram, ctx, 4));
    const uint8_t message_style = static_cast<uint8_t>(arg_word(rdram, ctx, 5));
    const uint32_t tag = arg_word(rdram, ctx, 6) & 0xFF, group = arg_word(rdram, ctx, 7);
    StackFrame frame(rdram, ctx, 8);
    // The record is built in the frame (fields by their object offsets) and copied in.
    const StagedTail record(rdram, ctx, cp::record, cp::record_size);
    const vaddr r = record.fields();
    // The frame's word serves only to receive the end of the first line.
    const uint32_t first_length = fn::caption_segment_length(rdram, ctx, ptr(text), into(frame.at(0)));
    const vaddr first_end = read_u32(rdram, frame.at(0));
    write_u8(rdram, r + cp::id, id);
    write_u32(rdram, r + cp::text, text);
    write_u8(rdram, r + cp::flags, cp::new_line);
    write_u32(rdram, r + cp::line_start, text);
    write_u32(rdram, r + cp::line_end, first_end);
    write_u8(rdram, r + cp::line_length, static_cast<uint8_t>(first_length));
    write_u8(rdram, r + cp::message_style, message_style);
    write_u8(rdram, r + cp::style, static_cast<uint8_t>(style));
    const uint32_t longest = U32(fn::caption_longest_segment(rdram, ctx, ptr(text)));
    // Each buffer takes longest + 1 bytes. With an 8-byte block and a longest line of 20, the
    // request is 90 bytes: 8 for the block, 42 for the buffers and 40 for the rest.
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, static_cast<uint32_t>(life), 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                uint32_t{cp::draw_index}, uint32_t{so::counts_down | so::second_class},
                                                uint32_t{cp::kind}, block_size + 2 * longest + 42, tag, group));
    ctx->r2 = reg_of(o);
    if (o == 0) return;
    record.copy_into(rdram, ctx, o);
    const vaddr buffer0 = o + cp::block + block_size, buffer1 = buffer0 + longest + 1;
    // These pointers depend on the new object's address, so they cannot be known before the spawn.
    write_u32(rdram, o + cp::style_block, o + cp::block);
    write_u32(rdram, o + cp::buffers, buffer0);
    write_u32(rdram, o + cp::buffers + 4, buffer1);
    // Both buffers start empty, so the first line of a cross-fade caption fades in over an empty
    // one.
    write_u8(rdram, buffer0, 0);
    write_u8(rdram, buffer1, 0);
    fn::caption_copy_line(rdram, ctx, ptr(o));
    // The calls since the spawn return their own results in r2, so the object's address is put
    // back.
    ctx->r2 = reg_of(o);
}

// Runs the style's routine from a table indexed by style and hands the list position back
// unchanged. Style -1 or an empty table entry draws nothing and keeps the caption, but new_line is
// still cleared.
RECOMP_FUNC void caption_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), o = U32(ctx->r5);
    const int8_t style = read_s8(rdram, o + cp::style);
    if (style != -1) {
        const vaddr routine = read_u32(rdram, cp::styles + 4 * static_cast<uint8_t>(style));
        if (routine != 0 && call_address(rdram, ctx, routine, o) == 0) {
            store(rdram, o, so::timer, int16_t{-1});  // the next update ends it
            ctx->r2 = reg_of(list);
            return;
        }
    }
    write_u8(rdram, o + cp::flags, read_u8(rdram, o + cp::flags) & ~cp::new_line);
    ctx->r2 = reg_of(list);
}

// The next-line message acts only on the caption whose id equals the first byte of the data, so
// several captions can be stepped separately. Other messages go to the routine for the caption's
// message style, if there is one.
RECOMP_FUNC void caption_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    if (message == cp::next_message) {
        if (read_u8(rdram, data) == read_u8(rdram, o + cp::id)) fn::caption_next_line(rdram, ctx, into(o));
        return;
    }
    const vaddr routine = read_u32(rdram, cp::message_styles + 4 * read_u8(rdram, o + cp::message_style));
    if (routine != 0) call_address(rdram, ctx, routine, o, data, message);
}

// The numbers 0, 1 and 2 index the style table that caption_draw reads, and 1 also selects the
// block layout in `spawn`.
RECOMP_FUNC void type_spawn_caption_centre(uint8_t* rdram, recomp_context* ctx) { spawn(rdram, ctx, 0); }
RECOMP_FUNC void type_spawn_caption_typed(uint8_t* rdram, recomp_context* ctx) { spawn(rdram, ctx, 1); }
RECOMP_FUNC void type_spawn_caption_corner(uint8_t* rdram, recomp_context* ctx) { spawn(rdram, ctx, 2); }

RECOMP_FUNC void caption_style_centre(uint8_t* rdram, recomp_context* ctx) { cross_fade(rdram, ctx, centre); }
RECOMP_FUNC void caption_style_corner(uint8_t* rdram, recomp_context* ctx) { cross_fade(rdram, ctx, corner); }

// Reveals the line a character at a time. The block's float gathers characters due and its 16-bit
// count holds those shown, so the pace follows frame time and not the number of calls.
RECOMP_FUNC void caption_style_typed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr acc = o + cp::block, count = o + cp::block + 4;
    if (read_u8(rdram, o + cp::flags) & cp::new_line) {
        write_u16(rdram, count, 0);
        write_f32(rdram, acc, 0.0f);
    }
    const int32_t length = read_u8(rdram, o + cp::line_length);
    float a = read_f32(rdram, acc);
    int32_t shown = read_s16(rdram, count);
    if (a < static_cast<float>(length)) {
        a += read_f32(rdram, cp::typed_rate) * read_f32(rdram, frame_time);
        // Whole characters move from the float to the count and the fraction waits for the next
        // call. From 0.5, a step of 2.0 gives 2.5: two characters are added and 0.5 is left. An
        // exact 1.0 also waits.
        while (a > 1.0f) {
            shown = std::min(shown + 1, length);
            a -= 1.0f;
        }
    }
    write_f32(rdram, acc, a);
    write_u16(rdram, count, static_cast<uint16_t>(shown));
    // Mods may give longer lines than the composed text holds: they are clipped.
    const int32_t fits = static_cast<int32_t>(cp::typed_buffer) - 7;
    // Only the drawn count is clipped; the stored one still runs to the full line length.
    const int32_t n = std::clamp(shown, 0, fits);
    StackFrame frame(rdram, ctx, cp::typed_buffer);
    const vaddr out = frame.at(0);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, out + i, read_u8(rdram, cp::typed_prefix + i));
    const vaddr line = current_buffer(rdram, o);
    for (int32_t i = 0; i < n; i++) write_u8(rdram, out + 4 + i, read_u8(rdram, line + i));
    write_u8(rdram, out + 4 + n, 0x20);
    write_u8(rdram, out + 5 + n, cp::cursor_glyph);
    write_u8(rdram, out + 6 + n, 0);
    static constexpr uint8_t green[3] = {0, 255, 0};
    print(rdram, ctx, green, 150, 15, 190, 0x80, out);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(caption_find_separator, 0x150CFD20, 0),
    GAME_FUNC(text_find_end, 0x150CFD5C, 0),
    GAME_FUNC(caption_segment_length, 0x150CFD84, 0),
    GAME_FUNC(caption_longest_segment, 0x150CFDB8, 0),
    GAME_FUNC(caption_copy_line, 0x150CFE3C, 0),
    GAME_FUNC(caption_next_line, 0x150CFE98, 0),
    GAME_FUNC(caption_create, 0x150CFF10, 0),
    GAME_FUNC(caption_draw, 0x150D0034, 0),
    GAME_FUNC(caption_message, 0x150D00C0, 0),
    GAME_FUNC(type_spawn_caption_centre, 0x150D0134, 0),
    GAME_FUNC(caption_style_centre, 0x150D01A0, 0),
    GAME_FUNC(type_spawn_caption_typed, 0x150D02B4, 0),
    GAME_FUNC(caption_style_typed, 0x150D032C, 0),
    GAME_FUNC(type_spawn_caption_corner, 0x150D04C4, 0),
    GAME_FUNC(caption_style_corner, 0x150D0534, 0),
};
} // namespace

extern const FunctionTable caption_functions = functions;

} // namespace game
