/*
 * Draws the multiplayer HUD for up to four views by appending commands to a display list and
 * printing text. The entry routine builds a table of scaled sizes in its stack frame, makes a Hud
 * object for this one call and returns the list's new end. Bits of a flags word choose the passes,
 * and their order matters: the two icon passes record bar lengths, the bar mode and whether items
 * are held, which the timer bars and held items use afterwards. Routines that write to the list
 * themselves return its new end, and the writer must be set up again from there.
 */
#include "game/hud/mp_hud.h"

#include <algorithm>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/hud/hud_draw.h"
#include "game/menus/match.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"
#include "game/characters/player_stats.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/text_queue.h"
#include "game/hud/time_displays.h"

namespace game {

namespace {

namespace mh = mp_hud;
namespace hr = hud_radar;
namespace vr = viewport_record;

// The loader's result when there is no texture to use. The sheet loads then leave the loaded flag
// at 0, and drawing from the sheet is skipped.
constexpr vaddr not_available = 0x80000000;
constexpr uint32_t max_views = 4;  // one timer-bar byte each
// Byte offsets into a character record.
constexpr uint32_t mode_word = 0x00, char_type = 0x04, hides_icon = 0x13C, health_byte = 0x1CA,
                   char_player_state = 0x31C, radar_colour = 0x328;
// Byte offsets into the record that char_player_state points to. That pointer can be 0.
constexpr uint32_t trigger_kind = 0x75, state_flags = 0x128, state_time = 0x12C, held_count = 0x19A,
                   icon_repeats = 0x1AE;

// The icon drawn for a player's trigger kind, in either icon pass.
struct Icon {
    int32_t n = -1;  // -1: none
    int32_t repeats = 1;
    // Texels added to the texture row's origin; only the status pass uses it.
    int32_t t_adjust = 0;
};

struct View {
    float top, bottom, left, right;
};

// Holds the state of one drawing call. Changes to the bar lengths stay in the object and are not
// written back to the game's memory.
class Hud {
public:
    // sizes: the HudSizeTable; loaded_flag: a stack byte the sheet loader
    // writes through its address.
    Hud(uint8_t* rdram, recomp_context* ctx, vaddr list, vaddr sizes, vaddr loaded_flag)
        : rdram_(rdram), ctx_(ctx), out_(rdram, list), sizes_(sizes), loaded_flag_(loaded_flag) {
        // The texture step sits directly behind the sizes in the table. A step of 1024 is one
        // texel per pixel.
        step_ = read_s32(rdram, sizes + 0x44);
        const int32_t last = read_s32(rdram, match::last_view_index);
        // The stored value is the last index, so 3 means four views and -1 none. The clamp also
        // keeps bars_ within its bounds.
        views_ = static_cast<uint32_t>(std::clamp<int32_t>(last + 1, 0, max_views));
        const View v0 = view(0);
        // The first view's width is used to centre text in the other views too, which relies on
        // all views being equally wide.
        w0_ = trunc_w_s(v0.right - v0.left);
        for (uint32_t v = 0; v < max_views; v++) bars_[v] = read_u8(rdram, mh::timer_bar_start + v);
    }

    // Runs the passes in drawing order. The setup list comes first because the passes change only
    // part of the drawing state.
    vaddr run() {
        out_.put(dl::call_display_list(mh::setup_dl));
        fn::text_colour(rdram_, ctx_, 255, 255, 255, 255);
        // 0x0C02 joins the three bits that lives_pass tests one by one: 0x0002, 0x0400 and 0x0800.
        // The 0x0014 below does the same for status_pass.
        if (flags() & 0x0C02) lives_pass();
        if (flags() & 0x0014) status_pass();
        if (flags() & 0x0004) state_pass();
        // Both conditions depend on the passes above: state_pass sets the bar mode and status_pass
        // the held flag, so these calls can't move up.
        if (bar_mode_ != 0) timer_bars();
        if (held_items_) held_items();
        if ((flags() & 0x0080) && read_u32(rdram_, mh::path_movers) != 0) race_texts();
        if (read_u8(rdram_, mh::map_hidden) == 0 && (flags() & 0x1000)) overview_map();
        if (read_u8(rdram_, mh::map_hidden) == 0 && (flags() & 0x0020)) {
            out_ = DisplayListWriter(rdram_, U32(fn::hud_radar_draw(rdram_, ctx_, into(out_.position()), step_,
                                                                    ptr(sizes_), 0x2C30u, 0u)));
        }
        return out_.position();
    }

private:
    uint16_t flags() const { return read_u16(rdram_, mh::flags); }
    // Looks up the scaled size of a length of n pixels. Entry 34 would already read the step at
    // byte 0x44, so n has to stay between 0 and 33.
    int32_t S(int32_t n) const { return read_s16(rdram_, sizes_ + 2 * static_cast<uint32_t>(n)); }
    View view(uint32_t v) const {
        const vaddr r = read_u32(rdram_, hr::viewports) + vr::size * v;
        return {read_f32(rdram_, r + vr::top), read_f32(rdram_, r + vr::bottom), read_f32(rdram_, r + vr::left),
                read_f32(rdram_, r + vr::right)};
    }
    static vaddr character(uint32_t i) { return hr::characters + character_record::size * i; }
    vaddr state(uint32_t v) const { return read_u32(rdram_, character(v) + char_player_state); }
    // Without a state record the kind is 0. A kind other than 0 therefore proves that state(v) can
    // be read, and several callers rely on this.
    int32_t kind(uint32_t v) const {
        const vaddr s = state(v);
        return s != 0 ? read_u8(rdram_, s + trigger_kind) & 0x7F : 0;
    }
    int32_t stat(uint32_t player, uint32_t field) const {
        return S32(fn::func_150859AC(rdram_, ctx_, player, field));
    }
    bool has_player(uint32_t v) const { return read_s8(rdram_, mh::slot_setup + v) != mh::no_player; }
    bool wide() const { return read_f32(rdram_, layout_scale_x) != 1.0f; }
    vaddr texture(uint32_t asset) { return U32(fn::asset_load_inflate(rdram_, ctx_, asset, nullptr, 3, 0)); }

    int32_t place_points(uint32_t v) const {
        const vaddr table = read_u32(rdram_, mh::place_points);
        if (table == 0) return 0;
        // The view's place is the index: place 2 reads the word at 0x20 + 8.
        return read_s32(rdram_, table + 0x20 + 4 * static_cast<uint32_t>(read_s8(rdram_, mh::view_places + v)));
    }

    // Rectangles in pixels, texture origins in texels, at the HUD's step.
    void clipped(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t s, int32_t t, int32_t step) {
        // Screen positions go out in quarter pixels and texture origins in 1/32 texel, so x = 10
        // becomes 40 and s = 16 becomes 512.
        clipped_texture_rectangle(out_, 4 * x0, 4 * y0, 4 * x1, 4 * y1, 32 * s, 32 * t, step, step);
    }
    void plain(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t s, int32_t t) {
        // The lower right corner goes in the first word and the upper left in the second, 12 bits
        // each. Nothing is clipped here: a negative position would wrap to a large one, so callers
        // must stay on the screen.
        out_.put(0xE4000000 | (U32(4 * x1) & 0xFFF) << 12 | (U32(4 * y1) & 0xFFF), (U32(4 * x0) & 0xFFF) << 12 |
                                                                                       (U32(4 * y0) & 0xFFF));
        out_.put(0xE1000000, U32(32 * s) << 16 | (U32(32 * t) & 0xFFFF));
        out_.put(0xF1000000, U32(step_) << 16 | (U32(step_) & 0xFFFF));
    }
    void load_sheet(uint32_t sheet, vaddr flag) {
        out_ = DisplayListWriter(rdram_, U32(fn::hud_icon_sheet_load(rdram_, ctx_, into(out_.position()), sheet,
                                                                     into(flag))));
    }
    // Icon n of a sheet drawn repeats times (at least once), 18 pixels apart
    // leftwards.
    void icons(const Icon& icon, int32_t x, int32_t y, int32_t h, int32_t extra_t) {
        // Sheets have three icons to a row, 25 texels apart. Icon 7 is column 1 of row 2, so s =
        // 25 and t comes from the table. Callers must drop an n of -1 before this.
        const int32_t column = icon.n % 3, row = icon.n / 3;
        const int32_t t = read_u8(rdram_, mh::row_t + static_cast<uint32_t>(row)) + extra_t;
        int32_t repeats = icon.repeats;
        do {
            if (sheet_loaded()) plain(x, y, x + S(22), y + h, 25 * column, t);
            x -= 18;
        } while (--repeats > 0);
    }
    int32_t row_height(int32_t n) const { return S(read_u8(rdram_, mh::row_height + static_cast<uint32_t>(n / 3))); }

    bool sheet_loaded() const { return read_u8(rdram_, loaded_flag_) != 0; }
    // Each pass uses its own texture, so what an earlier pass loaded no longer counts. requested_
    // notes the attempt and the flag byte its success, so a failed load is not mistaken for a
    // usable sheet.
    void reset_sheet() {
        requested_ = false;
        write_u8(rdram_, loaded_flag_, 0);
    }

    void lives_pass() {
        reset_sheet();
        for (uint32_t v = 0; v < views_; v++) {
            if (!has_player(v)) continue;
            const View vw = view(v);
            const int32_t left = trunc_w_s(vw.left);
            const int32_t y = trunc_w_s(static_cast<float>(S(6)) + vw.top);
            if (flags() & 0x0002) {
                // The first view with a player loads the digits and later views reuse them. A
                // failed load is not tried again in this pass.
                if (!requested_) {
                    requested_ = true;
                    const vaddr tex = texture(mh::digits_asset);
                    if (tex != not_available) {
                        score_texture_load(out_, tex, 32, false);
                        write_u8(rdram_, loaded_flag_, 1);
                    }
                    out_.put(0xEF002C3F, 0x00504244);
                    out_.put(dl::pipe_sync());
                    out_.put(dl::env_color(0xFFFFFF80));
                }
                const uint32_t lives = U32(stat(v, 3));
                const int32_t x = left + S(5);
                if (sheet_loaded()) {
                    // The digits lie four to a row: the low two bits choose the column and the
                    // rest the row. A count of 6 is column 2 of row 1.
                    clipped(x, y, x + S(5), y + S(7), read_u8(rdram_, mh::lives_s + (lives & 3)),
                            read_u8(rdram_, mh::lives_t + static_cast<uint32_t>(S32(lives) >> 2)), step_);
                }
            }
            if (flags() & 0x0400) {
                const vaddr record = read_u32(rdram_, mh::match_record);
                const int32_t score = record != 0 ? read_s16(rdram_, record + mh::view_scores + 2 * v) : 0;
                // The score goes left of the view's middle and the place points right of it. The
                // wide layout doubles both distances, from 8 to 16 and from 16 to 32.
                const int32_t x = w0_ / 2 + left - 8 - (wide() ? 8 : 0);
                fn::print_text(rdram_, ctx_, x, y, 0x41, ptr(mh::score_format), score);
            }
            if (flags() & 0x0800) {
                const int32_t x = w0_ / 2 + left + 16 + (wide() ? 16 : 0);
                fn::print_text(rdram_, ctx_, x, y, 0x41, ptr(mh::place_format), place_points(v));
            }
        }
    }

    // Chooses the icon from sheet 0 by trigger kind. held is only ever set, never cleared, so one
    // view with held items is enough to start that pass for the whole screen.
    Icon status_icon(uint32_t v, int32_t& held) const {
        const vaddr c = character(v);
        // Mode 31 is treated as kind 0, which lands in the default case and can still show the
        // room's icon.
        const int32_t code = read_s32(rdram_, c + mode_word) == 31 ? 0 : kind(v);
        Icon icon;
        switch (code) {
        case 9: icon.n = 0; break;
        case 20: case 63: icon.n = 3; break;
        case 21: icon.n = 7; break;
        case 22: icon.n = 1; break;
        case 24: case 65: icon.n = 6; break;
        case 32: icon.n = 5; break;
        case 33: icon.n = 12; break;
        case 34: icon.n = 9; break;
        case 35: icon.n = 10; break;
        case 36: icon.n = 13; break;
        case 37: icon.n = 14; break;
        case 38: case 58:
            // No icon here: these kinds have their items drawn by held_items from another texture.
            if (read_u8(rdram_, c + health_byte) != 0) held = 1;
            break;
        case 50: case 51:
            icon.n = 11;
            icon.repeats = read_s8(rdram_, state(v) + icon_repeats);
            break;
        // Listed so that it misses the default case; state_icon has an icon for this kind.
        case 56: break;
        case 64: icon = {4, 1, -3}; break;
        default:
            if (read_s32(rdram_, hud_draw_state::current_room) == 26) icon = {4, 1, 4};
        }
        // Comes last so that it overrides whatever was chosen above. A held flag that was set
        // stays set.
        if (read_u8(rdram_, c + hides_icon) != 0) icon.n = -1;
        return icon;
    }

    void status_pass() {
        reset_sheet();
        for (uint32_t v = 0; v < views_; v++) {
            if (!has_player(v)) continue;
            const View vw = view(v);
            const int32_t left5 = trunc_w_s(vw.left + static_cast<float>(S(5)));
            const int32_t right5 = trunc_w_s(vw.right - static_cast<float>(S(5)));
            const int32_t top5 = trunc_w_s(vw.top + static_cast<float>(S(5)));
            if (flags() & 0x0004) {
                const Icon icon = status_icon(v, held_items_);
                if (icon.n >= 0) {
                    if (!requested_) {
                        load_sheet(0, loaded_flag_);
                        requested_ = true;
                    }
                    int32_t h = row_height(icon.n), d = 0;
                    // Icon 4 loses a pixel at the top and bottom: with a row height of 20 it
                    // covers top5 + 1 to top5 + 19. Icon 1 loses only its last line.
                    if (icon.n == 4) {
                        d = 1;
                        h -= 2;
                    } else if (icon.n == 1) {
                        h -= 1;
                    }
                    icons(icon, right5 - S(25), top5 + d, h, icon.t_adjust);
                }
            }
            if (flags() & 0x0010) health_bars(v, left5, top5);
        }
    }

    void health_bars(uint32_t v, int32_t left5, int32_t top5) {
        // Until a status icon has asked for the sheet, each view loads it.
        if (!requested_) load_sheet(0, loaded_flag_);
        const int32_t hp = std::clamp(stat(v, 4), 0, mh::max_health);
        const int32_t x = left5 + S(22);
        // Two health units share a column, one in each bar, and an odd unit goes to the upper bar.
        // Health 5 gives lengths of 15 above and 10 below.
        const int32_t upper = 5 * ((hp + 1) >> 1), lower = 5 * (hp >> 1);
        // The right end stays at x and the bar grows to the left. A length of 0 is skipped so that
        // no empty rectangle is sent.
        if (upper != 0 && sheet_loaded()) plain(x - S(upper), top5, x, top5 + S(4), 49, 5);
        if (lower != 0 && sheet_loaded()) plain(x - S(lower), top5 + S(5), x, top5 + S(9), 49, 5);
    }

    // Chooses the icon from sheet 1 and, where the state is timed, records a bar for this view. A
    // bar can come without an icon.
    Icon state_icon(uint32_t v, int32_t& extra_t) {
        const vaddr s = state(v);
        Icon icon;
        const uint32_t time = s != 0 ? read_u16(rdram_, s + state_time) : 0;
        auto bar = [&](uint32_t value, int32_t mode) {
            // Lengths are kept in a byte, so only 0 to 255 survive. A time of 800 shifted right by
            // 4 gives 50 pixels, while the shift left by 3 fits for times up to 31.
            bars_[v] = static_cast<uint8_t>(value);
            // One mode serves all views, so the last view to record a bar decides it.
            bar_mode_ = mode;
        };
        if (read_s32(rdram_, character(v) + mode_word) == 30) {
            const uint8_t f = s != 0 ? read_u8(rdram_, s + state_flags) : 0;
            // The first set bit in this order wins, so 0x80 is preferred to 0x10. These icons
            // leave extra_t at the caller's 0, while those chosen by kind below use 3.
            if (f & 0x01) {
                icon.n = 6;
                bar(time >> 4, 1);
            } else if (f & 0x02) {
                icon.n = 3;
            } else if (f & 0x80) {
                icon.n = 0;
                bar(time >> 6, 1);
            } else if (f & 0x10) {
                icon.n = 9;
                bar(time << 3, 1);
            }
            return icon;
        }
        extra_t = 3;
        switch (kind(v)) {
        case 48: case 49:
            icon.n = 6;
            icon.repeats = read_s8(rdram_, s + icon_repeats);
            break;
        case 55: icon.n = 7; break;
        case 56: icon.n = 4; break;
        case 57: icon.n = 10; break;
        // Mode 2 belongs to a bar without an icon, which timer_bars places closer to the edge.
        case 62: bar(time >> 4, 2); break;
        default: break;
        }
        return icon;
    }

    void state_pass() {
        reset_sheet();
        for (uint32_t v = 0; v < views_; v++) {
            if (!has_player(v)) continue;
            const View vw = view(v);
            const int32_t right5 = trunc_w_s(vw.right - 5.0f), top5 = trunc_w_s(vw.top + 5.0f);
            int32_t extra_t = 0;
            const Icon icon = state_icon(v, extra_t);
            // Tested only after state_icon has run, because a view without an icon may still have
            // recorded a bar.
            if (icon.n < 0) continue;
            if (!requested_) {
                load_sheet(1, loaded_flag_);
                requested_ = true;
            }
            icons(icon, right5 - S(25), top5, row_height(icon.n), extra_t);
        }
    }

    void timer_bars() {
        out_.put(dl::pipe_sync());
        out_.put(0xEF002C3F, 0x0F0A4004);
        out_.put(0xFCFFFFFF, 0xFFFDF6FB);
        out_.put(0xFA000000, 0xFF0000FF);
        // The wider inset leaves room for the icon in the corner.
        const int32_t inset = bar_mode_ == 2 ? 15 : 30;
        for (uint32_t v = 0; v < views_; v++) {
            const int32_t n = bars_[v];
            if (n == 0) continue;
            const View vw = view(v);
            const int32_t x1 = trunc_w_s(vw.right) - inset, y = trunc_w_s(vw.top) + 10;
            // The lower right corner comes first. Whole pixels of 10 bits are shifted into
            // quarter-pixel fields, and the bar ends at x1, so it shrinks towards the right as n
            // falls.
            out_.put(0xF6000000 | (U32(x1) & 0x3FF) << 14 | (U32(y + 4) & 0x3FF) << 2,
                     (U32(x1 - n) & 0x3FF) << 14 | (U32(y) & 0x3FF) << 2);
        }
    }

    void held_items() {
        const vaddr tex = texture(mh::held_items_asset);
        // The texture is loaded through one tile and then described by another for drawing. The
        // syncs keep each change from overtaking the work before it.
        out_.put(0xFD100000, tex);
        out_.put(0xF5100000, 0x07094250);
        out_.put(dl::load_sync());
        out_.put(0xF3000000, 0x073FF000);
        out_.put(dl::pipe_sync());
        out_.put(0xF5101000, 0x00094250);
        out_.put(0xF2000000, 0x0007C07C);
        out_.put(dl::pipe_sync());
        out_.put(0xEF002C3F, 0x00504244);
        const int32_t room = read_s32(rdram_, hud_draw_state::current_room);
        for (uint32_t v = 0; v < views_; v++) {
            // The held flag speaks for the whole screen, so the kind is tested again for each
            // view. It also ensures that the state record read below exists.
            if (kind(v) != 38 && kind(v) != 58) continue;
            const View vw = view(v);
            int32_t x = trunc_w_s(vw.right) - 15;
            const int32_t y = trunc_w_s(vw.top) + 5;
            struct Cell {
                int32_t w, h, s, t;
            };
            // Width and height are indices for S, not final pixels; s and t are plain texels.
            constexpr Cell wide_cell{11, 14, 16, 15}, small_cell{5, 20, 6, 8}, other_cell{8, 9, 18, 3};
            const uint8_t type = read_u8(rdram_, character(v) + char_type);
            Cell cell = other_cell;
            // The room is tested before the type, so in these two rooms the wide cell is used for
            // types 117 and 177 too.
            if (room == 26 || room == 63 || type == 59) {
                cell = wide_cell;
            } else if (type == 117 || type == 177) {
                cell = small_cell;
            }
            for (uint32_t k = 0; k < read_u8(rdram_, state(v) + held_count); k++) {
                clipped(x, y, x + S(cell.w), y + S(cell.h), cell.s, cell.t, step_);
                x -= 11;
            }
        }
    }

    void race_texts() {
        const vaddr movers = read_u32(rdram_, mh::path_movers);
        const int32_t laps = read_s8(rdram_, mh::race_lap_count);
        for (uint32_t v = 0; v < views_; v++) {
            const vaddr m = movers + mh::mover_size * v;
            const View vw = view(v);
            const int32_t left = trunc_w_s(vw.left), y = trunc_w_s(vw.top) + 5;
            fn::text_colour(rdram_, ctx_, 255, 255, 255, 255);
            const int32_t last_lap = read_s32(rdram_, m + mh::mover_last_lap);
            if (last_lap > 0) fn::hud_print_time(rdram_, ctx_, left + 23, y + 25, last_lap, 0xC0);
            // The stored count is of finished laps, so a stored 2 shows as lap 3. In a race of
            // three laps a stored 3 gives 4, and the view counts as finished.
            const int32_t lap = static_cast<int8_t>(read_u8(rdram_, m + mh::mover_lap) + 1);
            const int32_t xm = left + w0_ / 2;
            if (lap > laps) continue;  // finished: only the last lap's time stays
            fn::print_text(rdram_, ctx_, xm, y, 0xC1, ptr(mh::race_place_format), place_points(v));
            fn::print_text(rdram_, ctx_, left + 29, y + 14, 0xC1, ptr(mh::lap_format), lap, laps);
            fn::hud_print_time(rdram_, ctx_, xm, trunc_w_s(vw.bottom) - 12, read_s32(rdram_, m + mh::mover_clock), 0xC0);
        }
    }

    void overview_map() {
        float ms = read_f32(rdram_, mh::map_scale);
        // n is the map's side in pixels. h is half a dot's side in quarter pixels, so dots are 2
        // pixels wide, or 3 in the wide layout.
        int32_t n = 64, h = 4;
        if (wide()) {
            ms *= read_f32(rdram_, mh::map_scale_wide);
            n = 99;
            h = 6;
        }
        // The map's centre in quarter pixels. The first view's right edge serves for all maps, so
        // the views must end at the same x.
        const int32_t mx = (trunc_w_s(view(0).right) - S(32)) * 4;
        const bool second = (read_u16(rdram_, mh::option_bits) & 0x40) != 0;
        const vaddr tex = texture(second ? mh::second_map_asset : mh::map_asset);
        out_.put(0xFD700000, tex);
        out_.put(0xF5700000, 0x07098260);
        out_.put(dl::load_sync());
        out_.put(0xF3000000, 0x077FF000);
        out_.put(dl::pipe_sync());
        out_.put(0xF5681000, 0x00098260);
        out_.put(0xF2000000, 0x000FC0FC);
        out_.put(0xEF002C3F, 0x00504244);
        const int32_t humans = read_s8(rdram_, hr::human_player_count);
        const int32_t participants = read_s8(rdram_, hr::participant_count);
        for (int32_t p = 0; p < humans; p++) {
            const uint32_t player = static_cast<uint32_t>(p);
            if (stat(player, 3) <= 0) continue;
            const int32_t my = (S(24) + trunc_w_s(view(player).top) + S(21)) * 4;
            out_.put(dl::pipe_sync());
            out_.put(dl::env_color(0xFFFFFF80));
            out_.put(0xFC129A25, 0xFF37FFFF);
            // mx and my are the centre, so the map starts half its side up and to the left. Dots
            // can then be placed from the centre directly.
            const int32_t corner = 4 * S(32);
            clipped_texture_rectangle(out_, mx - corner, my - corner, mx - corner + 4 * n, my - corner + 4 * n, 0, 0,
                                      step_, step_);
            out_.put(dl::pipe_sync());
            // Dots take a different colour combination from the map. As the next player's map
            // needs the first one again, both are set inside the loop.
            out_.put(0xFC62FEC5, 0xFFFFFBFD);
            for (int32_t i = 0; i < 25; i++) {
                const uint32_t who = static_cast<uint32_t>(i);
                const bool participant = i < participants;
                // The player's own dot is shown without further tests. Other participants need a
                // positive stat 3, and the rest of the 25 characters a radar colour other than 0.
                const bool shown = i == p || (participant && stat(who, 3) > 0) ||
                                   read_s8(rdram_, character(who) + radar_colour) != 0;
                if (!shown) continue;
                out_.put(dl::pipe_sync());
                // Green for the view's own player, red for other participants and white for the
                // rest.
                out_.put(dl::env_color(i == p ? 0x00FF00FF : participant ? 0xFF0000FF : 0xFFFFFFFF));
                const vaddr c = character(who);
                // The scaled position is cut to whole quarter pixels before it is added: 12.5
                // becomes 12, which is 3 pixels from the centre, plus the map's offset.
                const int32_t bx = trunc_w_s((static_cast<float>(mx) + read_f32(rdram_, mh::map_offset_x)) +
                                             static_cast<float>(trunc_w_s(read_f32(rdram_, c + 0x14) * ms)));
                const int32_t by = trunc_w_s((static_cast<float>(my) + read_f32(rdram_, mh::map_offset_y)) +
                                             static_cast<float>(trunc_w_s(read_f32(rdram_, c + 0x1C) * ms)));
                clipped_texture_rectangle(out_, bx - h, by - h, bx + h, by + h, 0, 0, 1024, 1024);
            }
        }
    }

    uint8_t* rdram_;
    recomp_context* ctx_;
    DisplayListWriter out_;
    vaddr sizes_;
    vaddr loaded_flag_;
    int32_t step_ = 1024;
    uint32_t views_ = 0;
    int32_t w0_ = 0;
    uint8_t bars_[max_views] = {};
    // 0 draws no bars; 1 and 2 differ in the distance from the view's right edge.
    int32_t bar_mode_ = 0;
    int32_t held_items_ = 0;
    bool requested_ = false;
};

} // namespace

RECOMP_FUNC void hud_icon_sheet_load(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const uint32_t sheet = U32(ctx->r5);
    const vaddr flag = U32(ctx->r6);
    // Cleared first, so the early return below leaves it at 0 and the caller draws nothing from
    // the sheet.
    write_u8(rdram, flag, 0);
    const vaddr tex = U32(fn::asset_load_inflate(rdram, ctx, mh::sheet_asset + sheet, nullptr, 3, 0));
    if (tex == not_available) {
        // The list's end is returned on failure too, since the caller goes on writing from
        // whatever comes back.
        ctx->r2 = reg_of(out.position());
        return;
    }
    score_icon_sheet_load(out, tex);
    out.put(0xEF00AC3F, 0x00504244);
    write_u8(rdram, flag, 1);
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void func_150918EC(uint8_t* rdram, recomp_context* ctx) {
    // The size table begins at 0x10 and the loaded flag lies directly behind it, in the last 8
    // bytes of the frame.
    StackFrame frame(rdram, ctx, 0x10 + hud_size_table_bytes + 8);
    const vaddr sizes = frame.at(0x10);
    // Must run before the Hud is made, because the constructor already reads the step from the
    // table.
    hud_size_table_build(rdram, sizes, sizes + 0x44);
    Hud hud(rdram, ctx, U32(ctx->r4), sizes, frame.at(0x10 + hud_size_table_bytes));
    ctx->r2 = reg_of(hud.run());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(hud_icon_sheet_load, 0x15091534, 0x3B8),
    GAME_FUNC(func_150918EC, 0x150918EC, 0),
};
} // namespace

extern const FunctionTable mp_hud_functions = functions;

} // namespace game
