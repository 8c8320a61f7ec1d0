// The HUD overlay and the iris frame, redrawn from a rewritten copy in the
// host ring: the game's list branches to the copy, which branches back to
// where the game's drawing ended.
#include <algorithm>
#include <array>
#include <utility>

#include "game/kit.h"
#include "host/hooks/accessors.h"
#include "host/hooks/game_ram.h"
#include "host/hooks/host_display_lists.h"
#include "host/hooks/widescreen.h"
#include "widescreen_units.h"

namespace fennik {

namespace {

constexpr uint32_t overlay_max_commands = 96;
constexpr uint32_t panel_max_bytes = 512;

namespace view_bound {
constexpr uint32_t top = 0x24, bottom = 0x28, left = 0x2C, right = 0x30;
}

struct HudMarks {
    uint32_t overlay = 0;
    uint32_t panel = 0;
    uint32_t panel_view = 0;
};
HudMarks marks;

struct Bounds {
    int32_t top, bottom, left, right;
};

std::optional<Bounds> view_bounds(uint8_t* rdram, uint32_t view) {
    const std::optional<uint32_t> record = view_record(rdram, view);
    if (!record) return std::nullopt;
    // Corners hold 16-bit quarter pixels: bounds beyond them mean nothing, and
    // bounded they cannot overflow the widening.
    const auto bound = [&](uint32_t offset) {
        return std::clamp(truncate_to_int(read_guest_float(rdram, *record, offset)), -0x2000, 0x2000);
    };
    return Bounds{bound(view_bound::top), bound(view_bound::bottom), bound(view_bound::left), bound(view_bound::right)};
}

// The game's list branches at `mark` to the block, which ends by branching
// to `end`; the branch into the block is the last word written.
void link_block(uint8_t* rdram, uint32_t mark, uint32_t block, uint32_t* cursor, uint32_t end) {
    write_gbi(rdram, cursor, branch_to(end));
    write_gbi(rdram, &mark, branch_to(block));
}

struct FillRect {
    int32_t ulx, uly, lrx, lry;
};

FillRect fill_rect_of(GbiCommand c) {
    const auto at = [](uint32_t word, unsigned shift) { return static_cast<int32_t>((word >> shift) & 0x3FF); };
    return {at(c.w1, 14), at(c.w1, 2), at(c.w0, 14), at(c.w0, 2)};
}

} // namespace

void widescreen_units::reset_hud_marks() { marks = HudMarks{}; }

void hud_dl_mark_start(uint8_t*, recomp_context* ctx) { marks.overlay = reg_word(ctx->r4); }

void hud_dl_rewrite(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mark = std::exchange(marks.overlay, 0);
    const uint32_t end = reg_word(ctx->r2);
    if (mark == 0 || mark >= end || end - mark > overlay_max_commands * 8) return;
    std::array<GbiCommand, overlay_max_commands> commands;
    const std::optional<size_t> count = copy_game_commands(rdram, mark, end, commands);
    const std::optional<Bounds> bounds = view_bounds(rdram, 0);
    if (!count || !bounds) return;
    const int32_t left = bounds->left, right = bounds->right;
    const int32_t L = left < 5 ? left - 1024 : left;
    const int32_t R = right > 285 ? right + 1024 : right;
    if (L == left && R == right) return; // the view does not touch the frame's sides

    const size_t n = *count;
    const uint32_t block = widescreen_ring().take(static_cast<uint32_t>((n + 1) * 16));
    uint32_t cursor = block;
    write_gbi(rdram, &cursor, extended_enable);
    for (size_t i = 0; i < n; i++) {
        const GbiCommand c = commands[i];
        if (c.opcode() == gbi::fill_rect) {
            const FillRect f = fill_rect_of(c);
            write_ex_fill_rect(rdram, &cursor, left + 1 < f.ulx ? f.ulx : L, f.uly, f.lrx < right - 1 ? f.lrx : R,
                               f.lry);
            continue;
        }
        if (std::optional<TextureRect> rect = texture_rect_at(std::span(commands).subspan(i, n - i))) {
            if (rect->ulx <= left * 4 + 4) {
                // The texture stays where it was on screen.
                rect->s += (rect->dsdx * (L * 4 - rect->ulx)) >> 7;
                rect->ulx = L * 4;
            }
            if (rect->lrx >= right * 4 - 4) rect->lrx = R * 4;
            write_gbi(rdram, &cursor, extended_texture_rect(*rect));
            i += 2;
            continue;
        }
        write_gbi(rdram, &cursor, c);
    }
    link_block(rdram, mark, block, &cursor, end);
}

void hud_panel_mark_start(uint8_t*, recomp_context* ctx) {
    marks.panel = reg_word(ctx->r4);
    marks.panel_view = reg_word(ctx->r5);
}

void hud_panel_rewrite(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t mark = std::exchange(marks.panel, 0);
    const uint32_t end = reg_word(ctx->r2);
    if (mark == 0 || mark >= end || end - mark > panel_max_bytes) return;
    std::array<GbiCommand, panel_max_bytes / 8> commands;
    const std::optional<size_t> count = copy_game_commands(rdram, mark, end, commands);
    if (!count) return;
    const size_t n = *count;
    // A display-list call and seven more commands, fills, other commands,
    // the four quarters of the iris circle and a geometry mode last.
    if (n < 8 || commands[0].opcode() != gbi::display_list) return;
    size_t i = 8;
    while (i < n && commands[i].opcode() == gbi::fill_rect) i++;
    if (i + 14 > n || commands[n - 1].opcode() != gbi::geometry_mode) return;
    for (size_t k = i; k <= n - 14; k++) {
        const uint32_t op = commands[k].opcode();
        if (op == gbi::texture_rect || op == gbi::fill_rect) return;
    }
    std::array<TextureRect, 4> q;
    for (size_t k = 0; k < 4; k++) {
        const std::optional<TextureRect> rect = texture_rect_at(std::span(commands).subspan(n - 13 + 3 * k, 3));
        if (!rect) return;
        q[k] = *rect;
    }
    const int32_t size = q[0].lrx - q[0].ulx;
    if (size <= 0 || q[0].lry - q[0].uly != size || q[1].lrx != q[0].ulx || q[3].lrx != q[0].ulx) return;
    const std::optional<Bounds> v = view_bounds(rdram, marks.panel_view);
    if (!v) return;

    const uint32_t block = widescreen_ring().take(static_cast<uint32_t>(n * 8 + 80));
    uint32_t cursor = block;
    write_gbi(rdram, &cursor, extended_enable);
    write_gbi(rdram, &cursor, std::span(commands).first(8));
    // Four fills around the iris's square take the place of the game's.
    const int32_t L = v->left <= 4 ? v->left - 1024 : v->left;
    const int32_t R = v->right >= 286 ? v->right + 1024 : v->right;
    const int32_t cx = q[0].ulx / 4, cy = q[0].uly / 4, r = size / 4;
    const int32_t A = std::max(v->top, cy - r), B = std::min(v->bottom, cy + r);
    write_ex_fill_rect(rdram, &cursor, L, v->top, R, A);
    write_ex_fill_rect(rdram, &cursor, L, B, R, v->bottom);
    write_ex_fill_rect(rdram, &cursor, L, A, std::min(R, cx - r), B);
    write_ex_fill_rect(rdram, &cursor, std::max(L, cx + r), A, R, B);
    write_gbi(rdram, &cursor, std::span(commands).subspan(i, n - 13 - i));
    // The left quarters start left of the frame when the circle does.
    const int32_t left_edge = q[0].ulx - size;
    for (size_t k = 0; k < 4; k++) {
        const auto game_quarter = std::span(commands).subspan(n - 13 + 3 * k, 3);
        if (k % 2 == 0 || left_edge >= 0) {
            write_gbi(rdram, &cursor, game_quarter);
            continue;
        }
        TextureRect rect = q[k];
        rect.s += (rect.dsdx * left_edge) >> 7;
        rect.ulx = left_edge;
        write_gbi(rdram, &cursor, extended_texture_rect(rect));
    }
    write_gbi(rdram, &cursor, commands[n - 1]);
    link_block(rdram, mark, block, &cursor, end);
}

} // namespace fennik
