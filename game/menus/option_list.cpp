/*
 * Draws a list of option values and lets the player change them, laid out either in rows or on a
 * closed curve round the screen. The caller's mask picks the options shown. The cursor, scroll,
 * arrows and fade live in game memory, so each call draws one frame and then moves that state on;
 * since values are drawn before input is handled, a change shows from the next call. The input
 * that is left is written back to the front-end record, where the caller can read it.
 */
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "game/frame.h"
#include "game/menus/menu_text.h"
#include "game/menus/screens.h"
#include "game/audio/sound_channels.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;
namespace sc = screens;

namespace {

constexpr uint32_t options = fe::checked_options, last_option = options - 1;
constexpr uint32_t shown_bits = (1u << options) - 1;
constexpr vaddr ease_scale = 0x800AB9E4, ease_offset = 0x800AB9E8;
constexpr vaddr forward_turn = 0x800ABA1C, backward_turn = 0x800ABA20;
constexpr vaddr arrow_wobble = 0x800ABA24, arrow_slide = 0x800ABA28;
constexpr vaddr numbered_label = 0x800AB89C, offset_number = 0x800AB8A0, plain_number = 0x800AB8A4,
                none_or_number = 0x800AB8A8, count_number = 0x800AB8AC, untimed_text = 0x800AB8B0,
                timed_number = 0x800AB8B4, thousands = 0x800AB8B8, minutes = 0x800AB8BC;
constexpr vaddr right_arrow = 0x800AB8C4, left_arrow = 0x800AB8C8;
constexpr int8_t special_forms = 122;
constexpr uint32_t moved_sound = 0x4FF;

float game_float(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

float sine(uint8_t* rdram, recomp_context* ctx, float x) {
    return fn::sinf(rdram, ctx, x);
}

float spline(uint8_t* rdram, recomp_context* ctx, vaddr points, int32_t segment, float t) {
    fn::catmull_rom_f(rdram, ctx, ptr(points), segment, t);
    return ctx->f0.fl;
}

int8_t option(uint8_t* rdram, uint32_t i) { return read_s8(rdram, fe::options + i); }
void set_option(uint8_t* rdram, uint32_t i, int32_t v) { write_u8(rdram, fe::options + i, static_cast<uint8_t>(v)); }
int8_t minimum(uint8_t* rdram, uint32_t i) { return read_s8(rdram, fe::options_min + i); }
int8_t maximum(uint8_t* rdram, uint32_t i) { return read_s8(rdram, fe::options_max + i); }
void changed(uint8_t* rdram) { write_u8(rdram, sc::options_changed, 1); }

// The shown options before option c: its list row and its ring segment.
int32_t shown_before(uint32_t mask, uint32_t c) { return std::popcount(mask & ((1u << c) - 1)); }

// Adding options first keeps the sum from falling below zero: step(0, -1) gives last_option.
uint32_t step(uint32_t c, int32_t by) { return (c + options + static_cast<uint32_t>(by)) % options; }

// The ring's points, 1..n round the screen, 0 and n+1, n+2 the curve's
// wrap copies, written as an x and a y array for the spline routine.
void ring_points(uint8_t* rdram, vaddr xs, vaddr ys, int32_t n) {
    const int32_t h = n / 2;
    // With n = 5, d is 130 / 4 - 5 = 27: the top is (148, 70), the right side has y 97 and 140,
    // and the left repeats them from the bottom up. With n = 4, d is 38 and the even count adds a
    // bottom point at (148, 146).
    int32_t d = (n < 4 || n % 2 == 0) ? 130 / (h + 1) : 130 / (h + 2);
    if (n >= 4) d -= 5;
    int32_t x[options + 3] = {}, y[options + 3] = {};
    int32_t k = 1;
    x[k] = 148;
    y[k++] = 70;
    const int32_t right = n % 2 != 0 ? (n - 1) / 2 : n / 2 - 1;
    int32_t last = 70;
    for (int32_t i = 0; i < right; i++) {
        last += i == 0 ? d : d + 16;
        x[k] = 222;
        y[k++] = last;
    }
    if (n % 2 == 0) {
        x[k] = 148;
        y[k++] = last + d;
    }
    for (int32_t i = right - 1; i >= 0; i--) {
        x[k] = 74;
        y[k++] = y[2 + i];
    }
    x[0] = x[n], y[0] = y[n];
    // The order matters for n = 1: point 2 is then the copy just written, and point 3 is taken
    // from it.
    x[n + 1] = x[1], y[n + 1] = y[1];
    x[n + 2] = x[2], y[n + 2] = y[2];
    for (int32_t i = 0; i < n + 3; i++) {
        write_f32(rdram, xs + 4 * U32(i), static_cast<float>(x[i]));
        write_f32(rdram, ys + 4 * U32(i), static_cast<float>(y[i]));
    }
}

// One option's value in the form its record asks for, at the pen.
void print_value(uint8_t* rdram, const MenuText& text, vaddr item, int8_t form, int32_t v, int32_t max) {
    const auto entry = [&](uint32_t k) { return frontend_text(rdram, k); };
    switch (form) {
    case -1: return;
    case 122: v == 0 ? text.print_here(none_or_number, entry(115)) : text.print_here(count_number, v); return;
    case 123:
        option(rdram, 3) >= 3 ? text.print_here(untimed_text, entry(45)) : text.print_here(timed_number, v);
        return;
    case 124: text.print_here(thousands, v * 1000); return;
    case 125: v >= 3 ? text.print_here(minutes, v, entry(114)) : text.print_here(entry(115)); return;
    case 126: text.print_here(plain_number, v); return;
    case 127: text.print_here(entry(v != 0 ? 1 : 0)); return;
    default: break;
    }
    // These forms carry the number to add: form -5 with value 2 prints 7.
    if (form < -1) {
        text.print_here(offset_number, v - form);
    } else if (v >= 0 && v <= max) {
        // A value outside its limits has no text; the clamp below mends it.
        text.print_here(entry(read_u8(rdram, item + 1 + U32(v))));
    }
}

// A text list has a label byte and then one text number for each value from 0 to max, the form
// byte being the one for 0. With max = 3 that makes 5 bytes; the other forms take just the label
// and the form.
uint32_t item_size(int8_t form, int32_t max) {
    if (form >= special_forms || form < 0) return 2;
    return 2 + U32(std::max(max, 0));
}

} // namespace

// r4 is the mask of shown options, r5 picks the ring over rows, r6 the arrows and r7 the alpha;
// the fifth argument, on the stack, turns on the highlight with its fade.
RECOMP_FUNC void func_151E3344(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mask = U32(ctx->r4) & shown_bits;
    const bool ring = ctx->r5 != 0, arrows = ctx->r6 != 0;
    const uint32_t alpha = U32(ctx->r7) & 0xFF;
    const bool highlight = (arg_word(rdram, ctx, 4) & 0xFF) != 0;
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0) return;
    const MenuText text{rdram, ctx};
    const int32_t ticks = read_s32(rdram, fe::frame_ticks);
    const int32_t n = std::popcount(mask);
    uint16_t input = read_u16(rdram, r + fr::input);
    // While the arrows still slide, up and down are dropped so that their target row stays put.
    if (arrows && read_f32(rdram, fe::option_arrow_phase) != 0.0f) input &= ~(menu_input::up | menu_input::down);

    StackFrame frame(rdram, ctx, 8 * (options + 3) + 16);
    const vaddr xs = frame.at(16), ys = frame.at(16 + 4 * (options + 3));
    if (ring && n > 0) ring_points(rdram, xs, ys, n);
    float scroll = read_f32(rdram, fe::option_scroll);
    // A sine between -1 and 1, halved and raised by 0.5, keeps t within 0 to 1 and eases the
    // motion along the curve.
    const float t = 0.5f * sine(rdram, ctx, scroll * game_float(rdram, ease_scale) - game_float(rdram, ease_offset)) + 0.5f;
    uint32_t cursor = std::min<uint32_t>(read_u8(rdram, fe::option_list_cursor), last_option);
    int32_t segment = shown_before(mask, cursor);
    if (segment >= n) segment = 0;

    int32_t flash = 255;
    uint32_t value_alpha = alpha;
    if (highlight) {
        // A change stores -255 and each call adds 92: -163 and -71 fade the old value out, then
        // 21, 113, 205 and 255 fade the new one in. The alpha follows the absolute value; 255 *
        // 255 / 256 is 254, so the test below lifts it to full.
        flash = std::min(read_s16(rdram, sc::value_flash) + 92, 255);
        value_alpha = U32(std::abs(flash)) * alpha / 256;
        if (value_alpha >= 254) value_alpha = 255;
    }
    write_u16(rdram, sc::value_flash, static_cast<uint16_t>(flash));

    vaddr item = sc::option_items;
    int32_t row = 0;
    for (uint32_t i = 0; i < options; i++) {
        const int8_t label = read_s8(rdram, item), form = read_s8(rdram, item + 1);
        const int32_t max = maximum(rdram, i);
        // Hidden options are still clamped and stepped over: the records vary in length, so the
        // next one is found only by adding this one's size.
        if ((mask >> i & 1) != 0) {
            int32_t x = 148, y = 70 + 34 * row++;
            if (ring) {
                x = trunc_w_s(spline(rdram, ctx, xs, segment, t));
                y = trunc_w_s(spline(rdram, ctx, ys, segment, t));
                // Later options take earlier segments, so the cursor's option gets segment 0. With
                // n = 5 and two shown options before the cursor, the order is 2, 1, 0, 4, 3.
                if (--segment < 0) segment += n;
            }
            text.colour({255, 255, 255}, value_alpha);
            text.pen(x, y);
            if (label >= 0) {
                if (const vaddr s = frontend_text(rdram, U32(label)); s != 0) text.print_here(s);
            } else if (label < -1) {
                text.pen(x, y + 9);
                text.print_here(numbered_label, -label);
                text.pen(x, y + 22);
            }
            int32_t v = option(rdram, i);
            if (i == cursor && scroll <= 0.0f) {
                text.colour({255, 255, 255}, value_alpha);
                if (highlight && flash < 0) v = read_s8(rdram, sc::value_prev);
            } else {
                text.colour({255, 255, 255}, highlight ? alpha : alpha / 4);
            }
            print_value(rdram, text, item, form, v, max);
        }
        if (option(rdram, i) < minimum(rdram, i)) {
            set_option(rdram, i, minimum(rdram, i));
            changed(rdram);
        } else if (option(rdram, i) > max) {
            set_option(rdram, i, max);
            changed(rdram);
        }
        item += item_size(form, max);
    }

    // No input while a changed value fades in.
    if (flash != 255) input = 0;
    write_u16(rdram, r + fr::input, input);

    const uint32_t before = cursor;
    const int32_t old_value = option(rdram, cursor);
    float speed = read_f32(rdram, fe::option_scroll_speed);
    bool backwards = false;
    // Input counts only at rest. Turning the ring back moves the cursor at once and starts scroll
    // at 1, while going forward starts at 0 and moves the cursor when scroll reaches 1.
    if (scroll <= 0.0f) {
        int32_t v = old_value;
        const auto back = [&](float new_scroll, float new_speed) {
            cursor = step(cursor, -1);
            scroll = new_scroll;
            speed = new_speed;
            backwards = true;
        };
        if (ring) {
            if ((input & menu_input::up) != 0) {
                v++;
            } else if ((input & menu_input::down) != 0) {
                v--;
            } else if ((input & menu_input::right) != 0) {
                speed = game_float(rdram, forward_turn);
            } else if ((input & menu_input::left) != 0) {
                back(1.0f, game_float(rdram, backward_turn));
            }
        } else {
            if ((input & menu_input::left) != 0) {
                v--;
            } else if ((input & menu_input::right) != 0) {
                v++;
            } else if ((input & menu_input::down) != 0) {
                // A speed of 1 completes the step within this call once at least one tick has
                // passed, so rows change without a scroll.
                speed = 1.0f;
            } else if ((input & menu_input::up) != 0) {
                back(0.0f, speed);
            }
        }
        if (v != old_value) {
            set_option(rdram, before, v);
            changed(rdram);
            if (before == 2) set_option(rdram, 3, 2);
        }
        if ((input & 0x0F) != 0) fn::sound_play(rdram, ctx, moved_sound, 0x4650, 0x40, 0, 0);
        // A change by the player past a limit wraps round.
        if (option(rdram, cursor) < minimum(rdram, cursor)) {
            set_option(rdram, cursor, maximum(rdram, cursor));
            changed(rdram);
        } else if (option(rdram, cursor) > maximum(rdram, cursor)) {
            set_option(rdram, cursor, minimum(rdram, cursor));
            changed(rdram);
        }
    }

    scroll += speed * static_cast<float>(ticks);
    if (scroll >= 1.0f) {
        cursor = step(cursor, 1);
        scroll = speed = 0.0f;
    } else if (scroll <= 0.0f) {
        scroll = speed = 0.0f;
    }
    write_f32(rdram, fe::option_scroll, scroll);
    write_f32(rdram, fe::option_scroll_speed, speed);
    // Hidden options are passed over in the direction of travel; the count ends the search after
    // one full round.
    for (uint32_t k = 0; mask != 0 && k < options && (mask >> cursor & 1) == 0; k++) cursor = step(cursor, backwards ? -1 : 1);

    // The fade starts only when the cursor stayed and the value still differs after wrapping: an
    // option whose two limits are equal wraps to itself and does not flash.
    if (cursor == before && option(rdram, cursor) != old_value) {
        write_u16(rdram, sc::value_flash, static_cast<uint16_t>(-255));
        write_u8(rdram, sc::value_prev, static_cast<uint8_t>(old_value));
    }
    write_u8(rdram, fe::option_list_cursor, static_cast<uint8_t>(cursor));

    if (!arrows) return;
    const int32_t at = shown_before(mask, cursor), arrow_row = read_s8(rdram, fe::option_arrow_row);
    float phase = read_f32(rdram, fe::option_arrow_phase);
    // With arrow_row 1, at 3 and phase 0.5, y is 70 + 34 + 34 = 138, halfway between rows 1 and 3.
    const int32_t y = trunc_w_s(70.0f + 34.0f * static_cast<float>(arrow_row) + phase * 34.0f * static_cast<float>(at - arrow_row));
    const int32_t spread = trunc_w_s(50.0f + 20.0f * sine(rdram, ctx, phase * game_float(rdram, arrow_wobble)));
    text.colour({255, 255, 255}, alpha);
    text.print(148 + spread, y, 1, right_arrow, 26);
    text.print(148 - spread, y, 1, left_arrow, 26);
    if (at != arrow_row) {
        phase += game_float(rdram, arrow_slide) * static_cast<float>(ticks);
        // The new row is stored only when the slide is complete, and phase 0 then lets up and down
        // through again.
        if (phase >= 1.0f) {
            write_u8(rdram, fe::option_arrow_row, static_cast<uint8_t>(at));
            phase = 0.0f;
        }
        write_f32(rdram, fe::option_arrow_phase, phase);
    }
}

} // namespace game
