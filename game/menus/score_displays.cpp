/*
 * Appends score graphics to a display list: a row of marks per team, a pair of side counts, and a
 * round HUD that scans the players and calls on the other two. The three drawing routines take the
 * list address in r4 and hand back the new end in r2, so each result has to be passed on to
 * whatever draws next. Live draws copy the scores into mp_saved_scores, and a later draw with the
 * live argument at zero shows those copies instead of reading player stats. Texture and mode
 * set-up carries over within the list, which makes the order of loads and rectangles matter.
 */
#include "game/menus/score_displays.h"

#include <algorithm>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/frame_routine.h"
#include "game/hud/external_routines.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/screen_rects.h"
#include "game/scripting/room_markers.h"
#include "game/kit.h"
#include "game/characters/player_stats.h"
#include "game/gfx/asset_loader.h"

namespace game {

namespace {

namespace sd = score_display;

// Compared with the result of texture() before each load. The tally and side-count routines return
// early on it, while the round HUD skips just the part that needed the texture.
constexpr vaddr not_available = 0x80000000;
constexpr int32_t one_texel = 1024;  // 5.10 step: a texel per pixel
constexpr uint32_t grey_marks = 0x40404040;

// The score displays' render set-ups.
constexpr DlCommand texel_times_env = {0xFC12FE25, 0xFFFFF3F9};
constexpr DlCommand digits_mode = {0xEF002C3F, 0x00504244};
constexpr DlCommand icon_sheet_mode = {0xEF00AC3F, 0x00504244};
constexpr DlCommand side_icons_mode = {0xEF000C3F, 0x00504244};

vaddr texture(uint8_t* rdram, recomp_context* ctx, uint32_t asset) {
    return U32(fn::asset_load_inflate(rdram, ctx, asset, nullptr, 3, 0));
}

// The sync comes first because rectangles queued earlier may still be drawing from the texture
// memory that the load replaces.
void load_icon_sheet(DisplayListWriter& out, vaddr sheet) {
    out.put(dl::pipe_sync());
    score_icon_sheet_load(out, sheet);
}

uint32_t team_colour(uint8_t* rdram, uint32_t team, uint32_t alpha) {
    // Entries are four bytes apart but just the first three are read; the opacity comes from the
    // caller.
    const vaddr c = team_colours + 4 * team;
    return dl::color_word(read_u8(rdram, c), read_u8(rdram, c + 1), read_u8(rdram, c + 2), alpha);
}

// Rectangles in layout pixels (y in 10.2 where the caller says so) through
// the score displays' rectangle routine, one texel a pixel.
struct Rects {
    uint8_t* rdram;
    recomp_context* ctx;
    DisplayListWriter& out;

    // Edges are in quarter pixels, while s and t are whole texels, scaled by 32 to give five
    // fraction bits. The routine writes to the list itself and returns its new end, so the writer
    // is rebuilt there. As out is a reference, the caller's writer moves along with it and both
    // can be mixed freely.
    void at_units(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t s, int32_t t) {
        const vaddr end = U32(fn::hud_texrect(rdram, ctx, into(out.position()), x0, y0, x1, y1, 0, s * 32, t * 32,
                                              one_texel, one_texel));
        out = DisplayListWriter(rdram, end);
    }
    void at_pixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t s, int32_t t) {
        at_units(4 * x0, 4 * y0, 4 * x1, 4 * y1, s, t);
    }
};

int32_t player_stat(uint8_t* rdram, recomp_context* ctx, uint32_t player, uint32_t field) {
    return S32(fn::func_150859AC(rdram, ctx, player, field));
}

int32_t player_count(uint8_t* rdram) { return read_s8(rdram, match::player_count); }
vaddr character(uint32_t player) { return match::character_records + character_record::size * player; }

// Up to the four teams a score is kept for.
uint32_t teams(uint8_t* rdram) {
    // The count is a signed byte: a negative one becomes 0, so the team loops draw nothing, and a
    // large one is cut to the number of teams that have a score slot and a mask bit.
    return static_cast<uint32_t>(std::clamp<int32_t>(read_s8(rdram, match::team_count), 0, sd::max_teams));
}

// Team columns share 292 pixels.
struct Columns {
    int32_t width;
    // Half a column in, then one column per team. Two teams give a width of 146 and centres at 73
    // and 219; four give a width of 73 and centres at 36, 109, 182 and 255.
    int32_t centre(uint32_t team) const { return width / 2 + static_cast<int32_t>(team) * width; }
};
Columns columns(uint8_t* rdram) {
    const int32_t n = read_s8(rdram, match::team_count);
    // The test keeps a zero or negative count out of the division. The quotient is rounded down,
    // so three teams get 97 pixels each and one pixel stays unused.
    return {n > 0 ? 292 / n : 292};
}

void saved_score(uint8_t* rdram, uint32_t i, int32_t value) {
    // Slots are 16 bits wide and read back with sign extension, so a small negative score survives
    // the round trip.
    write_u16(rdram, mp_saved_scores + 2 * i, static_cast<uint16_t>(value));
}
int32_t saved_score(uint8_t* rdram, uint32_t i) { return read_s16(rdram, mp_saved_scores + 2 * i); }

} // namespace

// Takes the list, the top edge in quarter pixels, a team to highlight, a load flag, and a live
// flag on the stack. With the load flag at zero the digits texture and its modes must already be
// set in the list, as mp_round_hud_draw does before its call.
RECOMP_FUNC void mp_tally_marks_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const int32_t base = S32(ctx->r5);
    const int32_t highlight = S32(ctx->r6);
    const bool load = static_cast<int8_t>(ctx->r7) != 0;
    const bool live = (arg_word(rdram, ctx, 4) & 0xFF) != 0;
    if (load) {
        const vaddr digits = texture(rdram, ctx, score_assets::digits);
        if (digits == not_available) {
            ctx->r2 = reg_of(out.position());
            return;
        }
        out.put(dl::pipe_sync());
        out.put(texel_times_env);
        score_texture_load(out, digits, 32, false);
        out.put(digits_mode);
    }
    // A team is out when none of its players has a life left. The mask
    // starts with all four teams' bits, so on a two-team layout the teams
    // that do not exist count as out: the icon sheet is set up, though only
    // the teams on the screen are crossed.
    uint32_t out_teams = 0;
    if (live) {
        out_teams = 0x0F;
        for (int32_t p = 0; p < player_count(rdram); p++) {
            const uint32_t player = static_cast<uint32_t>(p);
            if (player_stat(rdram, ctx, player, 3) != 0) {
                // Masking the shift keeps it defined for a negative team byte: -1 becomes bit 31,
                // which lies outside the four team bits and changes nothing.
                out_teams &= ~(1u << (read_s8(rdram, match::player_team_table + player) & 31));
            }
        }
    }
    Rects rects{rdram, ctx, out};
    const Columns cols = columns(rdram);
    const int32_t marks = read_s8(rdram, sd::points_to_win);
    for (uint32_t i = 0; i < teams(rdram); i++) {
        int32_t score = saved_score(rdram, i);
        if (live) {
            score = player_stat(rdram, ctx, i, 6);
            // Saved before the test for teams that are out and before the highlight is added, so
            // the stored value is the plain score for every team drawn or crossed.
            saved_score(rdram, i, score);
        }
        if (out_teams & (1u << i)) continue;
        // The highlight fills one mark more than the score. With a score of 2 out of 5, marks 0 to
        // 2 are coloured and 3 and 4 are grey. A highlight of -1 matches no team, which is how the
        // round HUD's blink makes the extra mark flash.
        if (static_cast<int32_t>(i) == highlight) score++;
        out.put(dl::pipe_sync());
        out.put(dl::env_color(team_colour(rdram, i, 255)));
        // Marks are 8 pixels apart, so half the row is 4 times their number. Five marks around
        // centre 73 start at 53 and the last one ends at 92.
        const int32_t x = cols.centre(i) - 4 * marks;
        for (int32_t k = 0; k < marks; k++) {
            // Colour is switched once, at the first unfilled mark, and stays grey for the rest of
            // the row. A score at or above the number of marks never reaches the switch.
            if (k == score) {
                out.put(dl::pipe_sync());
                out.put(dl::env_color(grey_marks));
            }
            // Only x is scaled by 4 here, since base already arrives in quarter pixels; 28 units
            // make a mark 7 pixels high.
            rects.at_units(4 * (x + 8 * k), base, 4 * (x + 8 * k + 7), base + 28, 14, 16);
        }
    }
    // Crosses get a pass of their own because the icon sheet takes the place of the digits
    // texture, which the marks above still needed. If the sheet is not available, the marks
    // already written are kept and returned.
    if (out_teams != 0) {
        const vaddr sheet = texture(rdram, ctx, score_assets::icons_b);
        if (sheet == not_available) {
            ctx->r2 = reg_of(out.position());
            return;
        }
        load_icon_sheet(out, sheet);
        out.put(icon_sheet_mode);
        for (uint32_t i = 0; i < teams(rdram); i++) {
            if (!(out_teams & (1u << i))) continue;
            out.put(dl::pipe_sync());
            out.put(dl::env_color(team_colour(rdram, i, 255)));
            const int32_t x = cols.centre(i);
            rects.at_units(4 * (x - 8), base - 24, 4 * (x + 8), base + 40, 48, 20);
        }
    }
    out.put(dl::pipe_sync());
    ctx->r2 = reg_of(out.position());
}

// Takes the list, the top edge in quarter pixels and a live flag. When the icons are not available
// it returns the list unchanged, and the saved scores are not updated either.
RECOMP_FUNC void mp_side_counts_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const int32_t base = S32(ctx->r5);
    const bool live = (U32(ctx->r6) & 0xFF) != 0;
    const uint16_t rules = read_u16(rdram, match::rule_flags);
    const vaddr record = read_u32(rdram, frontend::record);
    const int8_t kind = record != 0 ? read_s8(rdram, record + match::game_kind) : 0;
    // The wide texture holds the two icons side by side, so they differ in s. The narrow ones are
    // 16 texels across with the icons stacked, so they differ in t. Kind 8 picks its own narrow
    // texture whatever the rule bits say.
    const bool wide = !(rules & sd::second_icons) && kind != 8;
    const uint32_t asset = wide ? score_assets::side_icons
                                : (kind == 8 ? score_assets::side_icons_narrow_b : score_assets::side_icons_narrow_a);
    const vaddr icons = texture(rdram, ctx, asset);
    if (icons == not_available) {
        ctx->r2 = reg_of(out.position());
        return;
    }
    score_texture_load(out, icons, wide ? 32 : 16, true);
    out.put(side_icons_mode);
    out.put(dl::env_color(0xFFFFFFFF));

    // b belongs to side one and is printed on the left; a belongs to side zero and is printed on
    // the right.
    int32_t a = 0, b = 0, t = 0;
    if (live) {
        // Negative values count as zero, so one player cannot lower the sum of the side: 3, -1 and
        // 2 add up to 5.
        auto add = [&](bool side_one, int32_t v) { (side_one ? b : a) += std::max(v, 0); };
        if (rules & sd::side_scores) {
            a = player_stat(rdram, ctx, 0, 6);
            b = player_stat(rdram, ctx, 1, 6);
        } else if (rules & sd::side_lives) {
            for (int32_t p = 0; p < player_count(rdram); p++) {
                const uint32_t player = static_cast<uint32_t>(p);
                add(read_u8(rdram, character(player) + match::char_side) != 0, player_stat(rdram, ctx, player, 3));
            }
        } else {
            // Moves both icons 16 texels down the texture. Without a record the loop does not run
            // and both counts stay 0.
            t = 16;
            for (int32_t p = 0; p < player_count(rdram) && record != 0; p++) {
                const uint32_t player = static_cast<uint32_t>(p);
                add(read_s8(rdram, match::player_team_table + player) != 0,
                    read_s16(rdram, record + match::scores + 2 * player));
            }
        }
        // These are the slots the tally row uses for teams 0 and 1, so whichever routine draws
        // last decides what a later saved draw shows.
        saved_score(rdram, 0, a);
        saved_score(rdram, 1, b);
    } else {
        a = saved_score(rdram, 0);
        b = saved_score(rdram, 1);
    }
    Rects rects{rdram, ctx, out};
    const int32_t top = base - 16;
    if (wide) {
        rects.at_units(4 * 66, top, 4 * 82, top + 64, 16, t);
        rects.at_units(4 * 198, top, 4 * 214, top + 64, 0, t);
    } else {
        rects.at_units(4 * 66, top, 4 * 82, top + 64, 0, t);
        rects.at_units(4 * 198, top, 4 * 214, top + 64, 0, t + 16);
    }
    const MenuText text{rdram, ctx};
    text.colour({192, 192, 192}, 255);
    // Text is placed in whole pixels, one below the icon's top edge: a base of 800 gives a top of
    // 784 and a y of 197.
    const int32_t y = top / 4 + 1;
    text.print(79, y, 0x80, sd::side_format_left, b);
    text.print(211, y, 0x80, sd::side_format_right, a);
    ctx->r2 = reg_of(out.position());
}

namespace {

// What the round HUD's scan of the players found.
struct Flags {
    uint32_t marked = 0;  // bit per carrier or zone player
    bool zone = false;
    // -1 means no carrier. A default Flags therefore shows nothing, which the HUD relies on for
    // its blink.
    int32_t carrier_side = -1;
    uint32_t sides = 0;  // 0x01 side 1 carries, 0x02 side 0 carries, 0x04 side 1 holds
};

// The zone's centre (marker 73), when the room has it.
bool zone_centre(uint8_t* rdram, recomp_context* ctx, float& x, float& z) {
    // On either failure x and z are left untouched, so the caller has to test the result before
    // using them.
    const uint32_t index = U32(fn::room_marker_index_of_id(rdram, ctx, uint32_t{sd::zone_marker_id})) & 0xFF;
    if (index == room_markers::none) return false;
    // The position is returned through game-memory addresses, so the three floats need room on the
    // game's stack. The middle one is not used.
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr at = frame.at(0x10);
    if (U32(fn::room_marker_position(rdram, ctx, index, into(at), into(at + 4), into(at + 8))) == 0) return false;
    x = read_f32(rdram, at);
    z = read_f32(rdram, at + 8);
    return true;
}

// Besides returning flags this sets zone_occupied in the match options, so the caller clears that
// bit first to have it reflect the current scan.
Flags scan_players(uint8_t* rdram, recomp_context* ctx, uint16_t rules) {
    Flags f;
    bool centre_known = false, has_centre = false;
    float cx = 0, cz = 0;
    for (int32_t p = 0; p < player_count(rdram); p++) {
        const uint32_t player = static_cast<uint32_t>(p);
        const vaddr c = character(player);
        const vaddr state = read_u32(rdram, c + match::char_player_state);
        const int32_t side = read_s8(rdram, c + match::char_side);
        const bool holding = read_u8(rdram, c + 0x13C) != 0 || (state != 0 && (read_u8(rdram, state + 0x128) & 0x20));
        if (holding) {
            f.marked |= 1u << player;
            f.carrier_side = side;
        }
        // Under this rule each carrier is turned into a side bit at once and carrier_side is
        // reset, so both sides can show together. Without the rule the last carrier found wins.
        if (f.carrier_side != -1 && (rules & sd::carrier_sides)) {
            f.sides |= f.carrier_side == 0 ? 0x02 : 0x01;
            f.carrier_side = -1;
        }
        if (side == 1 && read_u32(rdram, c + 0x2E4) != 0 && (rules & sd::second_icons)) f.sides |= 0x04;
        if (state == 0 || (read_u8(rdram, state + 0x75) & 0x7F) != sd::zone_action) continue;
        f.marked |= 1u << player;
        // The marker is looked up at most once per scan, and not until a player needs it. A failed
        // lookup is remembered too, so it is not repeated for the next player.
        if (!centre_known) {
            has_centre = zone_centre(rdram, ctx, cx, cz);
            centre_known = true;
        }
        if (!has_centre) continue;
        const float dx = read_f32(rdram, c + 0x14) - cx, dz = read_f32(rdram, c + 0x1C) - cz;
        // Compares squared distances, which avoids a square root, and uses only two of the
        // coordinates. An offset of 6 and 7 gives 85, inside a squared radius of 100.
        if (dx * dx + dz * dz < read_f32(rdram, sd::zone_radius_sq)) {
            f.zone = true;
            write_u16(rdram, match::rule_options, read_u16(rdram, match::rule_options) | sd::zone_occupied);
        }
    }
    return f;
}

// A team's score: the mark, then its decimal digits without leading zeros.
void team_number(Rects& rects, uint8_t* rdram, int32_t x, int32_t base, int32_t value) {
    rects.at_units(4 * (x + 3), base, 4 * (x + 10), base + 28, 14, 16);
    // Five places are all the row has room for.
    value = std::clamp(value, 0, 99999);
    int32_t dx = x + 10;
    bool shown = false;
    for (int32_t place = 10000; place > 0; place /= 10) {
        const int32_t d = value / place % 10;
        // Skips zeros until a digit has been drawn, except in the last place. 305 skips two places
        // and draws 3, 0, 5; a value of 0 still draws one 0.
        if (d == 0 && !shown && place != 1) continue;
        shown = true;
        // Digits sit four to a row in the texture: 7 is column 3 of row 1.
        const int32_t s = read_u8(rdram, digit_columns + static_cast<uint32_t>(d % 4));
        const int32_t t = read_u8(rdram, digit_rows + static_cast<uint32_t>(d / 4));
        rects.at_units(4 * dx, base, 4 * (dx + 5), base + 28, s, t);
        dx += 6;
    }
}

} // namespace

RECOMP_FUNC void mp_round_hud_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const uint32_t alpha = U32(ctx->r6) & 0xFF;
    const uint16_t rules = read_u16(rdram, match::rule_flags);
    write_u16(rdram, match::rule_options, read_u16(rdram, match::rule_options) & ~sd::zone_occupied);
    out.put(dl::call_display_list(score_setup_dl));
    out.put(texel_times_env);
    // A single view puts the row at pixel 200, several views put it at 102; both values are in
    // quarter pixels.
    const int32_t base = read_s32(rdram, match::last_view_index) == 0 ? 800 : 408;
    const Columns cols = columns(rdram);

    Flags f = scan_players(rdram, ctx, rules);
    // Dark for 11 of every 32 ticks. Clearing the flags after the scan blanks the icons and the
    // marked players, but leaves zone_occupied steady in the options.
    if ((read_u32(rdram, frame_state::ticks_total) & 31) < 11) f = Flags{};  // the blink's dark phase
    write_u16(rdram, mp_marker_players, static_cast<uint16_t>(f.marked));

    Rects rects{rdram, ctx, out};
    vaddr digits = not_available;
    // Numbers and tally rows share one load of the digits, which is why the tally call below
    // passes 0 for its load flag.
    if (rules & (sd::team_numbers | sd::tally_rows)) {
        digits = texture(rdram, ctx, score_assets::digits);
        if (digits != not_available) {
            score_texture_load(out, digits, 32, false);
            out.put(digits_mode);
        }
    }
    if ((rules & sd::team_numbers) && digits != not_available) {
        for (uint32_t i = 0; i < teams(rdram); i++) {
            out.put(dl::pipe_sync());
            out.put(dl::env_color(team_colour(rdram, i, alpha)));
            team_number(rects, rdram, cols.centre(i), base, player_stat(rdram, ctx, i, 6));
        }
    }
    if (rules & sd::tally_rows) {
        out = DisplayListWriter(rdram, U32(fn::mp_tally_marks_draw(rdram, ctx, into(out.position()), base,
                                                                   f.carrier_side, 0u, 1u)));
    }
    if (f.zone || f.carrier_side != -1) {
        const vaddr sheet = texture(rdram, ctx, rules & sd::second_icons ? score_assets::icons_b : score_assets::icons_a);
        if (sheet != not_available) {
            load_icon_sheet(out, sheet);
            out.put(icon_sheet_mode);
            out.put(dl::env_color(0xFFFFFF00 | alpha));
            if (f.zone) rects.at_pixels(142, 3, 154, 18, 50, 51);
            // At most one carrier icon is drawn: the second icon set takes precedence, then the
            // tally layout, then the plain position lower down.
            if (f.carrier_side != -1 && (rules & sd::second_icons)) {
                rects.at_pixels(136, 3, 148, 18, 48, 42);
            } else if (f.carrier_side != -1 && (rules & sd::tally_rows)) {
                rects.at_pixels(142, 3, 154, 14, 50, 26);
            } else if (f.carrier_side != -1) {
                rects.at_pixels(142, 14, 154, 25, 50, 38);
            }
        }
    }
    if (f.sides != 0) {
        const bool narrow = (f.sides & 0x04) != 0;
        const vaddr icons = texture(rdram, ctx, narrow ? score_assets::side_icons_narrow_a : score_assets::side_icons);
        if (icons != not_available) {
            score_texture_load(out, icons, narrow ? 16 : 32, true);
            out.put(side_icons_mode);
            out.put(dl::env_color(0xFFFFFFFF));
            if (f.sides & 0x01) rects.at_units(4 * 40, base - 16, 4 * 56, base + 48, 0, 16);
            if (f.sides & 0x02) rects.at_units(4 * 236, base - 16, 4 * 252, base + 48, 16, 16);
            if (f.sides & 0x04) rects.at_pixels(148, 3, 160, 18, 0, 16);
        }
    }
    if (rules & sd::side_counters) {
        // Comes last because it loads its own icons over whatever texture the parts above were
        // using.
        out = DisplayListWriter(rdram, U32(fn::mp_side_counts_draw(rdram, ctx, into(out.position()), base, 1u)));
    }
    ctx->r2 = reg_of(out.position());
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(mp_round_hud_draw, 0x151E89A0, 0xCCC),
    GAME_FUNC(mp_tally_marks_draw, 0x151E966C, 0x6AC),
    GAME_FUNC(mp_side_counts_draw, 0x151E9D18, 0x444),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other source files refer
// to the table.
extern const FunctionTable score_display_functions = functions;

} // namespace game
