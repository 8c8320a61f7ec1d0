/*
 * Steps the front end from a fade of all views through the credits and back to the title room, and
 * draws the credits pages, a late prompt and a timed notice sequence. The updates are linked by
 * the screen number and by credits_page, which holds a line number or a starting or done marker.
 * They share room_timer: a step waits for it to reach a value, then zeroes it for the next step.
 * The views read timer and page without changing them and return the display list position in r2.
 */
#include <algorithm>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/menus/match.h"
#include "game/menus/menu_text.h"
#include "game/menus/panels.h"
#include "game/menus/screen_fades.h"
#include "game/menus/screens.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/gfx/viewports.h"
#include "game/menus/frontend.h"
#include "game/modes/game_modes.h"
#include "game/modes/scene_player.h"

namespace game {

namespace fe = frontend;
namespace sc = screens;

namespace {

constexpr uint8_t credits_screen = 8, back_to_title_screen = 9, title_menu_screen = 1;
constexpr int32_t cut_scene_wait = 161, page_ticks = 446, after_credits = 121, title_wait = 101;
constexpr int32_t menu_room_entrance = 6;
constexpr uint8_t page_marker = '*', end_marker = '=';

int32_t timer(uint8_t* rdram) { return read_s32(rdram, fe::room_timer); }
bool all_views_fading(uint8_t* rdram, recomp_context* ctx) { return fn::fade_all_views_active(rdram, ctx) != 0; }

// First character of credits line k; 0 past the bank's end.
uint8_t lead(uint8_t* rdram, int32_t k) {
    // An empty line gives 0 as well, so it ends a page just as the end of the bank does.
    const vaddr s = frontend_text(rdram, static_cast<uint32_t>(k));
    return s != 0 && in_ram(s) ? read_u8(rdram, s) : 0;
}

void request_room(uint8_t* rdram, recomp_context* ctx, int32_t room) {
    fn::func_1501C730(rdram, ctx, 6, room, 0, 0, 1);
}

} // namespace

RECOMP_FUNC void frontend_script_exit(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, fe::screen) == credits_screen) return;
    // The timer is held at 0 until all views are fading, so the wait counts from the start of the
    // fade, and a break in the fade starts it over.
    if (!all_views_fading(rdram, ctx)) write_u32(rdram, fe::room_timer, 0);
    if (timer(rdram) < cut_scene_wait) return;
    write_u16(rdram, sc::overlay_alpha, 0);
    write_u8(rdram, fe::screen, credits_screen);
    write_u8(rdram, match::player_count, 1);
    write_u8(rdram, match::human_count, 1);
    write_u8(rdram, fe::startup_step, 0);
    write_u16(rdram, sc::credits_page, static_cast<uint16_t>(sc::credits_starting));
    write_u32(rdram, fe::room_timer, 0);
    write_u8(rdram, sc::level_exit_request, 1);
}

RECOMP_FUNC void credits_screen_update(uint8_t* rdram, recomp_context* ctx) {
    fn::frontend_fade_in_step(rdram, ctx);
    int32_t page = read_s16(rdram, sc::credits_page);
    if (page == sc::credits_done && timer(rdram) >= after_credits) {
        write_u8(rdram, fe::screen, back_to_title_screen);
        write_u32(rdram, fe::room_timer, 0);
        write_u16(rdram, sc::overlay_alpha, 255);
        // Page 0 is what credits_end_update takes as the sign of its first call.
        write_u16(rdram, sc::credits_page, 0);
        request_room(rdram, ctx, fe::menu_room);
        return;
    }
    if (page == sc::credits_starting) page = 0;
    if (timer(rdram) >= page_ticks && page >= 0) {
        while (lead(rdram, page) != page_marker && lead(rdram, page) != 0) page++;
        page++;
        // A bank without its end line ends where its lines do.
        if (lead(rdram, page) == end_marker || lead(rdram, page) == 0) page = sc::credits_done;
        // Also restarts the fade of the new page, which show_credits_page works out from this
        // timer.
        write_u32(rdram, fe::room_timer, 0);
    }
    write_u16(rdram, sc::credits_page, static_cast<uint16_t>(page));
}

RECOMP_FUNC void credits_end_update(uint8_t* rdram, recomp_context* ctx) {
    // Replacing the 0 with the done marker makes the scene start once, though this update runs on
    // until the wait is over.
    if (read_s16(rdram, sc::credits_page) == 0) {
        write_u16(rdram, sc::credits_page, static_cast<uint16_t>(sc::credits_done));
        fn::scene_start(rdram, ctx, fe::menu_room, menu_room_entrance, 0, 0, 0);
    }
    fn::frontend_fade_in_step(rdram, ctx);
    if (!all_views_fading(rdram, ctx)) write_u32(rdram, fe::room_timer, 0);
    if (timer(rdram) < title_wait) return;
    fn::frontend_record_clear(rdram, ctx);
    write_u8(rdram, fe::startup_step, 0);
    write_u8(rdram, fe::screen, title_menu_screen);
    write_u32(rdram, fe::room_timer, 0);
    frontend_request_room(rdram, ctx, fe::title_room);
}

namespace {
void show_credits_page(uint8_t* rdram, recomp_context* ctx);
} // namespace

RECOMP_FUNC void credits_page_view(uint8_t* rdram, recomp_context* ctx) {
    // Read first, because the calls below share ctx and may overwrite r4.
    const gpr list = ctx->r4;
    show_credits_page(rdram, ctx);
    ctx->r2 = list;
}

RECOMP_FUNC void late_prompt_view(uint8_t* rdram, recomp_context* ctx) {
    const gpr list = ctx->r4;
    const int32_t t = timer(rdram);
    if (t > 1500) {
        const MenuText text{rdram, ctx};
        // Gains 8 a tick: 80 at tick 1510 and full from 1532.
        text.colour({255, 255, 255}, U32(std::min((t - 1500) * 8, 255)));
        if (const vaddr s = frontend_text(rdram, 116); s != 0) text.print(220, 304, 1, s);
    }
    ctx->r2 = list;
}

namespace {

void show_credits_page(uint8_t* rdram, recomp_context* ctx) {
    const int32_t first = read_s16(rdram, sc::credits_page);
    if (first < 0) return;
    const int32_t t = timer(rdram);
    // At 4 a tick the page is full from tick 64, dims after 361 and is gone at 425, so the text is
    // away for 21 ticks before credits_screen_update turns the page at 446.
    const uint32_t alpha = static_cast<uint32_t>(t < 360 ? std::min(t * 4, 255) : std::clamp((425 - t) * 4, 0, 255));
    int32_t n = 0;
    while (lead(rdram, first + n) != page_marker && lead(rdram, first + n) != 0) n++;
    const int32_t spacing = n >= 14 ? 11 : 17;
    // Eight lines at 17 give (208 - 136) >> 1 = 36; thirteen give -13 >> 1 = -7. The extra 12
    // below the first line is not counted in.
    int32_t y = (208 - n * spacing) >> 1;  // rounds down, as the layout expects
    const MenuText text{rdram, ctx};
    for (int32_t k = 0; k < n; k++) {
        text.colour(k == 0 ? Rgb{255, 0, 0} : Rgb{255, 255, 255}, alpha);
        text.print(148, y, 1, frontend_text(rdram, static_cast<uint32_t>(first + k)));
        y += spacing + (k == 0 ? 12 : 0);
    }
}

constexpr vaddr panel_desc = 0x80090060;
constexpr uint32_t piece_width = 6, piece_height = 8, piece_format = 0xA, texel_size = 0xB;
constexpr vaddr panel_setup_dl = 0x80090028, notice_panel = 0x800917F8, notice_plate = 0x800917EC;
constexpr vaddr notice_text_scale = 0x800ABAE8;

// `list` is the next free position in the display list. The methods move it on, and the view has
// to return its last value, or later commands would overwrite these.
struct NoticeDrawer {
    uint8_t* rdram;
    recomp_context* ctx;
    vaddr list;

    void put(uint32_t w0, uint32_t w1) {
        DisplayListWriter out(rdram, list);
        out.put(w0, w1);
        list = out.position();
    }
    void environment(uint32_t rgb, int32_t alpha) {
        put(0xE7000000, 0);
        // The alpha is merged into the low byte, so rgb must end in 00 and alpha must lie in
        // 0..255, or the colour would change.
        put(0xFB000000, rgb | static_cast<uint32_t>(alpha));
    }
    void panel(vaddr header, int32_t x, int32_t y, int32_t columns, int32_t rows) {
        list = U32(fn::frontend_panel_draw(rdram, ctx, into(list), ptr(header), x, y, columns, rows, 1.0f, 0));
    }
    // The shared descriptor with another image and piece size.
    void picture(uint32_t image, uint16_t size, uint8_t format, uint8_t texel, int32_t x, int32_t y, int32_t columns) {
        write_u32(rdram, panel_desc, image);
        write_u16(rdram, panel_desc + piece_width, size);
        write_u16(rdram, panel_desc + piece_height, size);
        write_u8(rdram, panel_desc + piece_format, format);
        write_u8(rdram, panel_desc + texel_size, texel);
        panel(panel_desc, x, y, columns, 1);
        // The descriptor is shared memory, so its piece size, format and texel size are set to 32,
        // 0 and 3 after drawing; the image stays as last written.
        write_u16(rdram, panel_desc + piece_width, 32);
        write_u16(rdram, panel_desc + piece_height, 32);
        write_u8(rdram, panel_desc + piece_format, 0);
        write_u8(rdram, panel_desc + texel_size, 3);
    }
};

void print_entry(const MenuText& text, uint32_t k, int32_t x, int32_t y) {
    if (const vaddr s = frontend_text(text.rdram, k); s != 0) text.print(x, y, 1, s);
}

int32_t limited(int32_t a) { return std::clamp(a, 0, 255); }

} // namespace

RECOMP_FUNC void notice_sequence_view(uint8_t* rdram, recomp_context* ctx) {
    NoticeDrawer d{rdram, ctx, U32(ctx->r4)};
    d.put(0xE7000000, 0);
    d.put(0xEF082C3F, 0x00504340);
    d.put(0xFCFFFFFF, 0xFFFEFB7D);
    d.put(0xFB000000, 0x000000FF);
    d.list = U32(fn::gfx_fill_rect(rdram, ctx, into(d.list), 0, 0, read_s32(rdram, screen_width),
                                   read_s32(rdram, screen_height)));
    // When tv_type is 0 the view ends with the black screen.
    if (read_u32(rdram, fe::tv_type) != 0) {
        d.put(0xDE000000, panel_setup_dl);
        const int32_t t = timer(rdram);
        const MenuText text{rdram, ctx};
        if (t < 240) {
            // The text grows from 0.75 to 1.5 at tick 135, stays full until 180 and has faded out
            // by 212.
            text.scale(std::min(static_cast<float>(t) / 180.0f + 0.75f, 1.5f));
            text.colour({255, 0, 0}, U32(limited(255 - (t - 180) * 8)));
            print_entry(text, 142, 148, 105);
            text.scale(1.0f);
        } else if (t < 540) {
            // One formula both holds and fades out: before tick 480 it exceeds 255 and is clamped,
            // and at 490 it gives 175. The fade-in is full from 272.
            const int32_t a = limited(t < 300 ? (t - 240) * 8 : 255 - (t - 480) * 8);
            d.environment(0xFFFFFF00, a / 4);
            d.panel(notice_panel, 146, 103, 5, 6);
            d.environment(0xFFFFFF00, a);
            d.panel(notice_plate, 146, 28, 2, 1);
            text.colour({255, 255, 255}, U32(a));
            print_entry(text, 129, 148, 157);
            print_entry(text, 130, 148, 170);
            print_entry(text, 131, 148, 188);
            text.scale(read_f32(rdram, notice_text_scale));
            // Entries 132 to 141 run down from y 45 to 135.
            for (uint32_t k = 0; k < 10; k++) print_entry(text, 132 + k, 148, 45 + 10 * static_cast<int32_t>(k));
            text.scale(1.0f);
            d.environment(0xFFFFFF00, a);
            d.picture(0x89C, 16, 0, 3, 199, 176, 1);
        } else {
            // Fades in from tick 540 and out from 780; from 812 on the alpha stays 0.
            const int32_t a = limited(t < 600 ? (t - 540) * 8 : 255 - (t - 780) * 8);
            d.put(0xFB000000, 0xFF000000 | static_cast<uint32_t>(a));
            d.picture(0x85D, 64, 4, 1, 148, 105, 3);
        }
    }
    ctx->r2 = reg_of(d.list);
}


} // namespace game
