/*
 * Draws what lies over the game picture: the round display while a multiplayer game runs, and the
 * panel with cash, lives and health, or the match table, while the game is paused.
 * ingame_overlay_draw takes a display list position in r4 and returns the advanced one in r2; each
 * drawing call takes the current position and returns the next, so they form a chain that must not
 * be broken. Between calls the delay counter, the fade alpha and the two head models live in game
 * memory, and the branch for an unpaused game resets them. big_number_draw turns the cash and
 * lives figures into digit images.
 */
#include <algorithm>

#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/menus/frontend.h"
#include "game/menus/match.h"
#include "game/menus/overlays.h"
#include "game/menus/play_menus.h"
#include "game/menus/screen_rects.h"
#include "game/kit.h"
#include "game/characters/player_stats.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/hud_meters.h"
#include "game/menus/panels.h"
#include "game/menus/score_displays.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_lists.h"
#include "game/kernel/segment_library.h"

namespace game {

namespace ov = overlay;
namespace m = match;

namespace {

constexpr vaddr pause_page = 0x8008FEF0;       // the pause menu's close timer: not 0 while it closes
constexpr vaddr progress_bits = 0x800D2E4C;    // word: the script progress bit set
constexpr vaddr level_info = 0x800B0DF0;       // word: +8 level kind, +9 texture range
constexpr vaddr texture_ranges = 0x800891BC;   // game data: a record pointer per range, +8 first id
constexpr vaddr cutscene_cash = 0x800C3C9E;    // s16, -1 none
constexpr vaddr panel_desc = 0x80090060;
constexpr vaddr ortho_far = 0x800ABADC, cash_head_scale = 0x800ABAE0, lives_head_scale = 0x800ABAE4;
constexpr vaddr not_resident = 0x80000000;
constexpr uint32_t released_textures = 360, kept_room = 19, kept_first = 72, kept_last = 77;
constexpr uint32_t kept_ids[] = {0x1647, 0x1648, 0x1649, 0x1653, 0x1654, 0x1655};
constexpr uint32_t resident_images[] = {0x7D3, 0x7D4, 0x7FC, 0x7FD, 0x7F1, 0x7F2, 0x82F, 0x830};
constexpr uint32_t mp_images[] = {0x80E, 0x80F};
constexpr int32_t cash_cap = 32000, cash_shown_at_cap = 1000000;
constexpr DlCommand overlay_mode = {0xEF002C3F, 0x00504244};

// White with the alpha in the low byte: alpha 32 gives 0xFFFFFF20.
uint32_t env(uint32_t alpha) { return 0xFFFFFF00 | (alpha & 0xFF); }

// Either the progress bit or a negative chosen slot is enough; while the bit set's pointer is 0,
// the slot alone decides.
bool lives_shown(uint8_t* rdram) {
    const vaddr bits = read_u32(rdram, progress_bits);
    if (bits != 0 && (read_u8(rdram, bits + 25) & 4) != 0) return true;
    return read_s8(rdram, frontend::chosen_slot) < 0;
}

// Applies only to levels of kind 4 whose texture range has a record. It then releases 360
// consecutive ids from the range's first one.
void release_level_textures(uint8_t* rdram, recomp_context* ctx) {
    const vaddr info = read_u32(rdram, level_info);
    if (info == 0 || read_u8(rdram, info + 8) != 4) return;
    const vaddr range = read_u32(rdram, texture_ranges + 4 * read_u8(rdram, info + 9));
    if (range == 0) return;
    const uint32_t first = read_u32(rdram, range + 8);
    const bool keep_some = read_s32(rdram, frontend::current_room) == static_cast<int32_t>(kept_room);
    for (uint32_t id = first; id < first + released_textures; id++) {
        // In room 19 the ids from first + 72 to first + 77 stay loaded, and below them those that
        // stand in kept_ids.
        if (keep_some && id >= first + kept_first && id <= first + kept_last) continue;
        if (keep_some && id < first + kept_first && std::ranges::find(kept_ids, id) != std::end(kept_ids)) continue;
        fn::texture_release(rdram, ctx, id);
    }
}

// The cash total: 32,000 stands for a million; a share of it while a
// script hands out thirds; during a cut scene less what the scene takes.
int32_t cash_value(uint8_t* rdram, recomp_context* ctx) {
    int32_t v = S32(fn::func_150859AC(rdram, ctx, 0, 6));
    // This comes before the script's share, so two thirds of a full purse is 666,666 and not a
    // share of 32,000.
    if (v == cash_cap) v = cash_shown_at_cap;
    if (fn::script_command_call_a(rdram, ctx, 0, 0x5082, 26) != 0 &&
        fn::script_command_call_a(rdram, ctx, 0, 0x5083, 26) == 0) {
        const vaddr block = U32(fn::script_data(rdram, ctx, 0x83));
        const int32_t thirds = block != 0 ? read_s32(rdram, block + 0x64) : 0;
        // No block or no thirds shows nothing; 1 or 2 take a share, so 900 with 2 gives 600; 3 or
        // more leave the whole sum.
        if (thirds == 0) {
            v = 0;
        } else if (thirds < 3) {
            v = v * thirds / 3;
        }
    }
    if (read_u8(rdram, frontend::cutscene_flag) == 1) {
        // The value is an amount to subtract, with three exceptions: 0 shows no cash at all, 32000
        // shows the million, and -1 leaves the total alone. With 900 in hand, 200 gives 700.
        const int16_t h = read_s16(rdram, cutscene_cash);
        if (h == 0) {
            v = 0;
        } else if (h == cash_cap) {
            v = cash_shown_at_cap;
        } else if (h != -1) {
            v -= h;
        }
    }
    return v;
}

vaddr panel(uint8_t* rdram, recomp_context* ctx, vaddr list, int32_t x, int32_t y, int32_t columns) {
    return U32(fn::frontend_panel_draw(rdram, ctx, into(list), ptr(panel_desc), x, y, columns, 1, 1.0f, 0));
}

} // namespace

RECOMP_FUNC void ingame_overlay_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    const bool lives = lives_shown(rdram);
    const bool multiplayer = read_u8(rdram, m::multiplayer_room) != 0;
    const bool paused = read_u8(rdram, pause_state::flag) != 0;
    if (multiplayer && !paused && read_u8(rdram, pause_state::request) == 0) {
        const vaddr r = read_u32(rdram, frontend::record);
        // In a free-for-all the round display is drawn only for game kind 1; record may be 0, so
        // it is tested before the read.
        if (fn::mp_free_for_all(rdram, ctx) == 0 || (r != 0 && read_s8(rdram, r + m::game_kind) == 1)) {
            list = U32(fn::mp_round_hud_draw(rdram, ctx, into(list), 0, 255));
        }
    }
    // This branch also runs while the pause menu closes. Freeing the models and clearing alpha and
    // delay makes the next pause start from the beginning.
    if (!paused || read_u8(rdram, pause_page) != 0) {
        // The first word stands for both models: they are created together, so it alone is tested
        // and cleared.
        if (read_u32(rdram, ov::models) != 0) {
            fn::menu_model_free(rdram, ctx, into(read_u32(rdram, ov::models)));
            fn::menu_model_free(rdram, ctx, into(read_u32(rdram, ov::models + 4)));
            write_u32(rdram, ov::models, 0);
        }
        write_u16(rdram, ov::alpha, 0);
        write_u8(rdram, ov::delay, 0);
        ctx->r2 = list;
        return;
    }
    const int32_t delay = read_s8(rdram, ov::delay);
    // Textures are released on the first paused call only. That call and the next four return the
    // list unchanged, with delay going from 0 to 5; drawing starts on the sixth.
    if (delay == 0) release_level_textures(rdram, ctx);
    if (delay < 5) {
        write_u8(rdram, ov::delay, static_cast<uint8_t>(delay + 1));
        ctx->r2 = list;
        return;
    }
    // The fade rises by 32 a call: 32, 64 and so on to 224, then 255 on the eighth drawn call,
    // where it stays.
    const uint32_t alpha = static_cast<uint32_t>(std::min(read_s16(rdram, ov::alpha) + 32, 255));
    write_u16(rdram, ov::alpha, static_cast<uint16_t>(alpha));
    DisplayListWriter out(rdram, list);
    out.put(0xDE000000, score_setup_dl);
    out.put(0xFB000000, env(alpha));

    // The descriptor is shared and the cash block below leaves 0x7F6 in it, so this word must be
    // set again on each call.
    write_u32(rdram, panel_desc, 0x891);
    {
        StackFrame frame(rdram, ctx, 0x18);
        auto request = [&](uint32_t id) { fn::asset_load_inflate(rdram, ctx, id, into(frame.at(0x10)), 3, 0); };
        // The returned addresses are not used here; the requests are repeated on every drawn call.
        for (uint32_t id : resident_images) request(id);
        if (multiplayer) {
            for (uint32_t id : mp_images) request(id);
        }
    }
    if (multiplayer) {
        list = panel(rdram, ctx, out.position(), 148, 18, 3);
        ctx->r2 = reg_of(fn::mp_stats_table_draw(rdram, ctx, into(list), 133, alpha, 1));
        return;
    }
    const int32_t cash = cash_value(rdram, ctx);
    const bool cash_shown = cash > 0;
    list = panel(rdram, ctx, out.position(), 148, 60, 3);
    // Created on the first drawn call of a pause and kept until the branch above frees them; a
    // multiplayer game returns before this point.
    if (read_u32(rdram, ov::models) == 0) {
        write_u32(rdram, ov::models, U32(fn::menu_model_create(rdram, ctx, 164, 23, 0, 1.0f)));
        write_u32(rdram, ov::models + 4, U32(fn::menu_model_create(rdram, ctx, 162, 8, 0, 1.0f)));
    }
    // A writer keeps its own position, so after another function has extended the list it must be
    // made anew from the position returned.
    out = DisplayListWriter(rdram, list);
    out.put(0xD9FFFFFF, 0x00220404);
    out.put(0xFB000000, 0xFFFFFFFF);
    list = U32(fn::hud_health_meter_draw(rdram, ctx, into(out.position()), 1));

    // The heads' projection spans the first view.
    const vaddr view0 = read_u32(rdram, viewports);
    const float w = read_f32(rdram, view0 + viewport_record::width), h = read_f32(rdram, view0 + viewport_record::height);
    // The view's centre becomes the origin with one unit per pixel: a width of 320 spans -160 to
    // 160. The head positions below are in these units.
    fn::util_mtx_ortho_fixed(rdram, ctx, into(ov::menu_projection), -w / 2, w / 2, -h / 2, h / 2, 1.0f,
                             read_f32(rdram, ortho_far), 1.0f);
    write_u16(rdram, ov::model_fade_alpha, static_cast<uint16_t>(alpha));

    // The cash block moves left by 16 pixels for each digit after the first.
    int32_t offset = -16;
    if (cash >= 11) {
        // For 250 the loop runs at 10 and 100, so the offset is -48. The 64-bit d can't overflow
        // when cash is near the top of its range.
        for (int64_t d = 10; d < cash; d *= 10) offset -= 16;
    }
    const vaddr cash_head = read_u32(rdram, ov::models), lives_head = read_u32(rdram, ov::models + 4);
    if (cash_head != 0 && cash_shown) {
        list = U32(fn::menu_model_draw(rdram, ctx, into(list), into(cash_head), static_cast<float>(offset) - 10.0f,
                                       -83.0f, read_f32(rdram, cash_head_scale)));
    }
    if (lives_head != 0 && lives) {
        list = U32(fn::menu_model_draw(rdram, ctx, into(list), into(lives_head), 70.0f, 80.0f,
                                       read_f32(rdram, lives_head_scale)));
    }
    out = DisplayListWriter(rdram, list);
    // The mode and colour set for the models above must not carry over to the flat images, so the
    // setup list and overlay mode are sent again.
    out.put(0xDE000000, score_setup_dl);
    out.put(overlay_mode);
    if (lives) {
        const int32_t n = S32(fn::func_150859AC(rdram, ctx, 0, 3));
        out.put(0xFB000000, env(alpha));
        // The figure shown is one less than the stored number, from 0 to 99: 5 shows 4, while 1
        // and 0 both show 0.
        out = DisplayListWriter(rdram, U32(fn::big_number_draw(rdram, ctx, into(out.position()), 236, 30,
                                                               std::min(n != 0 ? n - 1 : 0, 99))));
    }
    if (cash_shown) {
        out.put(dl::pipe_sync());
        out.put(0xFB000000, env(alpha));
        write_u32(rdram, panel_desc, 0x7F6);
        // The icon and the number share the offset and move together: for 250 they stand at x 117
        // and 125.
        list = U32(fn::frontend_panel_draw(rdram, ctx, into(out.position()), ptr(panel_desc), 165 + offset, 170, 1, 1,
                                           1.0f, 0));
        out = DisplayListWriter(rdram, U32(fn::big_number_draw(rdram, ctx, into(list), 173 + offset, 155, cash)));
    }
    ctx->r2 = out.position();
}

RECOMP_FUNC void big_number_draw(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    // Coordinates are in quarter pixels, so the 128 below is a 32-pixel image; digits step by 24
    // pixels and neighbouring images overlap by 8.
    int32_t x = 4 * S32(ctx->r5);
    const int32_t y = 4 * S32(ctx->r6);
    int32_t value = std::clamp(S32(ctx->r7), 0, ov::largest_number);
    bool drawn = false;
    for (int32_t k = 6; k >= 0; k--) {
        // The floor of 1 keeps a zero in the table from causing a division by zero.
        const int32_t divisor = std::max(read_s32(rdram, ov::digit_divisors + 4 * static_cast<uint32_t>(k)), 1);
        const int32_t digit = value / divisor;
        value %= divisor;
        // Leading zeros are skipped without moving x, so the number starts at the given x. The
        // last place is always drawn, so 0 still shows one digit.
        if (digit == 0 && !drawn && k != 0) continue;
        drawn = true;
        const vaddr image = U32(fn::asset_load_inflate(
            rdram, ctx, read_u32(rdram, ov::digit_images + 4 * static_cast<uint32_t>(std::clamp(digit, 0, 9))), nullptr,
            3, 0));
        // An image that is not resident is left out, but x still moves on, so the other digits
        // keep their places.
        if (image != not_resident) {
            score_texture_load(out, image, 32, false);
            out = DisplayListWriter(rdram, U32(fn::hud_texrect(rdram, ctx, into(out.position()), x, y, x + 128, y + 128,
                                                               0, 0, 0, 0x400, 0x400)));
        }
        x += 4 * 24;
    }
    ctx->r2 = out.position();
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(big_number_draw, 0x151EADFC, 0),
    GAME_FUNC(ingame_overlay_draw, 0x151EB06C, 0),
};
} // namespace

extern const FunctionTable ingame_overlay_functions = functions;

} // namespace game
