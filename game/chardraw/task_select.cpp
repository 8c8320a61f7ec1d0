/*
 * Runs a scrolling task menu and appends its drawing commands to a display list. task_menu_draw is
 * the per-frame step: it handles the clear combination, then confirm and cancel, then takes a
 * direction from stick_repeat_dir, lets scroll move the list, and draws the rows last. The state
 * between frames lives in game memory under ts, and task_select_reset puts the scroll, clear and
 * blink parts of it back to their starting values. The outcome goes back in r2 as a chosen record
 * index, cancelled or still_open.
 */
#include "game/chardraw/task_select.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/frame.h"
#include "game/scripting/task_progress.h"
#include "game/kit.h"
#include "game/framework/script_progress.h"
#include "game/hud/glyphs.h"

namespace game {

namespace ts = task_select;

namespace {

constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint16_t c_down = 0x0004, c_up = 0x0008, button_r = 0x0010, button_l = 0x0020, button_z = 0x2000,
                   button_b = 0x4000;
constexpr int32_t clear_ticks = 60, blink_ticks = 30, stick_frames = 5, dead_zone = 20;
constexpr float scroll_end = 11.0f, scroll_speed = 1.25f, text_scale = 4096.0f;

struct Colour {
    uint32_t red, green, blue;
};
constexpr Colour red{255, 0, 0}, white{255, 255, 255};

// Measures a text: width and line height.
std::pair<int32_t, int32_t> measure(uint8_t* rdram, recomp_context* ctx, vaddr text) {
    StackFrame frame(rdram, ctx, 16);
    // The call fills three words; only the first two are used, as width and line height.
    fn::text_measure(rdram, ctx, ptr(text), into(frame.at(0)), into(frame.at(4)), into(frame.at(8)));
    return {read_s32(rdram, frame.at(0)), read_s32(rdram, frame.at(4))};
}

uint32_t text_length(uint8_t* rdram, vaddr text) {
    uint32_t n = 0;
    while (in_ram(text + n) && read_u8(rdram, text + n) != 0) n++;
    return n;
}

// list_end is the address of the word that holds the list's end, not the end itself. The new end
// is written back there so that the next text follows on.
void draw_text(uint8_t* rdram, recomp_context* ctx, vaddr list_end, float x, float y, vaddr text, Colour c,
               uint32_t alpha) {
    const uint32_t end = fn::func_150417AC(rdram, ctx, into(read_u32(rdram, list_end)), x, y, ptr(text), c.red, c.green, c.blue,
                                           alpha, text_scale, text_scale, text_length(rdram, text));
    write_u32(rdram, list_end, end);
}

// The record shown at list position t (its key is t).
int32_t record_at(uint8_t* rdram, recomp_context* ctx, int32_t t) {
    return static_cast<int32_t>(fn::task_index_of(rdram, ctx, t + 1));
}

// Moves the list by one step at a time. scroll_dir stays nonzero while the rows slide, and
// ts::selected changes only when the slide reaches its end, so presses made in between start
// nothing.
void scroll(uint8_t* rdram, int32_t n, int32_t dy, uint16_t pressed) {
    int32_t dir = read_s32(rdram, ts::scroll_dir);
    if (dir != 0) {
        const float ticks = static_cast<float>(read_s32(rdram, frame_ticks));
        // At one tick a frame the offset grows by 1.25, so eight frames give 10 and the ninth is
        // clamped to 11 and ends the step.
        const float offset = std::clamp(read_f32(rdram, ts::scroll_offset) + scroll_speed * dir * ticks, -scroll_end, scroll_end);
        write_f32(rdram, ts::scroll_offset, offset);
        if (std::fabs(offset) >= scroll_end) {
            const vaddr pad0 = read_u32(rdram, read_u32(rdram, ts::pad_records));
            // Z is read when the slide ends, not when it starts, so holding it at that moment
            // makes the step three positions.
            const int32_t step = (read_u16(rdram, pad0) & button_z) != 0 ? 3 : 1;
            int32_t selected = read_u8(rdram, ts::selected);
            if (dir == 1) {
                // Going back past 0 wraps the byte. With n = 10, 0 - 1 gives 255, which is above
                // n, and 255 + 10 cut to a byte is 9, the last position.
                selected = static_cast<uint8_t>(selected - step);
                if (selected > n) selected = static_cast<uint8_t>(selected + n);
            } else {
                selected = (selected + step) % n;
            }
            write_u8(rdram, ts::selected, static_cast<uint8_t>(selected));
            dir = 0;
            write_u32(rdram, ts::scroll_dir, 0);
            write_f32(rdram, ts::scroll_offset, 0.0f);
        }
    }
    // A step that has just ended lets this frame's press start the next.
    if (dir == 0) {
        int32_t start = 0;
        // Down is tested first and wins when both directions arrive in the same frame.
        if ((pressed & c_down) != 0 || dy == -1) {
            start = -1;
        } else if ((pressed & c_up) != 0 || dy == 1) {
            start = 1;
        }
        if (start != 0) {
            write_u32(rdram, ts::scroll_dir, static_cast<uint32_t>(start));
            write_f32(rdram, ts::scroll_offset, 0.0f);
        }
    }
}

} // namespace

RECOMP_FUNC void stick_repeat_dir(uint8_t* rdram, recomp_context* ctx) {
    const int32_t pad = static_cast<int16_t>(ctx->r4);
    const vaddr x_out = static_cast<vaddr>(ctx->r5), y_out = static_cast<vaddr>(ctx->r6);
    // Both outputs are cleared first, so the early return below reports a centred stick.
    write_u16(rdram, x_out, 0);
    write_u16(rdram, y_out, 0);
    // A timer left at 0 or below reads the stick now rather than after
    // counting down through the whole 16-bit range.
    const int16_t timer = static_cast<int16_t>(read_s16(rdram, ts::stick_timer) - 1);
    write_u16(rdram, ts::stick_timer, static_cast<uint16_t>(timer));
    if (timer > 0 || pad < 0 || pad > 3) return;
    // Reloading with 5 means the next four calls return zeros and the fifth reads the stick again.
    write_u16(rdram, ts::stick_timer, stick_frames);
    const vaddr record = read_u32(rdram, read_u32(rdram, ts::pad_records) + 4 * static_cast<uint32_t>(pad));
    auto step = [&](uint32_t at) {
        const int32_t v = read_s8(rdram, record + at);
        // The axis is cleared once read, so the same deflection is not seen twice. The dead zone
        // is exclusive: 20 gives 0 and 21 gives 1.
        write_u8(rdram, record + at, 0);
        if (v < -dead_zone) return -1;
        return v > dead_zone ? 1 : 0;
    };
    const int32_t x = step(2), y = step(3);
    write_u16(rdram, x_out, static_cast<uint16_t>(x));
    write_u16(rdram, y_out, static_cast<uint16_t>(y));
}

// ts::selected is left alone, so the highlighted position survives a reset.
RECOMP_FUNC void task_select_reset(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, ts::scroll_dir, 0);
    write_f32(rdram, ts::scroll_offset, 0.0f);
    write_u32(rdram, ts::clear_timer, 0);
    write_u8(rdram, ts::blink_timer, blink_ticks);
    write_u8(rdram, ts::blink_phase, 0);
}

RECOMP_FUNC void task_menu_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list_end = static_cast<vaddr>(ctx->r4);
    const uint16_t cancel = static_cast<uint16_t>(ctx->r5), confirm = static_cast<uint16_t>(ctx->r6);
    uint16_t pressed = read_u16(rdram, ts::pad_new_buttons);
    const int32_t n = static_cast<int32_t>(fn::task_table_count(rdram, ctx));
    const int32_t rows = std::min<int32_t>(n, ts::max_rows);
    const vaddr list = read_u32(rdram, list_end);
    // This command is appended before the check for an empty table, so the list grows by 8 bytes
    // even when no row is drawn.
    write_u32(rdram, list, 0xDE000000);
    write_u32(rdram, list + 4, ts::setup_list);
    write_u32(rdram, list_end, list + 8);
    // Without a task there is nothing to pick or to scroll through.
    if (n <= 0) {
        ctx->r2 = static_cast<gpr>(ts::still_open);
        return;
    }

    int32_t clear = read_s32(rdram, ts::clear_timer);
    // L and R must both be in the same frame's new buttons. Testing clear == 0 keeps the two
    // resets from running again while the message is up.
    if (clear == 0 && (pressed & (button_l | button_r)) == (button_l | button_r)) {
        clear = clear_ticks;
        fn::game_progress_clear(rdram, ctx);
        fn::room_scripts_reset(rdram, ctx);
    }
    if (clear != 0) {
        // Buttons are dropped for as long as the timer runs, including the frame that starts it,
        // so the L and R press cannot also confirm or cancel. The stick is not masked.
        pressed = 0;
        clear = std::max(0, clear - read_s32(rdram, frame_ticks));
    }
    write_u32(rdram, ts::clear_timer, static_cast<uint32_t>(clear));

    // Confirm is tested before cancel. A refused choice falls through, so the menu goes on as if
    // confirm had not been pressed.
    if ((pressed & confirm) != 0) {
        const int32_t r = record_at(rdram, ctx, read_u8(rdram, ts::selected));
        // A done task cannot be chosen; neither can a position without a record.
        if (r < static_cast<int32_t>(task_progress::task_count) && !progress_bit(rdram, r)) {
            ctx->r2 = static_cast<gpr>(r);
            return;
        }
    }
    if ((pressed & cancel) != 0 || (pressed & button_b) != 0) {
        ctx->r2 = static_cast<gpr>(ts::cancelled);
        return;
    }
    int32_t dy = 0;
    {
        StackFrame frame(rdram, ctx, 8);
        fn::stick_repeat_dir(rdram, ctx, 0, into(frame.at(0)), into(frame.at(2)));
        dy = read_s16(rdram, frame.at(2));
    }
    scroll(rdram, n, dy, pressed);

    const int32_t selected = read_u8(rdram, ts::selected);
    // Above the top the byte wraps round to the end of the list.
    int32_t t = static_cast<uint8_t>(selected - (rows - 1) / 2);
    if (t > n) t = static_cast<uint8_t>(t + n);
    int32_t blink = read_s8(rdram, ts::blink_timer) - read_s32(rdram, frame_ticks);
    if (blink <= 0) {
        blink = blink_ticks;
        write_u8(rdram, ts::blink_phase, read_u8(rdram, ts::blink_phase) ^ 1);
    }
    write_u8(rdram, ts::blink_timer, static_cast<uint8_t>(blink));

    const bool scrolling = read_s32(rdram, ts::scroll_dir) != 0;
    const float half_width = static_cast<float>(read_s32(rdram, ts::screen_width)) * 0.5f;
    float y = 1.0f;
    // Declared outside the loop because a header is drawn with the alpha of the row before it; on
    // the first row that is 0.
    uint32_t alpha = 0;
    for (int32_t row = 0; row < rows; row++, t = (t + 1) % n) {
        const int32_t r = record_at(rdram, ctx, t);
        const bool is_selected = t == selected;
        vaddr text = clear != 0 ? ts::clear_text : static_cast<vaddr>(fn::task_record_name(rdram, ctx, r));
        // The row keeps the name's width and height while the blink text
        // stands in for it, so the blinking text does not shift.
        const auto [width, height] = measure(rdram, ctx, text);
        if (clear == 0 && is_selected && progress_bit(rdram, r) && read_u8(rdram, ts::blink_phase) == 1) {
            text = ts::blink_text;
        }
        float line_y = y + 1.0f + read_f32(rdram, ts::scroll_offset);
        // The top bit of a record's id puts a header line above it. Both y and line_y move down by
        // the header's height, so this row and those after it make room.
        if ((static_cast<uint32_t>(fn::task_record_id(rdram, ctx, r)) & 0x80000000u) != 0) {
            const auto [header_width, header_height] = measure(rdram, ctx, ts::header_text);
            draw_text(rdram, ctx, list_end, half_width - static_cast<float>(header_width / 2), line_y, ts::header_text,
                      white, alpha);
            y += static_cast<float>(header_height);
            line_y += static_cast<float>(header_height);
        }
        // Fades the ends of the list: the first three rows get 64, 128 and 192, the last two 128
        // and 64. With 9 rows, rows 3 to 6 are at 255.
        if (row < 3) {
            alpha = 64 * static_cast<uint32_t>(row + 1);
        } else if (row > rows - 3) {
            alpha = static_cast<uint8_t>((rows - row) * 64);
        } else {
            alpha = 255;
        }
        if (text == 0) text = ts::empty_text;
        // The highlight is off while the list slides, since selected still names the old position
        // until the step ends. During a clear, all rows are red.
        const Colour colour = clear != 0 || (is_selected && !scrolling) ? red : white;
        draw_text(rdram, ctx, list_end, half_width - static_cast<float>(width / 2), line_y, text, colour, alpha);
        y += static_cast<float>(height);
    }
    ctx->r2 = static_cast<gpr>(ts::still_open);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stick_repeat_dir, 0x1503F9F0, 0),
    GAME_FUNC(task_select_reset, 0x1503FB08, 0),
    GAME_FUNC(task_menu_draw, 0x1503FB40, 0),
};
} // namespace

// extern is needed for other files to link to this, because a const at namespace scope is
// otherwise local to its file.
extern const FunctionTable task_select_functions = functions;

} // namespace game
