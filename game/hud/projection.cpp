/*
 * Carries points and texture coordinates between console memory and the registers and stack words
 * that hold each routine's arguments. viewport_project_point takes one point through the current
 * viewport's matrix, tests its w and maps it to screen coordinates. vtx_cmd_transform works in two
 * steps: vtx_slots_fill decodes a vertex command into sixteen addresses, then each filled slot's
 * vertex goes through the vertex matrix. vtx2d_rotate stands apart and turns a run of texture
 * coordinates about the middle of the texture.
 */
#include "game/hud/projection.h"

#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/hud/trig.h"
#include "game/kit.h"

namespace game {

// Answers 1 in r2 when the point was mapped to the screen. On 0 the four outputs have still been
// written, but x and y are the untouched matrix results, so a caller must look at r2 before using
// them.
RECOMP_FUNC void viewport_project_point(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    const vaddr out_x = U32(ctx->r7), out_y = arg_word(rdram, ctx, 4);
    const vaddr out_depth = arg_word(rdram, ctx, 5), out_w = arg_word(rdram, ctx, 6);
    const float limit = arg_float(rdram, ctx, 7);
    const uint32_t view = read_u32(rdram, current_viewport);
    fn::mtx_xform_point_w(rdram, ctx, ptr(sprite_view_matrices + 64 * view), x, y, z, into(out_x), into(out_y),
                          into(out_depth), into(out_w));
    const float w = read_f32(rdram, out_w);
    ctx->r2 = 0;
    // Both ends are excluded: w equal to the limit or to the near plane is rejected. With a near
    // plane of zero or more, this also keeps w = 0 away from the division below.
    if (limit <= w || w <= read_f32(rdram, near_plane)) return;
    const vaddr record = read_u32(rdram, viewports) + viewport_record::size * view;
    auto field = [&](uint32_t offset) { return read_f32(rdram, record + offset); };
    const float inverse = 1.0f / w;
    // The half width is widened by 5 before scaling. With half width 160, centre 160, x = 64 and w
    // = 128, the result is 165 * 64 / 128 + 160 = 242.5.
    write_f32(rdram, out_x, ((field(viewport_record::half_width) + 5.0f) * read_f32(rdram, out_x)) * inverse +
                                field(viewport_record::centre_x));
    write_f32(rdram, out_y, field(viewport_record::centre_y) -
                                ((field(viewport_record::half_height) + 5.0f) * read_f32(rdram, out_y)) * inverse);
    ctx->r2 = 1;
}

// Input pairs lie 4 bytes apart, output vertices 16 bytes apart, and only the halfwords at +8 and
// +10 of each vertex are written. A count of zero or less writes nothing.
RECOMP_FUNC void vtx2d_rotate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4), in = U32(ctx->r5);
    const int32_t count = S32(ctx->r6);
    const float angle = bits_float(ctx->r7);
    const int32_t width = S32(arg_word(rdram, ctx, 4)), height = S32(arg_word(rdram, ctx, 5));
    const float a = angle * read_f32(rdram, vtx2d_rotate_factor);
    const float c = fn::cosf(rdram, ctx, a);
    const float s = fn::sinf(rdram, ctx, a);
    // The centre is in 32nds of a texel: width 64 gives 1024. The halving is done on integers, so
    // width 33 gives 16 * 32 = 512.
    const float cs = static_cast<float>(low32(int64_t{width / 2} * 32));
    const float ct = static_cast<float>(low32(int64_t{height / 2} * 32));
    for (int32_t i = 0; i < count; i++) {
        const float ds = static_cast<float>(read_s16(rdram, in + 4 * U32(i))) - cs;
        const float dt = static_cast<float>(read_s16(rdram, in + 4 * U32(i) + 2)) - ct;
        const vaddr v = out + 16 * U32(i);
        // For a 64 by 64 texture with c = 0 and s = 1, input (0, 0) has ds = dt = -1024 and comes
        // out as (2048, 0).
        write_u16(rdram, v + 8, static_cast<uint16_t>(trunc_w_s((ds * c - dt * s) + cs)));
        write_u16(rdram, v + 10, static_cast<uint16_t>(trunc_w_s((dt * c + ds * s) + ct)));
    }
}

// The low nibble of byte 1 is the first slot and the high nibble the last, inclusive. 0x52 fills
// slots 2 to 5 with vertices +0, +16, +32 and +48 and zeroes the other twelve. If last is below
// first, all slots are zero.
RECOMP_FUNC void vtx_slots_fill(uint8_t* rdram, recomp_context* ctx) {
    const vaddr command = U32(ctx->r4), slots = U32(ctx->r5);
    const uint8_t span = read_u8(rdram, command + 1);
    const uint32_t first = span & 0xF, last = span >> 4;
    const vaddr vertices = read_u32(rdram, command + 4);
    for (uint32_t k = 0; k < 16; k++) {
        write_u32(rdram, slots + 4 * k, k >= first && k <= last ? vertices + 16 * (k - first) : 0);
    }
}

RECOMP_FUNC void vtx_cmd_transform(uint8_t* rdram, recomp_context* ctx) {
    const vaddr command = U32(ctx->r4), out = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x58);
    // Sixteen words from 0x18 end exactly at the frame size of 0x58, so a longer table needs a
    // larger frame.
    const vaddr slots = frame.at(0x18);
    fn::vtx_slots_fill(rdram, ctx, ptr(command), into(slots));
    for (uint32_t i = 0; i < 16; i++) {
        const vaddr v = read_u32(rdram, slots + 4 * i);
        if (v == 0) continue;
        auto coordinate = [&](uint32_t offset) { return static_cast<float>(read_s16(rdram, v + offset)); };
        // Output is placed by slot number, not packed: slot 5 lands at +60, and the entries of
        // empty slots keep their old contents.
        const vaddr o = out + 12 * i;
        fn::mtx_xform_point(rdram, ctx, ptr(read_u32(rdram, vertex_transform_matrix)), coordinate(0), coordinate(2),
                            coordinate(4), into(o), into(o + 4), into(o + 8));
    }
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(vtx_cmd_transform, 0x150948C0, 0xDC),
    GAME_FUNC(vtx_slots_fill, 0x1509499C, 0x11C),
    GAME_FUNC(vtx2d_rotate, 0x15094AB8, 0x3E8),
    GAME_FUNC(viewport_project_point, 0x1509563C, 0x124),
};
} // namespace

extern const FunctionTable hud_projection_functions = functions;

} // namespace game
