/*
 * Tests whether points in the world are visible by comparing the depth drawn at each with the
 * depth it projects to. A request takes a slot, depth_probes_run issues it and has its pixels
 * copied through the display list, and a later run with the same frame parity evaluates it,
 * informs the requester and frees the slot. The parity is kept in the slot's state, which lets
 * probes of both parities be pending at once.
 */
#include "game/framework/depth_probes.h"

#include <cstdlib>

#include "game/frame.h"
#include "game/framework/depth_samples.h"
#include "game/gfx/viewports.h"
#include "game/framework/pixel_samples.h"

namespace game {

using namespace depth_probe_data;
namespace dp = depth_probe;
namespace vr = viewport_record;

namespace {

vaddr slot_of(uint32_t i) { return depth_probes + dp::size * i; }

// A probe issued two frames ago: its copied pixels are in. Visible when the
// depth drawn there is the point's own (within the margin), and then the
// requester hears the colour, each component's low 3 bits dropped.
void evaluate(uint8_t* rdram, recomp_context* ctx, uint32_t i) {
    const vaddr s = slot_of(i);
    const uint32_t drawn = depth_sample::decode(rdram, read_u16(rdram, depth_cells + 8 * i));
    // Subtracting in 64 bits keeps the unsigned drawn depth and a negative expected depth from
    // wrapping.
    if (std::llabs(int64_t{drawn} - read_s32(rdram, expected_depths + 4 * i)) < visible_within) {
        const uint16_t c = read_u16(rdram, colour_cells + 8 * i);
        write_u32(rdram, last_colour, c);
        const int8_t callback = read_s8(rdram, s + dp::callback);
        // The callback gets the slot's address and can read the requester's data through it, so
        // the slot is freed only afterwards; a probe added by the callback takes another slot. A
        // hidden point is freed without a call.
        if (callback != dp::no_callback) {
            call_address(rdram, ctx, read_u32(rdram, probe_callbacks + 4 * U32(callback)), s, (c >> 8) & 0xF8u,
                         (c >> 3) & 0xF8u, (c << 2) & 0xF8u);
        }
    }
    write_u8(rdram, s + dp::state, dp::free);
}

// A new probe: projected into view 0 now; its pixels are copied when this
// frame's list runs, unless the point lies outside the view's box, where
// the cell keeps the farthest depth.
vaddr issue(uint8_t* rdram, recomp_context* ctx, vaddr list, uint32_t i, uint32_t view, uint8_t parity) {
    const vaddr s = slot_of(i);
    write_u16(rdram, depth_cells + 8 * i, not_copied);
    write_u8(rdram, s + dp::state, static_cast<uint8_t>(parity + 1));
    StackFrame frame(rdram, ctx, 0x28);
    const vaddr out = frame.at(0x18);
    fn::view_project_point(rdram, ctx, view, read_f32(rdram, s + dp::point), read_f32(rdram, s + dp::point + 4),
                           read_f32(rdram, s + dp::point + 8), into(out), into(out + 4), into(out + 8));
    write_u32(rdram, expected_depths + 4 * i, U32(trunc_w_s(read_f32(rdram, out + 8))));
    const int32_t x = trunc_w_s(read_f32(rdram, out)), y = trunc_w_s(read_f32(rdram, out + 4));
    const vaddr record = read_u32(rdram, viewports) + vr::size * view;
    const auto edge = [&](uint32_t field) { return trunc_w_s(read_f32(rdram, record + field)); };
    // Left and top count as inside, right and bottom as outside. The state is already set, so a
    // point that returns here is still evaluated and freed later.
    if (x < edge(vr::left) || x >= edge(vr::right) || y < edge(vr::top) || y >= edge(vr::bottom)) return list;
    return U32(fn::screen_pixels_sample(rdram, ctx, into(list), U32(x), U32(y), 1u, ptr(depth_cells + 8 * i),
                                        ptr(colour_cells + 8 * i), view));
}

} // namespace

RECOMP_FUNC void depth_probes_run(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    const auto view = static_cast<int16_t>(ctx->r5);
    if (view == 0) {
        const uint8_t parity = read_u8(rdram, frame_parity);
        // Evaluation has to come before issuing: both use parity + 1, and a probe issued first
        // would be judged at once, before its pixels were copied.
        for (uint32_t i = 0; i < slots; i++)
            if (read_u8(rdram, slot_of(i) + dp::state) == parity + 1) evaluate(rdram, ctx, i);
        for (uint32_t i = 0; i < slots; i++)
            if (read_u8(rdram, slot_of(i) + dp::state) == dp::requested) list = issue(rdram, ctx, list, i, 0, parity);
    }
    ctx->r2 = reg_of(list);
}

// Returns 0 when a slot was taken and 1 when none is free. z arrives as raw float bits in an
// integer register and is stored without conversion.
RECOMP_FUNC void visibility_probe_add(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl;
    const uint32_t z = U32(ctx->r6);
    const vaddr data = U32(ctx->r7);
    const auto callback = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const uint32_t word = arg_word(rdram, ctx, 5);
    for (uint32_t i = 0; i < slots; i++) {
        const vaddr s = slot_of(i);
        if (read_u8(rdram, s + dp::state) != dp::free) continue;
        write_f32(rdram, s + dp::point, x);
        write_f32(rdram, s + dp::point + 4, y);
        write_u32(rdram, s + dp::point + 8, z);
        write_u8(rdram, s + dp::state, dp::requested);
        write_u8(rdram, s + dp::callback, callback);
        write_u32(rdram, s + dp::requester_word, word);
        // With a null data address, the slot keeps the bytes of its former use.
        if (data != 0) {
            for (uint32_t b = 0; b < dp::requester_data_size; b++)
                write_u8(rdram, s + dp::requester_data + b, read_u8(rdram, data + b));
        }
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(depth_probes_run, 0x151742EC, 0),
    GAME_FUNC(visibility_probe_add, 0x151745F0, 0),
};
} // namespace

extern const FunctionTable depth_probe_functions = functions;

} // namespace game
