/*
 * Runs a coloured screen filter as a game object and builds the display list commands that copy
 * the frame buffer over a view. effect_class90_create fills the object in, and
 * screen_filter_update then counts down its life and swings its red level up and down. Drawing and
 * messages both go through one table of routines in game data: screen_filter_draw picks the row by
 * kind, screen_filter_message by the listener byte. screen_filter_pass takes the same list, object
 * and view arguments that screen_filter_draw hands on, and returns the advanced list position.
 */
#include "game/spray_effects/screen_filter.h"

#include <algorithm>
#include <cmath>

#include "game/frame.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/audio/sound_environment.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace sf = screen_filter;

// Converting a NaN, an infinity or an out-of-range float to an integer is undefined in C++, so
// non-finite values become 0 and the rest are clamped first.
int32_t trunc_i(float f) { return std::isfinite(f) ? static_cast<int32_t>(std::clamp(f, -1e9f, 1e9f)) : 0; }
// Quarter-pixel coordinate in a 12-bit field: 10 becomes 40, and 1024 wraps to 0.
uint32_t q(int32_t v) { return (static_cast<uint32_t>(v) * 4) & 0xFFF; }

// The routine a game-data row names, or 0 when the row is outside RAM.
vaddr table_routine(uint8_t* rdram, uint32_t index, uint32_t column) {
    // Rows are 8 bytes and column is a byte offset, so 0 gives the draw routine and 4 the message
    // routine.
    const vaddr row = sf::routine_table + 8 * index + column;
    return in_ram(row, 4) ? read_u32(rdram, row) : 0;
}

} // namespace

RECOMP_FUNC void effect_class90_create(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t kind = static_cast<uint8_t>(U32(ctx->r4));
    const int32_t frames = static_cast<int32_t>(U32(ctx->r5));
    const uint8_t red = static_cast<uint8_t>(U32(ctx->r6)), green = static_cast<uint8_t>(U32(ctx->r7));
    const uint8_t blue = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const uint8_t view = static_cast<uint8_t>(arg_word(rdram, ctx, 5));
    const uint8_t listener = static_cast<uint8_t>(arg_word(rdram, ctx, 6));
    const uint32_t extra = arg_word(rdram, ctx, 7) & 0xFF;
    // The arguments were copied out of ctx beforehand because the nested call is given the same
    // ctx. If no object is made, the fields are skipped and the caller gets 0.
    const vaddr o = U32(fn::object_create(rdram, ctx, sf::object_class, 0u, sf::base_size + extra, 0u, 0xFFu, 1u));
    if (o != 0) {
        write_u32(rdram, o + sf::frames_left, static_cast<uint32_t>(frames));
        write_u8(rdram, o + sf::kind, kind);
        write_u8(rdram, o + sf::red, red);
        write_u8(rdram, o + sf::green, green);
        write_u8(rdram, o + sf::blue, blue);
        write_u8(rdram, o + sf::rising, 0);
        write_u8(rdram, o + sf::listener, listener);
        write_u8(rdram, o + sf::view, view);
    }
    ctx->r2 = reg_of(o);
}

RECOMP_FUNC void screen_filter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int32_t ticks = read_s32(rdram, sf::frame_ticks);
    const int32_t left = read_s32(rdram, o + sf::frames_left);
    // A count of 0 means no time limit. Any other count loses the elapsed ticks, and reaching 0 or
    // less destroys the object, which must not be touched afterwards.
    if (left != 0) {
        const int32_t now = left - ticks;
        write_u32(rdram, o + sf::frames_left, static_cast<uint32_t>(now));
        if (now <= 0) {
            fn::object_destroy(rdram, ctx, into(o));
            return;
        }
    }
    if (read_u8(rdram, o + sf::listener) == 0) fn::sound_env_set_mode(rdram, ctx, 2u);
    const int32_t step = 2 * ticks;
    // Held as a wide integer so that passing either end shows before the value is narrowed to a
    // byte: with 2 ticks, 254 rises to 258 and is set to red_high, where a byte would have wrapped
    // to 2.
    int32_t red = read_u8(rdram, o + sf::red);
    if (read_u8(rdram, o + sf::rising) == 0) {
        red -= step;
        if (red < static_cast<int32_t>(sf::red_low)) {
            red = sf::red_low;
            write_u8(rdram, o + sf::rising, 1);
        }
    } else {
        red += step;
        if (red >= 256) {
            red = sf::red_high;
            write_u8(rdram, o + sf::rising, 0);
        }
    }
    write_u8(rdram, o + sf::red, static_cast<uint8_t>(red));
}

RECOMP_FUNC void screen_filter_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), o = U32(ctx->r5);
    const uint32_t view = U32(ctx->r6);
    const vaddr pass = table_routine(rdram, read_u8(rdram, o + sf::kind), 0);
    // A kind game data gives no pass draws nothing.
    ctx->r2 = pass == 0 ? reg_of(list) : call_address(rdram, ctx, pass, list, o, view);
}

RECOMP_FUNC void screen_filter_pass(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), o = U32(ctx->r5);
    const uint32_t view = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(U32(ctx->r6))));
    hooks::screen_pass_mark_flagged(rdram, ctx);
    vaddr cursor = start;
    // Each pair gets its own writer and cursor is updated straight after, because the calls
    // between the puts also take the list position and return a new one.
    const auto put = [&](uint32_t w0, uint32_t w1) {
        FrameListWriter dl(rdram, cursor);
        dl.put(w0, w1);
        cursor = dl.position();
    };
    put(0xE7000000, 0);
    put(0xFC119623, 0xFF2FFFFF);
    put(0xFA000100, uint32_t{read_u8(rdram, o + sf::red)} << 24 | uint32_t{read_u8(rdram, o + sf::green)} << 16 |
                        uint32_t{read_u8(rdram, o + sf::blue)} << 8 | 0xFF);
    cursor = U32(fn::gfx_set_scissor(rdram, ctx, into(cursor), view, 0u, 0u, 0u, 3u));
    StackFrame frame(rdram, ctx, 8);
    // Both othermode calls are given this byte's address, so the stack frame has to last until the
    // second one.
    write_u8(rdram, frame.at(0), 0);  // the sync flag: no sync owed
    cursor = U32(fn::rs_set_othermode(rdram, ctx, into(cursor), 0x00000C00u, 0x0F0A4004u, into(frame.at(0))));

    const vaddr record = read_u32(rdram, viewports) + viewport_record::size * read_u8(rdram, o + sf::view);
    // With a view record outside RAM the strips are left out, but the closing commands are still
    // written.
    if (in_ram(record, viewport_record::size)) {
        const int32_t w = trunc_i(read_f32(rdram, record + viewport_record::width));
        const int32_t h = trunc_i(read_f32(rdram, record + viewport_record::height));
        const uint32_t image_w0 = 0xFD100000 | (static_cast<uint32_t>(read_s32(rdram, screen_width) - 1) & 0xFFF);
        const vaddr frame_buffer = read_u32(rdram, framebuffer_table + 4 * (read_u8(rdram, frame_parity) & 1));
        struct Column {
            float left_add;
            int32_t width, rows;
        };
        // Column widths and row counts are bound by the 4096 bytes of texture memory at two bytes
        // a pixel: 256 by 8 fills it exactly. The 54-row column fits up to 36 pixels wide, as in a
        // 292-pixel view. A view of 256 or less has no second column.
        const Column columns[] = {{0.0f, std::min(w, 256), 8}, {256.0f, w - 256, 54}};
        for (const Column& c : columns) {
            if (c.width <= 0) break;
            const int32_t x0 = trunc_i(read_f32(rdram, record + viewport_record::left) + c.left_add);
            // Bytes per row rounded up to 8-byte words: 256 pixels give 64, 36 give 9.
            const uint32_t line = ((static_cast<uint32_t>(c.width) * 2 + 7) >> 3) & 0x1FF;
            int32_t y = trunc_i(read_f32(rdram, record + viewport_record::top));
            // At most one strip per row of the frame: a bottom that never
            // settles still ends the column.
            for (int32_t guard = 0; guard < 4096; guard++) {
                const float bottom = read_f32(rdram, record + viewport_record::top) + static_cast<float>(h);
                if (!(static_cast<float>(y) < bottom)) break;
                int32_t rows = c.rows;
                // The last strip is cut to fit: with a bottom of 230 and y at 226, 8 rows become
                // 4. If only a fraction of a row remains, rows truncates to 0 and the column ends.
                if (static_cast<float>(y + rows) > bottom) rows = trunc_i(bottom - static_cast<float>(y));
                if (rows <= 0) break;
                put(0xE7000000, 0);
                put(image_w0, frame_buffer);
                put(0xF5100000 | line << 9, 0x07080200);
                // The load takes inclusive last coordinates, hence the -1, while the rectangle
                // below takes exclusive ones.
                put(0xF4000000 | q(x0) << 12 | q(y), 0x07000000 | q(x0 + c.width - 1) << 12 | q(y + rows - 1));
                put(0xF5100000 | line << 9, 0x00080200);
                put(0xF2000000, q(c.width) << 12 | q(rows));
                put(0xE4000000 | q(x0 + c.width) << 12 | q(y + rows), q(x0) << 12 | q(y));
                put(0xE1000000, 0);
                put(0xF1000000, 0x04000400);
                y += rows;
            }
        }
    }
    put(0xE7000000, 0);
    cursor = U32(fn::rs_set_othermode(rdram, ctx, into(cursor), 0x00002C00u, 0x0F0A4004u, into(frame.at(0))));
    // Set on both sides of the hook: it runs with the finished list position in r2, and whatever
    // it leaves there is replaced for the caller.
    ctx->r2 = reg_of(cursor);
    hooks::screen_pass_rewrite(rdram, ctx);
    ctx->r2 = reg_of(cursor);
}

RECOMP_FUNC void screen_filter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr routine = table_routine(rdram, read_u8(rdram, o + sf::listener), 4);
    if (routine != 0) call_address(rdram, ctx, routine, o, data, code);
}

RECOMP_FUNC void broadcast_event33_group4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr data = U32(ctx->r4);
    const uint32_t code = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 8);
    // The broadcast takes a pointer to a list of class words, so the single word is copied to the
    // stack and passed with a count of 1.
    write_u32(rdram, frame.at(0), read_u32(rdram, sf::broadcast_class_word));
    fn::object_broadcast_classes(rdram, ctx, ptr(frame.at(0)), 1u, ptr(data), code);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_class90_create, 0x151A4FD0, 160),
    GAME_FUNC(screen_filter_update, 0x151A5070, 192),
    GAME_FUNC(screen_filter_draw, 0x151A5130, 64),
    GAME_FUNC(screen_filter_pass, 0x151A5170, 1124),
    GAME_FUNC(screen_filter_message, 0x151A55D4, 72),
    GAME_FUNC(broadcast_event33_group4, 0x151A561C, 68),
};
} // namespace

extern const FunctionTable screen_filter_functions = functions;

} // namespace game
