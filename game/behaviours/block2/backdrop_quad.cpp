/*
 * Appends the commands that draw one textured quad for the current view to a display list and
 * hands the list's new end back in r2. Render state goes first, then the image, then a matrix made
 * from the angle and the view's own matrix, then four vertices whose t coordinates carry the
 * scroll. Matrix and vertices sit in game memory outside the stack frame, picked by view and frame
 * parity, and are filled before the command that points at them is written.
 */
#include "game/behaviours/block2/ambient_effects.h"
#include "game/frame.h"
#include "game/gfx/display_list.h"
#include "game/kit.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/sprites.h"
#include "game/gfx/backdrops.h"

namespace game {

namespace {

namespace af = ambient_frame;
namespace bq = backdrop_quad_data;

constexpr uint32_t descriptor_size = 12, matrix_size = 64;

// Added to t before scaling: a for vertices 0 and 1, b for 2 and 3. With no scroll the usual pair
// gives (-19 + 256) * 32 = 7584 and (101 + 511) * 32 = 19584.
struct Offsets {
    int32_t a, b;
};

// Rooms 50, 51 and 63 place the texture differently.
Offsets offsets_of(uint32_t room) {
    if (room == 50 || room == 51 || room == 63) return {-98, 39};
    return {-19, 101};
}

} // namespace

RECOMP_FUNC void backdrop_quad_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr dl = U32(ctx->r4);
    const float scroll = arg_float(rdram, ctx, 4), angle = arg_float(rdram, ctx, 6);
    const uint32_t view_word = read_u32(rdram, af::current_view_index);
    const uint32_t view = view_word & 0xFFFF, parity = read_u8(rdram, af::frame_parity);
    const Offsets off = offsets_of(read_u32(rdram, af::current_room));
    const auto put = [&](uint32_t w0, uint32_t w1) {
        write_u32(rdram, dl, w0);
        write_u32(rdram, dl + 4, w1);
        dl += 8;
    };
    put(0xD7000002, 0xFFFFFFFF);
    put(0xE7000000, 0);
    put(0xEF082C0F, 0x0F0A4004);
    put(0xFCFFFFFF, 0xFFFCF279);
    // Each of these calls returns where the list now ends, so dl must take the result; a later put
    // through the old value would overwrite their commands.
    dl = U32(fn::gfx_set_scissor(rdram, ctx, into(dl), view, 0u, 0u, 0u, 0u));
    dl = U32(fn::gfx_set_framebuffer(rdram, ctx, into(dl)));

    StackFrame frame(rdram, ctx, descriptor_size + 2 * matrix_size);
    const vaddr descriptor = frame.at(0), rotation = frame.at(descriptor_size);
    const vaddr turned = rotation + matrix_size;
    write_u32(rdram, descriptor, read_u32(rdram, bq::image));
    write_u16(rdram, descriptor + 4, 4);
    write_u16(rdram, descriptor + 6, 256);
    write_u8(rdram, descriptor + 8, 0);
    write_u8(rdram, descriptor + 9, 3);
    write_u8(rdram, descriptor + 10, 0);
    write_u8(rdram, descriptor + 11, 0);
    dl = U32(fn::sprite_desc_draw(rdram, ctx, into(dl), ptr(descriptor), 0u, 0u, 0u, 0u, 2u, 256u, 256u, 3u));

    fn::mtx_rotate_yxz(rdram, ctx, into(rotation), 0.0f, 0.0f, angle);
    const vaddr record = read_u32(rdram, bq::viewports) + bq::viewport_size * view;
    fn::mtx_mul(rdram, ctx, ptr(rotation), ptr(record + bq::viewport_view_matrix), into(turned));
    // Two slots per view, one for each parity: view 1 with parity 1 takes slot 3, at byte 192.
    // Writing one parity's slot leaves the other frame's matrix untouched.
    const vaddr slot = read_u32(rdram, bq::matrix_slots) + matrix_size * (view * 2 + parity);
    fn::mtx_to_fixed(rdram, ctx, ptr(turned), into(slot));
    put(0xDA380007, slot);
    put(0xDA380003, bq::fixed_matrix);
    put(0xDB0E0000, read_u16(rdram, record + bq::viewport_persp_norm));

    const int32_t k = trunc_w_s(scroll * 81.0f);
    const vaddr vertices = read_u32(rdram, bq::vertex_blocks + view * 8 + parity * 4);
    // The sum is made in 64 bits and cut to its low 16, so a large scroll wraps round instead of
    // overflowing.
    const auto t_of = [&](int32_t base) { return static_cast<uint16_t>(low32(int64_t{base} * 32 + k)); };
    for (uint32_t i = 0; i < 4; i++) {
        write_u16(rdram, vertices + dl_vertex::size * i + dl_vertex::t, i < 2 ? t_of(off.a + 256) : t_of(off.b + 511));
    }
    put(0x01004008, vertices);
    put(0x06000204, 0x00000406);
    ctx->r2 = reg_of(dl);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(backdrop_quad_draw, 0x150D1810, 0),
};
} // namespace

extern const FunctionTable backdrop_quad_functions = functions;

} // namespace game
