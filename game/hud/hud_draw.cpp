/*
 * Builds the frame's HUD as display list commands. The drawing routines take the address where the
 * list ends, append to it and return the new end in r2, from which the next one continues.
 * hud_draw chooses the elements to show and returns its starting address when a finished list
 * exceeds the frame's limit. For the radar it first builds a table of sizes scaled to the layout;
 * the radar then draws a disc for each human player still in play and places the characters on it,
 * turned by that player's camera.
 */
#include "game/hud/hud_draw.h"

#include <algorithm>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/host_hooks.h"
#include "game/hud/external_routines.h"
#include "game/hud/hud_meters.h"
#include "game/hud/sprites.h"
#include "game/hud/trig.h"
#include "game/hud/time_displays.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"
#include "game/characters/player_stats.h"
#include "game/emitters/effect_assets.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/mp_hud.h"
#include "game/scripting/room_markers.h"

namespace game {

namespace hd = hud_draw_state;
namespace hr = hud_radar;

namespace {

// When an image load gives this value, the clock and the radar stop drawing and return a list that
// is still usable.
constexpr vaddr not_available = 0x80000000;
constexpr uint32_t scale_table_offset = 0x10;  // S in the stack frame; the step follows it

// Commands past the frame's limit drop the whole HUD for this frame.
bool over_limit(uint8_t* rdram, vaddr list) {
    const vaddr start = read_u32(rdram, hd::frame_display_lists + 4 * read_u8(rdram, hud_state::frame_parity));
    const int32_t bytes = static_cast<int32_t>(list - start);
    // Rounds down for negative values too: 4096 bytes are 512 commands, and -1 byte counts as -1,
    // where plain division would give 0.
    const int32_t used = bytes >= 0 ? bytes / 8 : -((7 - bytes) / 8);
    return used > read_s32(rdram, hd::frame_display_list_limit);
}

} // namespace

// Fills table with the sizes 0 to 32 scaled to the layout and cut to whole numbers, and step_out
// with the matching texture step. At a scale of 1.5, size 7 becomes 10 and the step 682, so the
// larger rectangle spans about the same part of the image. The table needs room for 33 halfwords.
void hud_size_table_build(uint8_t* rdram, vaddr table, vaddr step_out) {
    const float k = read_f32(rdram, hd::layout_scale_x);
    for (uint32_t n = 0; n <= 32; n++) {
        const int32_t v = k == 1.0f ? static_cast<int32_t>(n) : trunc_w_s(static_cast<float>(n) * k);
        write_u16(rdram, table + 2 * n, static_cast<uint16_t>(v));
    }
    write_u32(rdram, step_out, static_cast<uint32_t>(k == 1.0f ? 1024 : trunc_w_s(1024.0f / k)));
}

RECOMP_FUNC void hud_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4);
    ctx->r2 = reg_of(start);
    if (hooks::photo_hide_hud(rdram, ctx) != 0) return;
    // Set again because the hook shares ctx and may have changed r2. Returning start adds nothing
    // to the list.
    ctx->r2 = reg_of(start);
    if (read_s32(rdram, hd::current_room) == hd::frontend_room) return;

    DisplayListWriter out(rdram, start);
    out.put(0xDB0E0000, read_u16(rdram, hd::persp_norm));
    out.put(0xDA380007, hd::projection);
    vaddr list = out.position();
    // list is captured by reference, so the check sees the end as it stands when finish is called.
    // Returning start lets the next commands overwrite what was written here.
    auto finish = [&] { ctx->r2 = reg_of(over_limit(rdram, list) ? start : list); };

    if (read_u8(rdram, hd::multiplayer_mode) != 0) {
        list = U32(fn::func_150918EC(rdram, ctx, into(list)));
        finish();
        return;
    }
    if (read_u8(rdram, hud_clock::enabled) != 0) list = U32(fn::hud_clock_draw(rdram, ctx, into(list)));
    if (read_u8(rdram, hd::cutscene_flag) == 1) {
        ctx->r2 = reg_of(list);
        return;
    }
    if (read_u8(rdram, hd::radar_enabled) != 0) {
        // The 33 halfwords take 0x42 bytes, so the step fits at 0x44 after them. The frame must
        // outlast the radar call, which reads the table through a pointer.
        StackFrame frame(rdram, ctx, 0x70);
        const vaddr sizes = frame.at(scale_table_offset), step = frame.at(scale_table_offset + 0x44);
        hud_size_table_build(rdram, sizes, step);
        list = U32(fn::hud_radar_draw(rdram, ctx, into(list), read_u32(rdram, step), ptr(sizes), 0x2C30, 1));
    }
    // The update parks the meter at exactly hidden_pos, so equality finds it. Zeroing the pointer
    // keeps the release from running again next frame and tells the meter's draw to reload.
    if (read_f32(rdram, hud_state::meter_pos) == static_cast<float>(read_s16(rdram, hud_state::hidden_pos))) {
        if (read_u32(rdram, hud_state::piece_model) != 0) {
            fn::effect_asset_release(rdram, ctx, hud_state::piece_asset);
            write_u32(rdram, hud_state::piece_model, 0);
        }
    } else {
        list = U32(fn::hud_health_meter_draw(rdram, ctx, into(list), 0));
    }
    list = U32(fn::hud_air_meter_draw(rdram, ctx, into(list)));
    list = U32(fn::picture_setup_begin(rdram, ctx, into(list)));
    list = U32(fn::hud_bubbles_draw(rdram, ctx, into(list)));
    list = U32(fn::sprite_begin(rdram, ctx, into(list)));
    // The hook takes the end of the list in r2 and leaves the new end there.
    ctx->r2 = reg_of(list);
    hooks::cash_counter_draw(rdram, ctx);
    list = U32(ctx->r2);
    finish();
}

RECOMP_FUNC void hud_element_enable(uint8_t* rdram, recomp_context* ctx) {
    const bool on = U32(ctx->r4) != 0;
    const bool enabled = read_u8(rdram, hud_clock::enabled) != 0;
    // Acts only on a change, so enabling a clock that is already on does not load its model again.
    if (on && !enabled) {
        write_u8(rdram, hud_clock::enabled, 1);
        fn::hud_timer_model_load(rdram, ctx);
    } else if (!on && enabled) {
        write_u8(rdram, hud_clock::enabled, 0);
    }
}

RECOMP_FUNC void hud_clock_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    ctx->r2 = reg_of(out.position());
    // A negative time shows 00:00 rather than digits below the first image.
    const int32_t time = std::max(read_s32(rdram, hud_clock::value), 0);
    // The time counts 30 to the second, and digits come out from right to left. A time of 3750 is
    // 125 seconds: v starts at 5 and gives 5 and 0, then switches to the 2 minutes and gives 2 and
    // 0, for 02:05. From 100 minutes on, only the last two digits of the minutes show.
    int32_t v = (time / 30) % 60;
    for (uint32_t segment = 4; segment >= 1; segment--) {
        const vaddr image = U32(fn::asset_load_inflate(rdram, ctx,
                                                       hud_clock::first_digit_asset + static_cast<uint32_t>(v % 10),
                                                       nullptr, 3, 0));
        if (image == not_available) {
            ctx->r2 = reg_of(out.position());
            return;
        }
        // Each digit image gets its own segment, 4 down to 1. All four are set before the model is
        // called, so a missing image ends the clock without drawing the model.
        out.put(0xDB060000 | 4 * segment, image);
        v = segment == 3 ? (time / 30) / 60 : v / 10;
    }
    const vaddr m = read_u32(rdram, hud_clock::block) + 64 * read_u8(rdram, hud_state::frame_parity);
    fn::mtx_translate_fixed(rdram, ctx, into(m), 120.0f, 129.0f, -303.0f);
    out.put(0xDA380003, m);
    out.put(0xDE000000, read_u32(rdram, hud_clock::model));
    ctx->r2 = reg_of(out.position());
}

namespace {

struct Radar {
    // scale turns world distance into radar distance, range limits the square of that distance,
    // and spread stretches it into the units of cx and cy.
    float scale, range, spread;
    int32_t half;  // blip half size in 10.2 units
    float cos, sin;
    int32_t cx, cy;
};

vaddr character(uint32_t i) { return hr::characters + character_record::size * i; }

int32_t stats(uint8_t* rdram, recomp_context* ctx, uint32_t player, uint32_t field) {
    return S32(fn::func_150859AC(rdram, ctx, player, field));
}

int8_t layer_of(uint8_t* rdram, recomp_context* ctx, float y) {
    return static_cast<int8_t>(fn::marker_layer_of_height(rdram, ctx, y));
}

void blip_rect(DisplayListWriter& out, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    clipped_texture_rectangle(out, x0, y0, x1, y1, 0, 0, 1024, 1024);
}

// The characters shown around player p's view.
void draw_blips(uint8_t* rdram, recomp_context* ctx, DisplayListWriter& out, const Radar& r, uint32_t p) {
    const vaddr own = character(p);
    // Normally the view is the player's own, and 0xFF excludes nobody because the indices stop at
    // 24. When the record's first word is 37, the view comes from character 0 or 1 instead, and
    // that character is left out as well as p.
    uint32_t viewer = p, excluded = 0xFF;
    if (read_s32(rdram, own) == 37) {
        const vaddr controller = read_u32(rdram, own + 0x318);
        viewer = controller != 0 && read_u8(rdram, controller + 0x23D) == 3 ? 1 : 0;
        excluded = viewer;
    }
    const vaddr v = character(viewer);
    const float vx = read_f32(rdram, v + 0x14), vz = read_f32(rdram, v + 0x1C);
    const int8_t viewer_layer = layer_of(rdram, ctx, read_f32(rdram, v + 0x18));
    const int32_t participants = read_s8(rdram, hr::participant_count);
    for (uint32_t i = 0; i < 25; i++) {
        if (i == p || i == excluded) continue;
        const vaddr c = character(i);
        // Held one above the colour index: 0 means no blip and 1 picks the first colour.
        const uint8_t colour_plus_one = read_u8(rdram, c + 0x328);
        if (read_s32(rdram, c) == 0 || colour_plus_one == 0) continue;
        if (static_cast<int32_t>(i) < participants) {
            // Out of lives or health, marked by the round HUD, down, or in trigger kind 33.
            const vaddr state = read_u32(rdram, c + 0x31C);
            if (stats(rdram, ctx, i, 3) <= 0 || stats(rdram, ctx, i, 4) <= 0) continue;
            if ((read_u16(rdram, mp_marker_players) >> i & 1) != 0 || read_u8(rdram, c + 0x1CA) == 0) continue;
            if (state != 0 && (read_u8(rdram, state + 0x75) & 0x7F) == 33) continue;
        }
        const float dx = (read_f32(rdram, c + 0x14) - vx) * r.scale, dz = (read_f32(rdram, c + 0x1C) - vz) * r.scale;
        // Compares squares, so no root is needed. With one view and a layout scale of 1 the limit
        // 7744 is 88 squared: a character at 87 is shown, one at 88 is not.
        if (!(dx * dx + dz * dz < r.range)) continue;
        const vaddr rgb = hr::colours + 3 * (colour_plus_one - 1u);
        out.put(0xE7000000, 0);
        out.put(0xFB000000, U32(read_u8(rdram, rgb)) << 24 | U32(read_u8(rdram, rgb + 1)) << 16 |
                                U32(read_u8(rdram, rgb + 2)) << 8 | 0xFF);
        // The offset is turned by the camera angle before the centre is added. Everything here is
        // in quarter pixels, so h = 4 makes a blip two pixels wide.
        const int32_t bx = trunc_w_s((dx * r.cos - dz * r.sin) * r.spread) + r.cx;
        const int32_t by = trunc_w_s((dx * r.sin + dz * r.cos) * r.spread) + r.cy;
        const int32_t h = r.half;
        blip_rect(out, bx - h, by - h, bx + h, by + h);
        const int8_t layer = layer_of(rdram, ctx, read_f32(rdram, c + 0x18));
        if (layer == viewer_layer) continue;
        out.put(0xE7000000, 0);
        out.put(0xFB000000, 0x000000FF);
        // A black bar half as high as the blip marks another layer. Screen y grows downwards, so
        // by - 2 * h puts it on top for a higher layer, and the other case puts it underneath.
        if (viewer_layer < layer) {
            blip_rect(out, bx - h, by - 2 * h, bx + h, by - h);
        } else {
            blip_rect(out, bx - h, by + h, bx + h, by + 2 * h);
        }
    }
}

} // namespace

RECOMP_FUNC void hud_radar_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const int32_t step = S32(ctx->r5);
    const vaddr sizes = U32(ctx->r6);
    const uint32_t mode_bits = U32(ctx->r7);
    const bool single = (arg_word(rdram, ctx, 4) & 0xFF) != 0;
    auto s = [&](uint32_t n) { return static_cast<int32_t>(read_s16(rdram, sizes + 2 * n)); };

    const float layout = read_f32(rdram, hd::layout_scale_x);
    const bool one_view = read_s8(rdram, hr::human_player_count) == 1;
    Radar r{};
    r.scale = read_f32(rdram, one_view ? hr::scale_one_view : hr::scale) * layout;
    r.range = (one_view ? 7744.0f : 3136.0f) * layout;
    r.half = layout == 1.0f ? 4 : 6;
    r.spread = single ? read_f32(rdram, hr::spread) : 1.0f;
    // With one view the radius is 24 instead of 16, or 1.5 times as large, so the step drops to
    // two thirds to fit the same image: 1024 becomes 682.
    const int32_t disc_step = one_view ? (2 * step) / 3 : step;
    const int32_t radius = one_view ? s(24) : s(16);

    const vaddr tex = U32(fn::asset_load_inflate(rdram, ctx, hr::image, nullptr, 3, 0));
    ctx->r2 = reg_of(list);
    if (tex == not_available) return;
    DisplayListWriter out(rdram, list);
    out.put(0xFD700000, tex);
    out.put(0xF5700000, 0x07094250);
    out.put(0xE6000000, 0);
    out.put(0xF3000000, 0x071FF000);
    out.put(0xE7000000, 0);
    out.put(0xF5680800, 0x00094250);
    out.put(0xF2000000, 0x0007C07C);
    // The mask keeps the caller's bits out of the command byte: 0x2C30 gives 0xEF002C3F.
    out.put(0xEF000000 | ((mode_bits | 0xF) & 0xFFFFFF), 0x00504244);

    for (int32_t p = 0; p < read_s8(rdram, hr::human_player_count); p++) {
        const uint32_t player = static_cast<uint32_t>(p);
        if (stats(rdram, ctx, player, 3) <= 0) continue;
        const vaddr view = read_u32(rdram, hr::viewports) + 384 * player;
        // Leaves a margin of s(7) beside the disc and s(21) above it, then converts to quarter
        // pixels. With one view and a layout scale of 1, the centre is 31 pixels left of the
        // view's x value and 45 below its y value.
        r.cx = (trunc_w_s(read_f32(rdram, view + 0x30)) - s(7) - radius) * 4;
        r.cy = (trunc_w_s(read_f32(rdram, view + 0x24)) + s(21) + radius) * 4;
        if (single) {
            r.cx -= 454;
            r.cy -= 70;
        }
        // Set anew for each player, because the previous player's blips leave their own colour and
        // combine in force.
        out.put(0xE7000000, 0);
        out.put(0xFB000000, 0xFFFFFF80);
        out.put(0xFC129A25, 0xFF37FFFF);
        const int32_t d = single ? trunc_w_s(static_cast<float>(radius * 4) * read_f32(rdram, hr::disc_size)) : radius * 4;
        const int32_t t = single ? trunc_w_s(static_cast<float>(disc_step) * read_f32(rdram, hr::disc_step)) : disc_step;
        clipped_texture_rectangle(out, r.cx - d, r.cy - d, r.cx + d, r.cy + d, 0, 0, t, t);
        out.put(0xE7000000, 0);
        out.put(0xFC62FEC5, 0xFFFFFBFD);
        out.put(0xFB000000, 0xFF0000FF);
        const vaddr camera = read_u32(rdram, hr::camera_records) + 2464 * player;
        const float a = read_f32(rdram, camera + 0x37C) * read_f32(rdram, hr::turn_to_radians);
        r.sin = fn::sinf(rdram, ctx, a);
        r.cos = fn::cosf(rdram, ctx, a);
        draw_blips(rdram, ctx, out, r, player);
    }
    ctx->r2 = reg_of(out.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(hud_draw, 0x1508FD38, 0),
    GAME_FUNC(hud_element_enable, 0x15093818, 0x60),
    GAME_FUNC(hud_clock_draw, 0x150938BC, 0),
    GAME_FUNC(hud_radar_draw, 0x15093B58, 0),
};
} // namespace

extern const FunctionTable hud_draw_functions = functions;

} // namespace game
