#pragma once
// The multiplayer HUD's console: a 320 × 240 view, the score displays'
// images planted, players' stats, texts and the zone's marker, and readers
// that turn the rectangles written back into what they show.
#include <map>
#include <string>
#include <vector>

#include "game/characters/player_stats.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/viewports.h"
#include "game/hud/hud_draw.h"
#include "game/hud/mp_hud.h"
#include "game/hud/text_queue.h"
#include "game/hud/time_displays.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/score_displays.h"
#include "game/menus/screen_rects.h"
#include "game/scripting/room_markers.h"
#include "hud/sprite_fixture.h"

namespace test {

namespace sd = game::score_display;
namespace mt = game::match;

// One texture rectangle: corners in layout units (10.2), texel origin.
struct Rect {
    int32_t x0, y0, x1, y1, s, t;
    uint32_t colour;  // the environment colour it is drawn with
};

class MultiplayerHud : public test::SpriteWords {
protected:
    static constexpr game::vaddr digits = 0x80500000, sheet_a = 0x80510000, sheet_b = 0x80520000,
                                 side_wide = 0x80530000, side_a = 0x80540000, side_b = 0x80550000;
    static constexpr game::vaddr record = 0x80560000, states = 0x80570000, markers = 0x80580000;
    static constexpr uint32_t grey = 0x40404040;
    static constexpr game::vaddr held_icons = 0x805A0000, map_image = 0x805B0000, places = 0x805D0000;

    std::map<std::pair<uint32_t, uint32_t>, int32_t> stats;  // (player, field) -> value

    void SetUp() override {
        SpriteWords::SetUp();
        write_f32(game::layout_scale_x, 1.0f);
        write_f32(game::layout_scale_y, 1.0f);
        const std::pair<uint32_t, game::vaddr> assets[] = {
            {game::score_assets::digits, digits},     {game::score_assets::icons_a, sheet_a},
            {game::score_assets::icons_b, sheet_b},   {game::score_assets::side_icons, side_wide},
            {game::score_assets::side_icons_narrow_a, side_a}, {game::score_assets::side_icons_narrow_b, side_b},
        };
        for (const auto& [id, at] : assets) test::plant_loaded_asset(rdram, id, at, 0x1000);
        // Team colours 0x10, 0x20, 0x30, 0x40 in red; digit glyph origins.
        for (uint32_t i = 0; i < 4; i++) write_u32(game::team_colours + 4 * i, (0x10 + 0x10 * i) << 24);
        for (uint32_t i = 0; i < 4; i++) write_u8(game::digit_columns + i, static_cast<uint8_t>(1 + i));
        for (uint32_t i = 0; i < 3; i++) write_u8(game::digit_rows + i, static_cast<uint8_t>(10 + i));
        write_u32(game::frontend::record, record);
        write_u8(sd::points_to_win, 5);
        neighbours.fake(game::fn::func_150859AC, [this](uint8_t*, recomp_context* ctx) {
            ctx->r2 = static_cast<gpr>(stats[{static_cast<uint32_t>(ctx->r4), static_cast<uint32_t>(ctx->r5)}]);
        });
        neighbours.fake(game::fn::print_text);
        neighbours.fake(game::fn::text_colour);
        for (uint32_t p = 0; p < 4; p++) write_u32(character(p) + mt::char_player_state, states + 0x200 * p);
        teams(2, {0, 1});
        // The zone's centre: marker 73 at (100, 0, 160), x and z apart so a swap shows.
        write_u32(game::room_markers::table, markers);
        write_u16(game::room_markers::count, 1);
        write_u16(markers, 100);
        write_u16(markers + 4, 160);
        write_u8(markers + game::room_marker::id, sd::zone_marker_id);
        write_f32(sd::zone_radius_sq, 400.0f);
        write_u32(game::frame_state::ticks_total, 20);

        // The panels: two views side by side, 160 pixels each; icon rows with
        // t origins 0, 10 .. 40 and heights S[8] .. S[12].
        namespace mh = game::mp_hud;
        neighbours.fake(game::fn::hud_print_time);
        test::plant_loaded_asset(rdram, mh::held_items_asset, held_icons, 0x800);
        test::plant_loaded_asset(rdram, mh::map_asset, map_image, 0x1000);
        views(2);
        for (uint32_t r = 0; r < 5; r++) {
            write_u8(mh::row_t + r, static_cast<uint8_t>(10 * r));
            write_u8(mh::row_height + r, static_cast<uint8_t>(8 + r));
        }
        write_u32(mh::place_points, places);
    }

    void views(uint32_t n) {
        namespace vr = game::viewport_record;
        write_u32(mt::last_view_index, n - 1);
        for (uint32_t v = 0; v < n; v++) {
            const game::vaddr r = records + vr::size * v;
            write_f32(r + vr::left, 160.0f * static_cast<float>(v));
            write_f32(r + vr::right, 160.0f * static_cast<float>(v + 1));
            write_f32(r + vr::top, 0.0f);
            write_f32(r + vr::bottom, 240.0f);
        }
    }
    game::vaddr draw() { return U32(call(game::func_150918EC, list)); }
    void draw_flags(uint16_t f) { write_u16(game::mp_hud::flags, f); }
    std::vector<Words> fills(game::vaddr end) { return only(words(end), 0xF6); }
    game::vaddr state(uint32_t p) { return states + 0x200 * p; }

    static game::vaddr character(uint32_t p) { return mt::character_records + game::character_record::size * p; }

    void teams(int8_t count, std::vector<int8_t> player_teams) {
        write_u8(mt::team_count, static_cast<uint8_t>(count));
        write_u8(mt::player_count, static_cast<uint8_t>(player_teams.size()));
        for (uint32_t p = 0; p < player_teams.size(); p++) {
            write_u8(mt::player_team_table + p, static_cast<uint8_t>(player_teams[p]));
            stats[{p, 3}] = 3;  // lives
        }
    }

    std::vector<Rect> rects(game::vaddr end) {
        std::vector<Rect> out;
        uint32_t colour = 0;
        const std::vector<Words> all = words(end);
        for (size_t i = 0; i < all.size(); i++) {
            if (all[i].w0 >> 24 == 0xFB) colour = all[i].w1;
            if (all[i].w0 >> 24 != 0xE4) continue;
            const Words& a = all[i];
            const uint32_t st = all[i + 1].w1;
            out.push_back({static_cast<int32_t>(a.w1 >> 12 & 0xFFF), static_cast<int32_t>(a.w1 & 0xFFF),
                           static_cast<int32_t>(a.w0 >> 12 & 0xFFF), static_cast<int32_t>(a.w0 & 0xFFF),
                           static_cast<int32_t>(st >> 16) / 32, static_cast<int32_t>(st & 0xFFFF) / 32, colour});
        }
        return out;
    }
    // The tally rows as text: a team's colour starts a group, "C" a coloured
    // mark, "g" a grey one, "X" the cross of a team that is out.
    std::string tallies(game::vaddr end) {
        std::string out;
        uint32_t group_colour = 0;
        for (const Rect& r : rects(end)) {
            if (r.colour != grey && r.colour != group_colour) {
                if (!out.empty()) out += '|';
                group_colour = r.colour;
            }
            if (r.s == 14 && r.t == 16) out += r.colour == grey ? 'g' : 'C';
            if (r.s == 48 && r.t == 20) out += 'X';
        }
        return out;
    }
    std::vector<uint32_t> printed_values() {
        std::vector<uint32_t> out;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::print_text)) out.push_back(c.raw().stack[0]);
        return out;
    }
    game::vaddr tally(int32_t highlight, bool live, int32_t base = 800) {
        return U32(call(game::mp_tally_marks_draw, list, base, highlight, 1, live ? 1 : 0));
    }
    game::vaddr hud(uint32_t alpha = 0xC0) { return U32(call(game::mp_round_hud_draw, list, 0, alpha)); }
    // Team 0's score number drawn by the round HUD: (column, row) of each
    // glyph, the mark first.
    std::vector<std::pair<int32_t, int32_t>> number_glyphs(game::vaddr end) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Rect& r : rects(end)) {
            if ((r.colour & 0xFF) == 0xC0 && r.colour >> 24 == 0x10) out.emplace_back(r.s, r.t);
        }
        return out;
    }
};

} // namespace test
