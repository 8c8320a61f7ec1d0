/*
 * Bends a small square of the 16-bit frame as if seen through a lens. The pass first copies the
 * square into the lens object, then rewrites frame pixels from that copy, so pixels already
 * changed do not feed later ones. The message handler destroys the lens when a message concerns
 * its camera.
 */
#include "game/fire_effects/scope_lens.h"

#include <algorithm>
#include <cmath>

#include "game/kernel/standard_library.h"
#include "game/screen_globals.h"
#include "game/kit.h"
#include "game/behaviours/common/scalars.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace sl = scope_lens;

// Toward zero, with what no float can name pinned inside int range.
int32_t trunc_i(float f) {
    // Casting NaN or an out-of-range float to int is undefined in C++. NaN and infinities give 0,
    // 3.0e9 gives 2000000000 and -2.7 gives -2.
    if (!std::isfinite(f)) return 0;
    return static_cast<int32_t>(std::clamp(f, -2.0e9f, 2.0e9f));
}

// Keeps a row or column inside the saved square, whatever the curve yields.
int32_t saved_index(int32_t v) { return std::clamp(v, 0, static_cast<int32_t>(sl::side) - 1); }

// Steps that do not move the loop forward end it at once.
bool usable_step(float step) { return std::isfinite(step) && step > 0.0f; }

} // namespace

RECOMP_FUNC void scope_lens_pass(uint8_t* rdram, recomp_context* ctx) {
    const vaddr lens = U32(ctx->r4), frame = U32(ctx->r5);
    for (uint32_t i = 0; i < 3; i++)
        if (read_u8(rdram, sl::pause_bytes + i) != 0) return;
    const int32_t sw = read_s32(rdram, screen_width);
    // Widened before multiplying, so the product cannot overflow 32 bits.
    const int64_t pixels = int64_t{sw} * read_s32(rdram, screen_height);
    const auto in_frame = [&](int64_t p) { return p >= 0 && p < pixels && in_ram(frame + 2 * static_cast<uint32_t>(p), 2); };
    const vaddr saved = lens + sl::saved;

    // Save the square row by row; pixels off the frame are saved as 0.
    const int64_t corner = int64_t{read_s32(rdram, lens + sl::left_column)} + read_s32(rdram, lens + sl::top_offset);
    for (uint32_t row = 0; row < sl::side; row++) {
        const int64_t first = corner + int64_t{row} * sw;
        const vaddr to = saved + 2 * sl::side * row;
        // A row is contiguous, so both ends inside the frame put the whole row inside.
        if (in_frame(first) && in_frame(first + sl::side - 1)) {
            fn::memcpy(rdram, ctx, into(to), ptr(frame + 2 * static_cast<uint32_t>(first)), 2 * sl::side);
            continue;
        }
        for (uint32_t col = 0; col < sl::side; col++) {
            const int64_t p = first + col;
            write_u16(rdram, to + 2 * col, in_frame(p) ? read_u16(rdram, frame + 2 * static_cast<uint32_t>(p)) : 0);
        }
    }

    const vaddr view = read_u32(rdram, lens + sl::viewport);
    if (!in_ram(view + sl::centre_x, 8)) return;
    const float g = read_f32(rdram, sl::strength);
    const float u_step = read_f32(rdram, sl::row_step), w_step = read_f32(rdram, sl::column_step);
    if (!usable_step(u_step) || !usable_step(w_step)) return;
    const auto put = [&](int64_t p, int32_t q, int32_t s) {
        if (in_frame(p))
            write_u16(rdram, frame + 2 * static_cast<uint32_t>(p),
                      read_u16(rdram, saved + 2 * (sl::side * saved_index(q) + saved_index(s))));
    };
    // Covers the upper left quarter; the four writes mirror it to the others.
    for (float u = -1.0f; u < 0.0f; u += u_step) {
        // The profile, curve[trunc(a s 100)] r, through the game's look-up (a s in [0, 1]).
        const float h = fn::curve_table_lookup(rdram, ctx, std::fabs(u), 1.0f, 1.0f);
        // Also keeps 1 / h below from dividing by zero.
        if (!(h > 0.0f)) continue;
        const float cy = read_f32(rdram, view + sl::centre_y);
        const int64_t ra = int64_t{trunc_i(cy + u * 12.0f)} * sw;
        const int64_t rb = int64_t{trunc_i(cy - u * 12.0f)} * sw;
        // Equal to h * g apart from rounding.
        const float m = 1.0f - (1.0f - h * g);
        for (float w = -h; w < 0.0f; w += w_step) {
            const float z = fn::curve_table_lookup(rdram, ctx, std::fabs(w), h, 1.0f / h);
            const float cx = read_f32(rdram, view + sl::centre_x);
            const int32_t ca = trunc_i(cx + w * 12.0f), cb = trunc_i(cx - w * 12.0f);
            // Pulls the source towards the centre. With z 0.5 and m 0.4, k is 0.8; at w -0.5 the
            // pixel 6 left of centre shows the one 4.8 left, saved column trunc(7.2) = 7.
            const float k = 1.0f - z * m;
            const float a = (w * k) * 12.0f, b = (u * k) * 12.0f;
            const int32_t sa = trunc_i(a + 12.0f), sb = trunc_i(12.0f - a);
            const int32_t qa = trunc_i(b + 12.0f), qb = trunc_i(12.0f - b);
            put(ra + ca, qa, sa);
            put(ra + cb, qa, sb);
            put(rb + cb, qb, sb);
            put(rb + ca, qb, sa);
        }
    }
}

RECOMP_FUNC void scope_lens_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr lens = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    const vaddr camera = read_u32(rdram, lens + sl::camera);
    if (!in_ram(data, 4)) return;
    const vaddr first = read_u32(rdram, data);
    bool mine = false;
    if (code == 33) mine = first == camera;
    // Code 0 names a character, so its camera field is compared; code 33 names the camera
    // directly.
    if (code == 0) mine = in_ram(first + sl::char_camera, 4) && read_u32(rdram, first + sl::char_camera) == camera;
    if (mine) fn::object_destroy(rdram, ctx, into(lens));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(scope_lens_pass, 0x151CB110, 908),
    GAME_FUNC(scope_lens_message, 0x151CB49C, 116),
};
} // namespace

extern const FunctionTable scope_lens_functions = functions;

} // namespace game
