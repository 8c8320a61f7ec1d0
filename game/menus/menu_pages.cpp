/*
 * Draws the flat part of the front-end pages: titles, the game-kind drum, the player slots and the
 * saved-game picture. menu_page_view runs first, advances the page's own fade and goes by the
 * record's group, passing group 1 on to mp_menu_pages_draw. Every routine takes a display list
 * position and returns the next free one, which Page carries from step to step. The record's
 * station, flight and turn values steer what is shown, while fades and the cached picture live in
 * game memory between frames.
 */
#include <algorithm>
#include <cmath>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/display_list.h"
#include "game/kernel/heap.h"
#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/overlays.h"
#include "game/menus/screen_rects.h"
#include "game/menus/setup_screens.h"
#include "game/kit.h"
#include "game/characters/character_life.h"
#include "game/gfx/asset_loader.h"
#include "game/menus/panels.h"
#include "game/menus/screens.h"
#include "game/hud/trig.h"

namespace game {

namespace fe = frontend;
namespace fr = frontend_record;

namespace {

constexpr vaddr page_alpha = 0x800900D4;         // u8
// Stored as room plus one, so a byte of 0 matches no room and forces the first load.
constexpr vaddr picture_cached = 0x800E0C85;     // u8: saved room + 1 of the picture in the descriptor
constexpr vaddr picture_desc = 0x8009013C;       // a panel descriptor; its first word is the image
constexpr vaddr title_images = 0x800900BC;       // game data: a word per group-0 screen
constexpr vaddr slot_summaries = 0x800BE3F8;     // 16 bytes per slot: +8 -1 empty, +0xC saved room
constexpr vaddr panel_desc = 0x80090060;
constexpr vaddr mp_title_index = 0x800900F8;     // s8
constexpr vaddr join_fade = 0x800E0C88;          // 4 bytes
constexpr vaddr mp_title_images = 0x800900D8, kind_images = 0x800900FC;
constexpr vaddr big_title_scale = 0x800ABAEC, drum_base = 0x800ABAF0, drum_step = 0x800ABAF4, pulse_rate = 0x800ABAF8,
                pulse_phase = 0x800ABAFC, slide_factor = 0x800ABB00;
constexpr vaddr slot_format = 0x800ABAC8, partner_mark_format = 0x800ABACC, partner_format = 0x800ABAD0;
constexpr vaddr total_ticks = 0x800BE9AC;
constexpr vaddr not_resident = 0x80000000;
constexpr uint32_t frame_image = 0x7FB, icon_image = 0x887, second_title = 0x88C, slot_panel = 0x89E, joined_panel = 0x87B;
constexpr uint32_t slots_shown = 3, drum_kinds = 5, one_texel = 0x400;
constexpr DlCommand panel_mode = {0xEF002C3F, 0x00504244};

// White with the given alpha. Only the low byte is kept, so callers must rule out negative values
// first: -45 would show as 211.
uint32_t env(uint32_t alpha) { return 0xFFFFFF00 | (alpha & 0xFF); }
// A product of two alphas in 0..255, full from 254 on.
uint32_t alpha_of(uint32_t a, uint32_t b) {
    // Two full alphas give 65025 / 256 = 254, which is why 254 is raised to 255. Values of 255 and
    // 128 give 127.
    const uint32_t v = a * b / 256;
    return v >= 254 ? 255 : v;
}
// Pages fade with the carousel's turn: shown at 0 and 1, hidden midway.
uint32_t turn_alpha(uint8_t* rdram, vaddr record) {
    // Progress 0 gives 256, cut to 255; 0.25 gives 128 and 0.5 gives 0.
    return static_cast<uint32_t>(std::min(trunc_w_s(std::fabs((read_f32(rdram, record + fr::turn_progress) - 0.5f) * 512.0f)), 255));
}

// Carries the write position through a page. Routines that write commands themselves return a new
// position, and out has to be rebuilt from it or the next command would overwrite theirs.
struct Page {
    uint8_t* rdram;
    recomp_context* ctx;
    DisplayListWriter out;

    void panel(vaddr desc, int32_t x, int32_t y, int32_t columns, int32_t rows, float scale, int32_t offset) {
        out = DisplayListWriter(rdram, U32(fn::frontend_panel_draw(rdram, ctx, into(out.position()), ptr(desc), x, y,
                                                                   columns, rows, scale, offset)));
    }
    void image_panel(uint32_t image, int32_t x, int32_t y, int32_t columns, int32_t rows, float scale = 1.0f, int32_t offset = 0) {
        // The descriptor is shared by all image panels, so its image word is replaced before each
        // draw and its other fields stay as they are.
        write_u32(rdram, panel_desc, image);
        panel(panel_desc, x, y, columns, rows, scale, offset);
    }
    // Takes whole pixels and texels. Screen positions go out in quarter pixels and texture
    // positions in 32nds of a texel, so x 148 becomes 592 and s 47 becomes 1504. A negative dsdx
    // walks the texture backwards.
    void rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t s, int32_t t, int32_t dsdx) {
        out = DisplayListWriter(rdram, U32(fn::hud_texrect(rdram, ctx, into(out.position()), 4 * x0, 4 * y0, 4 * x1,
                                                           4 * y1, 0, 32 * s, 32 * t, dsdx, one_texel)));
    }
    vaddr image(uint32_t asset) { return U32(fn::asset_load_inflate(rdram, ctx, asset, nullptr, 3, 0)); }
    vaddr result() const { return out.position(); }
};

float cos_of(uint8_t* rdram, recomp_context* ctx, float a) {
    return fn::cosf(rdram, ctx, a);
}
float sin_of(uint8_t* rdram, recomp_context* ctx, float a) {
    return fn::sinf(rdram, ctx, a);
}

// The picture id of a saved room, from the room-picture table; read again
// only when the room changes.
void choose_picture(uint8_t* rdram, recomp_context* ctx, uint32_t room) {
    if (room + 1 == read_u8(rdram, picture_cached)) return;
    // The loader writes the table's address through a pointer into game memory, so the result cell
    // is taken from the game's stack.
    StackFrame frame(rdram, ctx, 0x18);
    const vaddr out = frame.at(0x10);
    write_u32(rdram, out, 0);
    const uint32_t bytes = U32(fn::asset_load_into(rdram, ctx, into(out), 2, 1, 29));
    const vaddr table = read_u32(rdram, out);
    // Entries are halfwords, so the byte count is halved. A failed load counts as no entries.
    const uint32_t entries = table != 0 ? bytes / 2 : 0;
    // A room beyond the table gets picture 0, which slot_picture_draw skips.
    write_u32(rdram, picture_desc, room < entries ? read_u16(rdram, table + 2 * room) : 0);
    // The table is needed for this one lookup only and is released here; the picture id stays in
    // the descriptor.
    if (table != 0) heap::free(rdram, ctx, table);
    write_u8(rdram, picture_cached, static_cast<uint8_t>(room + 1));
}

void drum_page(Page& p, uint8_t* rdram, recomp_context* ctx, vaddr r) {
    // Presets the fades of the player slot page on each drum draw, before the early return. Slot 0
    // starts at 0, fully in place, and the other three at 255, fully out, so they slide in when
    // that page opens.
    write_u32(rdram, join_fade, 0x00FFFFFF);
    if (read_f32(rdram, r + fr::flight) < 0.5f || read_s8(rdram, r + fr::in_view) != 4) return;
    const uint32_t a = alpha_of(read_u8(rdram, fe::alpha), read_u8(rdram, fe::screen_alpha));
    const float c = read_f32(rdram, drum_base), turn = read_f32(rdram, fe::option_arrow_phase);
    // The angle is the base step times (2 + turn), so a full turn shifts the drum by one base
    // step.
    float angle = c + (c + c * turn);
    int32_t y0 = 126 - trunc_w_s(cos_of(rdram, ctx, angle) * 52.0f);
    // Starting four kinds back puts the chosen kind in slot 5. With the cursor at 0 the slots run
    // 1, 2, 3, 4, 0.
    int32_t kind = read_s8(rdram, r + fr::kind_cursor) - 4;
    if (kind < 0) kind += drum_kinds;
    for (int32_t slot = 1; slot <= 7; slot++) {
        angle -= read_f32(rdram, drum_step);
        const int32_t y1 = 126 - trunc_w_s(cos_of(rdram, ctx, angle) * 52.0f);
        // Only the slots facing the viewer are drawn.
        if (y0 < y1) {
            // A slot 32 lines high is drawn at full size. One squeezed to 16 lines near the rim
            // gets a scale of 0.5.
            const float scale = static_cast<float>(y1 - y0) * 0.03125f;
            const int32_t centre = y0 + (y1 - y0) / 2;
            const uint32_t image = read_u32(rdram, kind_images + 4 * static_cast<uint32_t>(kind));
            p.out.put(dl::pipe_sync());
            p.out.put(0xFB000000, env(a));
            p.image_panel(image, 83, centre, 2, 1, scale, -1);
            // The highlight is drawn over the chosen kind only when the drum is at rest and the
            // menu cursor is on its row.
            if (turn == 0.0f && slot == 5 && read_s8(rdram, fe::menu_cursor) == 0) {
                int32_t t = static_cast<int32_t>(2 * read_u32(rdram, total_ticks)) & 0x7F;
                // Folds the 7-bit counter into a triangle wave: 64 becomes 63 and 126 becomes 1.
                if (t >= 64) t = 127 - t;
                // The factor runs from 63 to 252 out of 256, so the highlight never goes out fully
                // while the page is visible.
                p.out.put(0xFB000000, env(std::min<uint32_t>(a * static_cast<uint32_t>(3 * t + 63) / 256, 255)));
                p.image_panel(image + 2, 83, centre, 2, 1, scale, -1);
            }
        }
        kind = (kind + 1) % static_cast<int32_t>(drum_kinds);
        // The lower edge of this slot is the upper edge of the next, which keeps the drum free of
        // gaps.
        y0 = y1;
    }
}

void player_slot_page(Page& p, uint8_t* rdram, recomp_context* ctx, vaddr r) {
    const uint32_t screen_alpha = read_u8(rdram, fe::screen_alpha);
    const float wave = sin_of(rdram, ctx, static_cast<float>(read_u32(rdram, total_ticks) & 0x3F) * read_f32(rdram, pulse_rate) +
                                              read_f32(rdram, pulse_phase));
    // The sine is moved into 0 to 254 before it scales the screen alpha; the wave repeats every 64
    // ticks.
    const uint32_t pulse = screen_alpha * static_cast<uint32_t>(trunc_w_s((wave + 1.0f) * 127.0f)) / 256;
    // Station 7 shows two slots, at 112 and 184. Otherwise there are four, at 40, 112, 184 and
    // 256.
    const bool two = read_s8(rdram, r + fr::in_view) == 7;
    const int32_t first_x = two ? 112 : 40;
    const uint32_t slots = two ? 2 : 4;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr partners = frame.at(0x10);
    // The partner list is cleared first, so words the call leaves alone read as 0.
    for (uint32_t w = 0; w < 4; w++) write_u32(rdram, partners + 4 * w, 0);
    int32_t partnered = S32(fn::mp_partner_slots(rdram, ctx, into(partners)));
    uint32_t listed = 0;
    const int32_t joined = std::clamp<int32_t>(read_s8(rdram, fe::joined_count), 0, match::participants);
    const int32_t ticks = read_s32(rdram, fe::frame_ticks);
    const MenuText text{rdram, ctx};
    for (uint32_t s = 0; s < slots; s++) {
        const int32_t x = first_x + 72 * static_cast<int32_t>(s);
        // The index of the participant who holds this slot, or -1 if it is free. The first match
        // wins.
        int32_t found = -1;
        for (int32_t j = 0; j < joined && found < 0; j++) {
            if (read_s8(rdram, match::participant_table + static_cast<uint32_t>(j)) == static_cast<int32_t>(s)) found = j;
        }
        int32_t fade = read_u8(rdram, join_fade + s);
        const vaddr figure_slot = setup::frontend_figures + 4 * s;
        // Slot 0 is never created or removed here, and the others wait until its figure exists.
        if (s > 0 && read_u32(rdram, setup::frontend_figures) != 0) {
            // Tests the fade left by the previous draw. A slot still at 255 therefore gets its
            // figure one draw after a participant appears, when the panel has begun to move.
            if (fade != 255) {
                if (found >= 0 && found < 4 && read_u32(rdram, figure_slot) == 0) {
                    fn::frontend_figure_create(rdram, ctx, s,
                                               read_s8(rdram, setup::figure_kinds + static_cast<uint32_t>(found)));
                }
            } else if (const vaddr f = read_u32(rdram, figure_slot); f != 0) {
                // The leaving participant's panel has slid back: its figure goes.
                fn::char_remove(rdram, ctx, into(f), 1);
                // Clearing the word keeps the figure from being removed twice and lets a new one
                // be made if someone joins again.
                write_u32(rdram, figure_slot, 0);
            }
        }
        // Moves 8 per tick, towards 0 while the slot is held and towards 255 while it is free. The
        // whole way takes 32 ticks, and the clamp stops it at both ends.
        fade = std::clamp(fade + (found >= 0 ? -1 : 1) * 8 * ticks, 0, 255);
        write_u8(rdram, join_fade + s, static_cast<uint8_t>(fade));
        const int32_t y = 140 - trunc_w_s(static_cast<float>(fade) * read_f32(rdram, slide_factor));
        p.out.put(dl::pipe_sync());
        p.out.put(0xFB000000, env(screen_alpha));
        p.image_panel(slot_panel, x, y, 1, 1);
        // The pulsing outline and the second panel belong to a slot that is not fully taken, and
        // they vanish when the fade reaches 0.
        if (fade > 0) {
            p.out.put(0xFB000000, env(pulse));
            p.image_panel(slot_panel, x, y, 1, 1, 1.0f, 1);
            p.out.put(dl::pipe_sync());
            p.out.put(0xFB000000, env(alpha_of(screen_alpha, static_cast<uint32_t>(fade))));
            p.image_panel(joined_panel, x, 130, 1, 1);
        }
        text.colour({255, 255, 255}, screen_alpha);
        // Slots count from 0 in memory and from 1 on screen.
        text.print(x, 65, 0x80, slot_format, s + 1);
        // Partners are handed out to held slots in order until the count runs out. The mask keeps
        // the list index within the four words set aside.
        if (partnered > 0 && found >= 0) {
            partnered--;
            text.print(x, 168, 0, partner_mark_format, 0x38);
            text.print(x, 162, 0x81, partner_format, read_s32(rdram, partners + 4 * (listed++ & 3)) + 1);
        }
    }
}

} // namespace

RECOMP_FUNC void slot_picture_draw(uint8_t* rdram, recomp_context* ctx) {
    Page p{rdram, ctx, DisplayListWriter(rdram, U32(ctx->r4))};
    const uint32_t room = U32(ctx->r5);
    p.out.put(dl::pipe_sync());
    p.out.put(0xFB000000, env(read_u8(rdram, fe::alpha)));
    // If the frame is not loaded it is left out, and the icons and the room picture are still
    // drawn.
    if (const vaddr frame = p.image(frame_image); frame != not_resident) {
        // A 48 × 32 quarter of the frame, mirrored into the other three.
        p.out.put(0xFD100000, frame);
        p.out.put(0xF5100000, 0x07054260);
        p.out.put(0xE6000000, 0);
        p.out.put(0xF3000000, 0x075FF000);
        p.out.put(dl::pipe_sync());
        p.out.put(0xF5101800, 0x00054260);
        p.out.put(0xF2000000, 0x000BC07C);
        p.out.put(panel_mode);
        p.rect(100, 64, 148, 128, 0, 0, one_texel);
        // Begins at the last column, 47, and steps back one texel per pixel, so the right half
        // mirrors the left.
        p.rect(148, 64, 196, 128, 47, 0, -static_cast<int32_t>(one_texel));
    }
    p.out.put(dl::pipe_sync());
    if (const vaddr icons = p.image(icon_image); icons != not_resident) {
        score_texture_load(p.out, icons, 32, false);
        p.rect(148, 47, 164, 63, 0, 0, one_texel);
        p.rect(96, 47, 116, 63, 16, 16, one_texel);
    }
    // Must come before the descriptor is tested, because it fills in the picture id for this room.
    choose_picture(rdram, ctx, room);
    if (read_u32(rdram, picture_desc) != 0) {
        p.out.put(dl::pipe_sync());
        p.panel(picture_desc, 148, 96, 1, 2, 1.0f, 0);
    }
    ctx->r2 = p.result();
}

RECOMP_FUNC void mp_menu_pages_draw(uint8_t* rdram, recomp_context* ctx) {
    Page p{rdram, ctx, DisplayListWriter(rdram, U32(ctx->r4))};
    const vaddr r = read_u32(rdram, fe::record);
    // Set early so that a missing record hands the caller's position straight back.
    ctx->r2 = p.result();
    if (r == 0) return;
    const uint32_t pa = turn_alpha(rdram, r);
    p.out.put(dl::pipe_sync());
    const float flight = read_f32(rdram, r + fr::flight), speed = read_f32(rdram, r + fr::flight_speed);
    const int32_t in_view = read_s8(rdram, r + fr::in_view);
    // At rest the title follows the station. While moving, the last title is kept, except that
    // heading back from station 0 switches it to title 4.
    if (flight == 0.0f && speed == 0.0f) {
        write_u8(rdram, mp_title_index, static_cast<uint8_t>(in_view));
    } else if (in_view == 0 && speed < 0.0f) {
        write_u8(rdram, mp_title_index, 4);
    }
    // The index is the station byte as stored: every station has its word in
    // the title table (the two-player station 7 too), not only 0 to 4.
    const int32_t title = read_s8(rdram, mp_title_index);
    int32_t alpha = static_cast<int32_t>(pa), y = 106;
    if (in_view == 0) {
        // At station 0 the title fades as the flight goes on: 0.5 gives 105, and it is gone from
        // 0.85.
        alpha = 255 - trunc_w_s(flight * 300.0f);
    } else {
        y = 106 - trunc_w_s(flight * (title == 4 ? 68.0f : 76.0f));
    }
    const int32_t page = read_s8(rdram, r + fr::mp_prev_step);
    if (page != 3) {
        const uint32_t image = read_u32(rdram, mp_title_images + 4 * U32(title));
        // A title word of 0 means the station has no title image.
        if (alpha > 0 && image != 0) {
            p.out.put(0xFB000000, env(static_cast<uint32_t>(alpha)));
            if (title == 4) {
                p.image_panel(image, 148, y, 2, 2, read_f32(rdram, big_title_scale));
            } else {
                p.image_panel(image, 148, y, title == 0 ? 2 : 3, 1);
            }
        }
        // At full flight this is -45. The test keeps that from reaching env, which would turn it
        // into a visible alpha.
        if (const int32_t a = 255 - trunc_w_s(flight * 300.0f); a > 0) {
            p.out.put(dl::pipe_sync());
            p.out.put(0xFB000000, env(static_cast<uint32_t>(a)));
            p.image_panel(second_title, 148, 30, 3, 1);
        }
    }
    // Pages other than 0, 3 and 4 show only their titles.
    if (page == 0) {
        drum_page(p, rdram, ctx, r);
    } else if (page == 3) {
        p.out = DisplayListWriter(rdram, U32(fn::mp_stats_table_draw(rdram, ctx, into(p.result()), 106, 255, 0)));
    } else if (page == 4) {
        player_slot_page(p, rdram, ctx, r);
    }
    ctx->r2 = p.result();
}

RECOMP_FUNC void menu_page_view(uint8_t* rdram, recomp_context* ctx) {
    Page p{rdram, ctx, DisplayListWriter(rdram, U32(ctx->r4))};
    ctx->r2 = p.result();
    const vaddr r = read_u32(rdram, fe::record);
    if (r == 0) return;
    if (read_u8(rdram, fe::cutscene_flag) == 1) {
        // The fade is held at 0 during a cutscene, so the page fades in afresh when it ends.
        write_u8(rdram, page_alpha, 0);
        return;
    }
    // Adds 4 per tick, so a page reaches full strength after 64 ticks.
    const uint32_t own = std::min<uint32_t>(read_u8(rdram, page_alpha) + 4 * read_u32(rdram, fe::frame_ticks), 255);
    write_u8(rdram, page_alpha, static_cast<uint8_t>(own));
    // The setup list goes first, since the pages of both groups draw on top of the state it
    // leaves.
    p.out.put(0xDE000000, score_setup_dl);
    const int32_t group = read_s8(rdram, r + fr::group);
    if (group == 1) {
        ctx->r2 = reg_of(fn::mp_menu_pages_draw(rdram, ctx, into(p.result())));
        return;
    }
    if (group != 0) {
        ctx->r2 = p.result();
        return;
    }
    const int32_t screen = read_s8(rdram, r + fr::in_view);
    // On screen 1 an open options page hands the drawing over to the code entry routine, and no
    // title is drawn.
    if (screen == 1 && read_s8(rdram, fe::options_page) != 0) {
        p.out = DisplayListWriter(rdram, U32(fn::code_entry_update(rdram, ctx, into(p.result()))));
    } else if (screen >= 0) {
        // The lower of the two fades wins, so a page turned halfway stays hidden even when its own
        // fade is full.
        uint32_t a = std::min(turn_alpha(rdram, r), own);
        if (screen == 1) a = alpha_of(read_u8(rdram, fe::screen_alpha), a);
        p.out.put(0xFB000000, env(a));
        p.out.put(panel_mode);
        p.image_panel(read_u32(rdram, title_images + 4 * static_cast<uint32_t>(screen)), 148, 30, 3, 1);
    }
    // Screens 3, 4 and 5 stand for slots 0, 1 and 2. The picture waits until the flight is half
    // done.
    const uint32_t slot = static_cast<uint32_t>(screen - 3);
    if (read_f32(rdram, r + fr::flight) >= 0.5f && screen >= 3 && slot < slots_shown) {
        const vaddr summary = slot_summaries + 16 * slot;
        // An empty slot has no saved room, so no picture is drawn for it.
        if (read_s32(rdram, summary + 8) != -1) {
            p.out = DisplayListWriter(rdram, U32(fn::slot_picture_draw(rdram, ctx, into(p.result()),
                                                                       read_u8(rdram, summary + 0xC))));
        }
    }
    ctx->r2 = p.result();
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(menu_page_view, 0x151EC3E8, 0),
    GAME_FUNC(mp_menu_pages_draw, 0x151EC648, 0),
    GAME_FUNC(slot_picture_draw, 0x151EEBE8, 0),
};
} // namespace

extern const FunctionTable menu_page_functions = functions;

} // namespace game
