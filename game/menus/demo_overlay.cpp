/*
 * Appends panels, pulsing highlights and a full-screen fade to a display list. Each routine takes
 * the list position in r4 and returns the position after its own commands in r2, so the result of
 * one helper has to be passed to the next or later commands would overwrite earlier ones.
 * demo_overlay_view also sets fade_level, the value frontend_fade_fill reads to decide how
 * strongly to cover the screen.
 */
#include <algorithm>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/hud/sprites.h"
#include "game/menus/frontend.h"
#include "game/menus/panels.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/gfx/viewports.h"

namespace game {

namespace fe = frontend;

namespace {

constexpr vaddr demo_input_index = 0x800E0A74;
constexpr vaddr panel_setup_dl = 0x80090028;
constexpr vaddr large_panel = 0x800917F8, bottom_panel = 0x80091804, bottom_highlight = 0x80091810;
constexpr vaddr pulse_panel = 0x8009181C, pulse_highlight = 0x80091828;
// Colour = environment, alpha = environment x the image's texel.
constexpr uint32_t highlight_combine_w0 = 0xFCFFD3FF, highlight_combine_w1 = 0xFFA6FF7F;

vaddr panel(uint8_t* rdram, recomp_context* ctx, vaddr list, vaddr header, int32_t x, int32_t y, int32_t columns,
            int32_t rows) {
    return U32(fn::frontend_panel_draw(rdram, ctx, into(list), ptr(header), x, y, columns, rows, 1.0f, 0));
}

vaddr put(uint8_t* rdram, vaddr list, uint32_t w0, uint32_t w1) {
    DisplayListWriter out(rdram, list);
    out.put(w0, w1);
    return out.position();
}

} // namespace

RECOMP_FUNC void demo_overlay_view(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    // Set before the room test so that the early return hands the list back unchanged; fade_level
    // is left alone in that case too.
    ctx->r2 = reg_of(list);
    if (read_s32(rdram, fe::current_room) == fe::title_room) return;
    list = put(rdram, list, 0xDE000000, panel_setup_dl);
    const int32_t t = read_s32(rdram, fe::room_timer);
    // Rises by 8 per tick, holds at 255, then falls by 2 per tick after 300: t = 10 gives 80, t =
    // 32 gives 255, t = 301 gives 254 and t = 428 gives 0.
    const int32_t a = t <= 300 ? std::min(t * 8, 255) : std::max((428 - t) * 2, 0);
    if (a != 0) {
        list = put(rdram, list, 0xFB000000, 0xFFFFFF00 | static_cast<uint32_t>(a));
        list = panel(rdram, ctx, list, large_panel, 146, 99, 5, 6);
    }
    list = put(rdram, list, 0xFB000000, 0xFFFFFFFF);
    list = panel(rdram, ctx, list, bottom_panel, 146, 203, 5, 2);
    list = put(rdram, list, highlight_combine_w0, highlight_combine_w1);
    list = put(rdram, list, 0xFB000000, 0x20FF2000 | read_u8(rdram, fe::pulse));
    list = panel(rdram, ctx, list, bottom_highlight, 146, 203, 5, 2);
    list = U32(fn::sprite_begin(rdram, ctx, into(list)));
    const int32_t left = std::max(490 - read_s32(rdram, demo_input_index), 0);
    // The level stays 0 until the index reaches 475, where left = 15 gives 15, then climbs by 16
    // per step to 255 at 490.
    write_u8(rdram, fe::fade_level, static_cast<uint8_t>(255 - std::min(left * 16, 255)));
    ctx->r2 = reg_of(list);
}

RECOMP_FUNC void pulse_panel_view(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = put(rdram, U32(ctx->r4), 0xDE000000, panel_setup_dl);
    const uint32_t a = static_cast<uint32_t>(std::min(read_s32(rdram, fe::room_timer) * 4, 255));
    list = put(rdram, list, 0xFB000000, 0xFFFFFF00 | a);
    list = panel(rdram, ctx, list, pulse_panel, 146, 108, 8, 3);
    list = put(rdram, list, 0xE7000000, 0);
    list = put(rdram, list, highlight_combine_w0, highlight_combine_w1);
    // The pulse is scaled by the panel's own fade so both appear together. With a + 1 the full
    // alpha is exact: pulse 200 gives 200 at a = 255 and 100 at a = 127, and the result never
    // spills into the colour bytes.
    list = put(rdram, list, 0xFB000000, 0xFF802000 | (read_u8(rdram, fe::pulse) * (a + 1)) / 256);
    list = panel(rdram, ctx, list, pulse_highlight, 146, 108, 8, 3);
    ctx->r2 = reg_of(U32(fn::sprite_begin(rdram, ctx, into(list))));
}

RECOMP_FUNC void frontend_fade_fill(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint8_t level = read_u8(rdram, fe::fade_level);
    ctx->r2 = reg_of(list);
    if (level == 0) return;
    DisplayListWriter out(rdram, list);
    out.put(0xE7000000, 0);
    out.put(0xEF082C3F, 0x00504340);
    out.put(0xFCFFFFFF, 0xFFFEFB7D);
    // The three colour bytes are zero here, which leaves the level as the alpha of a black fill.
    out.put(0xFB000000, level);
    ctx->r2 = reg_of(U32(fn::gfx_fill_rect(rdram, ctx, into(out.position()), 0, 0, read_u32(rdram, screen_width),
                                           read_u32(rdram, screen_height))));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(demo_overlay_view, 0x151EC1F0, 0),
    GAME_FUNC(pulse_panel_view, 0x151ED09C, 0x144),
    GAME_FUNC(frontend_fade_fill, 0x151ED1E0, 0xBC),
};
} // namespace

// A const object has internal linkage by default, so extern is what lets other sources link to
// this table.
extern const FunctionTable frontend_overlay_functions = functions;

} // namespace game
