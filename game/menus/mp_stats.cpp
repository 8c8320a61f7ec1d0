/*
 * Draws a table of match results, a row for each listed participant, by adding commands to a
 * display list whose position comes in r4 and whose new end goes back in r2. The Table struct
 * carries the list writer through the helpers; routines that add commands by themselves return a
 * new end, and the writer is rebuilt from it so that nothing is overwritten. The column icons are
 * drawn just before the first listed row. mp_stats_view draws the same table from recorded shots
 * at the overlay's alpha.
 */
#include <algorithm>

#include "game/gfx/display_list.h"
#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/overlays.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"
#include "game/gfx/asset_loader.h"
#include "game/menus/score_displays.h"

namespace game {

namespace m = match;

namespace {

constexpr vaddr side_colours = 0x800ABA90;
constexpr vaddr place_format = 0x800ABAA8, score_format = 0x800ABAAC, accuracy_format = 0x800ABAB0,
                kills_format = 0x800ABAB8, fixed_kind_format = 0x800ABABC, kind_value_format = 0x800ABAC0,
                deaths_format = 0x800ABAC4;
constexpr vaddr first_kind = 0x8008FD7C;
constexpr vaddr not_resident = 0x80000000;
constexpr uint32_t port_icons = 0x843, header_icons_a = 0x887, header_icons_b = 0x888;
constexpr DlCommand icon_combine = {0xFC12D225, 0xFFA7FFFF}, footer_combine = {0xFC12FE25, 0xFFFFF3F9};
constexpr DlCommand filtered_mode = {0xEF002C3F, 0x00504244}, point_mode = {0xEF000C3F, 0x00504244};
constexpr uint32_t rows = 4, one_texel = 0x400;
constexpr int32_t race_kinds[] = {11, 12};
constexpr int8_t not_listed_kind = 10, fixed_text_kind = 9, sideless_kind = 8;
constexpr uint16_t score_rule = 0x0001, footer_rules = 0x6340;

// The table's images and rectangles; a missing image ends the table for
// this frame with what is already written.
struct Table {
    uint8_t* rdram;
    recomp_context* ctx;
    DisplayListWriter out;

    // On false no command has been written for this image, so the list still ends cleanly; the
    // caller must then skip the icons that need it.
    bool load(uint32_t asset) {
        const vaddr image = U32(fn::asset_load_inflate(rdram, ctx, asset, nullptr, 3, 0));
        if (image == not_resident) return false;
        score_texture_load(out, image, 32, false);
        return true;
    }
    // A 16-texel-wide piece at texel (s, t), corners in pixels.
    void icon(int32_t s, int32_t t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Corners go out in quarter pixels and texel positions in 1/32 texel, so t = 16 becomes
        // 512; a step of 0x400 is one texel per pixel. The call returns the list's new end, so the
        // writer is made afresh from it.
        out = DisplayListWriter(rdram, U32(fn::hud_texrect(rdram, ctx, into(out.position()), 4 * x0, 4 * y0, 4 * x1,
                                                           4 * y1, 0, 32 * s, 32 * t, one_texel, one_texel)));
    }
    // The ports sit two by two on one sheet: q = 3 gives texel (16, 16). q must not be negative,
    // which both loops check before drawing.
    void port_icon(int32_t q, int32_t x0, int32_t y0) { icon((q & 1) * 16, (q >> 1) * 16, x0, y0, x0 + 16, y0 + 16); }
};

int32_t game_kind(uint8_t* rdram, vaddr record) { return record != 0 ? read_s8(rdram, record + m::game_kind) : 0; }
int32_t participant(uint8_t* rdram, uint32_t i) { return read_s8(rdram, m::participant_table + i); }

// A live table reads the character's player state, counting 0 shots when there is none; otherwise
// the count is at offset 6 of the participant's 12-byte hit record.
int32_t shots_of(uint8_t* rdram, vaddr record, uint32_t i, bool live) {
    if (!live) return read_s16(rdram, record + m::hit_records + 12 * i + 6);
    const vaddr state = read_u32(rdram, m::character_records + character_record::size * i + m::char_player_state);
    return state != 0 ? read_s16(rdram, state + m::shots_fired) : 0;
}

// Hits per hundred shots, 0 without shots, at most 9999.
int32_t accuracy(int32_t hits, int32_t shots) { return shots > 0 ? std::clamp(hits * 100 / shots, 0, 9999) : 0; }

// The column icons over the first row; false when an image is missing.
bool header(Table& t, int32_t kind, int32_t x0, int32_t h, bool scores) {
    if (!t.load(header_icons_a)) return false;
    t.out.put(point_mode);
    int32_t hx = x0 - 40;
    if (scores) {
        t.icon(16, 0, hx + 117, h, hx + 133, h + 16);
        hx += 30;
    }
    // Kind 1 has one column fewer, so its last icon moves 30 pixels left to stay over its numbers.
    // With x0 = 52 and no scores, c + 89 is 188 for kind 1 and 218 for the others, while the
    // numbers print at 196 and 226.
    int32_t c = hx + 117 - (kind == 1 ? 30 : 0);
    t.icon(0, 16, c + 89, h, c + 105, h + 15);
    if (kind == 1) c += 30;
    t.out.put(dl::pipe_sync());
    if (!t.load(header_icons_b)) return false;
    t.icon(16, 0, c, h, c + 16, h + 16);
    c += 29;
    t.icon(0, 0, c, h, c + 16, h + 16);
    if (kind != 1) t.icon(0, 16, c + 19, h, c + 51, h + 16);
    t.out.put(dl::pipe_sync());
    return true;
}

} // namespace

// r4 is the list position, r5 the first row's y, r6 the alpha in its low byte, and r7 whether
// shots are read live. Without a record r2 returns the position unchanged; after drawing it is set
// again, as the list has grown.
RECOMP_FUNC void mp_stats_table_draw(uint8_t* rdram, recomp_context* ctx) {
    Table t{rdram, ctx, DisplayListWriter(rdram, U32(ctx->r4))};
    const int32_t row = S32(ctx->r5);
    const uint32_t alpha = U32(ctx->r6) & 0xFF;
    const bool live = ctx->r7 != 0;
    ctx->r2 = t.out.position();
    const vaddr record = read_u32(rdram, frontend::record);
    if (record == 0) return;
    const int32_t kind = game_kind(rdram, record);
    const uint32_t env = 0xFFFFFF00 | alpha;

    // These kinds get only port icons, packed downwards without gaps for absent participants, and
    // a live table adds nothing.
    if (std::ranges::find(race_kinds, kind) != std::end(race_kinds)) {
        if (live) return;
        t.out.put(dl::pipe_sync());
        t.out.put(0xFB000000, env);
        t.out.put(icon_combine);
        if (t.load(port_icons)) {
            t.out.put(filtered_mode);
            int32_t y = 72;
            for (uint32_t i = 0; i < rows; i++) {
                if (const int32_t q = participant(rdram, i); q >= 0) {
                    t.port_icon(q, 72, y - 2);
                    y += 18;
                }
            }
        }
        ctx->r2 = t.out.position();
        return;
    }

    const uint16_t rules = read_u16(rdram, m::rule_flags);
    const bool scores = (rules & score_rule) != 0;
    const bool free_for_all = read_s8(rdram, m::free_for_all) != 0;
    const int32_t x0 = scores ? 26 : 52;
    int32_t y = read_u8(rdram, frontend::screen) != 0 && free_for_all ? row - 40 : row;
    const MenuText text{rdram, ctx};
    text.colour({255, 255, 255}, alpha);
    const bool in_game = read_s8(rdram, frontend_bank::number) == 2;
    const uint32_t place_base = in_game ? 9 : 94;
    t.out.put(dl::pipe_sync());
    t.out.put(0xFB000000, env);
    t.out.put(icon_combine);

    bool headed = false;
    for (uint32_t i = 0; i < rows; i++) {
        const int32_t q = participant(rdram, i);
        const int8_t character = read_s8(rdram, m::participant_kinds + i);
        const int32_t side = read_s8(rdram, m::player_team_table + i);
        if (q < 0 || character == not_listed_kind || (kind == sideless_kind && side == 0)) continue;
        // Heading waits for the first listed row, so a table with no rows gets no icons. The port
        // icons must load after header, which loads its own sheets; they then serve the rows that
        // follow.
        if (!headed) {
            headed = true;
            if (!header(t, kind, x0, y - 17, scores) || !t.load(port_icons)) {
                ctx->r2 = t.out.position();
                return;
            }
            t.out.put(filtered_mode);
        }
        // Each side has four bytes, the first three being red, green and blue. The mask keeps the
        // index inside 0 to 3, so side -1 uses entry 3.
        const vaddr colour = side_colours + 4 * static_cast<uint32_t>(side & 3);
        text.colour({read_u8(rdram, colour), read_u8(rdram, colour + 1), read_u8(rdram, colour + 2)}, alpha);
        t.port_icon(q, x0 + 8, y - 2);

        const int32_t hits = read_s16(rdram, record + m::hit_records + 12 * i);
        // Places are kept per participant in a free-for-all and per side otherwise. They count
        // from 1, so a stored 2 picks the base text plus 1, and a stored 0 is raised to the first
        // text.
        const uint32_t k = free_for_all ? i : static_cast<uint32_t>(side & 15);
        const int32_t place = std::max(read_s8(rdram, m::round_places + k) - 1, 0);
        text.print(x0, y, 0x81, place_format, frontend_text(rdram, place_base + static_cast<uint32_t>(place)));
        int32_t x = x0 + 88;
        if (scores) {
            text.print(x0 + 84, y, 0x81, score_format, static_cast<int32_t>(read_s16(rdram, m::saved_scores + 2 * (k & 3))));
            x += 30;
        }
        text.print(x, y, 0x81, accuracy_format, accuracy(hits, shots_of(rdram, record, i, live)));
        text.print(x + 26, y, 0x81, kills_format, static_cast<int32_t>(read_s16(rdram, record + m::scores + 2 * i)));
        int32_t deaths_x = x + 56;
        if (kind != 1) {
            // For the first participant first_kind can also ask for the fixed text, even when the
            // participant's own entry holds another kind.
            if (character == fixed_text_kind || (i == 0 && read_s8(rdram, first_kind) == fixed_text_kind)) {
                text.print(x + 56, y, 0x81, fixed_kind_format);
            } else {
                text.print(x + 56, y, 0x81, kind_value_format, static_cast<int32_t>(read_s16(rdram, record + m::hit_records + 12 * i + 4)));
            }
            deaths_x += 30;
        }
        text.print(deaths_x, y, 0x81, deaths_format, static_cast<int32_t>(read_s16(rdram, m::death_tally + 2 * i)));
        y += 15;
    }
    if ((rules & footer_rules) != 0) {
        t.out.put(0xDE000000, score_setup_dl);
        t.out.put(footer_combine);
        t.out = DisplayListWriter(rdram, U32(fn::mp_side_counts_draw(rdram, ctx, into(t.out.position()), 800,
                                                                     in_game ? 1 : 0)));
    }
    if (live && scores) {
        t.out = DisplayListWriter(rdram, U32(fn::mp_tally_marks_draw(rdram, ctx, into(t.out.position()), 800, -1, 1,
                                                                     in_game ? 1 : 0)));
    }
    ctx->r2 = t.out.position();
}

RECOMP_FUNC void mp_stats_view(uint8_t* rdram, recomp_context* ctx) {
    const int16_t alpha = read_s16(rdram, overlay::alpha);
    if (alpha == 0) {
        ctx->r2 = ctx->r4;
        return;
    }
    // The call leaves the list's new end in r2, which is this function's result too. The last
    // argument is 0, so shots come from the hit records.
    fn::mp_stats_table_draw(rdram, ctx, into(U32(ctx->r4)), 106, static_cast<int32_t>(alpha), 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(mp_stats_table_draw, 0x151EA15C, 0),
    GAME_FUNC(mp_stats_view, 0x151EB930, 0),
};
} // namespace

extern const FunctionTable mp_stats_functions = functions;

} // namespace game
