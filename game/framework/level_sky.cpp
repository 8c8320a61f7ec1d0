/*
 * Prepares the resources for the sky kind named in the level header. It first clears the shared
 * pointer slots, then either allocates a pair of buffers per view and loads an image, or builds a
 * colour table with a quad pair per view, or hands over to the star generator. What sky_data and
 * view_buffers point at therefore depends on the kind byte, which must be read together with them.
 * The allocations made here are owned by the level, and the view count and current room must be
 * set beforehand.
 */
#include "game/framework/level_sky.h"

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/level_info.h"
#include "game/framework/room_change.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/heap.h"
#include "game/kit.h"
#include "game/gfx/backdrops.h"

namespace game {

using namespace level_sky;

namespace {

constexpr uint32_t gradient_rows = 256;
constexpr uint32_t gradient_row_bytes = 16;
constexpr uint32_t quad_half = 0x40;
constexpr uint32_t matrix_space_per_view = 0x80;
constexpr int32_t hidden_rows_room = 60;

struct Colour {
    int32_t r, g, b;
};

// Four colour stops and the rows where the first three bands end. The ends must rise and stay
// below 256, because each band starts where the one before it stopped and the last runs to row
// 256.
struct Gradient {
    Colour colours[4];
    int32_t ends[3];
};

// gradient_of picks entries by position, so a change of order here changes which rooms get which
// sky.
constexpr Gradient gradients[] = {
    {{{0, 0, 191}, {208, 213, 255}, {18, 78, 25}, {0, 199, 0}}, {167, 177, 221}},
    {{{0, 0, 0}, {0, 0, 31}, {3, 28, 54}, {33, 36, 49}}, {123, 162, 183}},
    {{{0, 0, 0}, {0, 0, 93}, {28, 21, 147}, {10, 34, 255}}, {133, 156, 180}},
    {{{0, 103, 56}, {200, 213, 46}, {255, 62, 18}, {0, 0, 0}}, {35, 99, 200}},
};

const Gradient& gradient_of(int32_t room) {
    switch (room) {
    case 0: case 41: case 45: case 48: return gradients[0];
    case 36: return gradients[1];
    case 43: return gradients[2];
    // Rooms with no case of their own share the last gradient.
    default: return gradients[3];
    }
}

// Writes one colour per row, four copies of a 32-bit word. In the first gradient, row 100 lies in
// band 0 (rows 0 to 166, from 0, 0, 191 to 208, 213, 255), which gives 124, 127, 229 and the word
// 0x7C7FE500.
void fill_gradient(uint8_t* rdram, vaddr table, const Gradient& g) {
    int32_t start = 0;
    for (uint32_t band = 0; band <= 3; band++) {
        const int32_t end = band < 3 ? g.ends[band] : static_cast<int32_t>(gradient_rows);
        const Colour from = g.colours[band];
        // The last band has no following stop, so it blends a colour with itself and stays flat.
        const Colour to = band < 3 ? g.colours[band + 1] : from;
        for (int32_t k = start; k < end; k++) {
            // Multiplying before dividing keeps the fraction in integer arithmetic. The end colour
            // is not reached inside the band but on the first row of the next one. An empty band
            // would skip the loop, so the division never sees a zero width.
            const auto lerp = [&](int32_t a, int32_t b) { return a + ((b - a) * (k - start)) / (end - start); };
            const uint32_t word = (static_cast<uint32_t>(lerp(from.r, to.r)) << 24) |
                                  (static_cast<uint32_t>(lerp(from.g, to.g)) << 16) |
                                  (static_cast<uint32_t>(lerp(from.b, to.b)) << 8);
            for (uint32_t i = 0; i < 4; i++) write_u32(rdram, table + gradient_row_bytes * static_cast<uint32_t>(k) + 4 * i, word);
        }
        start = end;
    }
}

// Writes four 16-byte vertices, which fill exactly one quad_half of 64 bytes. Only the first ten
// bytes of each vertex are set; the other six keep whatever the allocation held.
void write_quad(uint8_t* rdram, vaddr half) {
    constexpr int16_t corners[4][2] = {{-1750, 1750}, {1750, 1750}, {1750, -1750}, {-1750, -1750}};
    for (uint32_t v = 0; v < 4; v++) {
        const vaddr vertex = half + 16 * v;
        write_u16(rdram, vertex + 0, static_cast<uint16_t>(corners[v][0]));
        write_u16(rdram, vertex + 2, static_cast<uint16_t>(corners[v][1]));
        write_u16(rdram, vertex + 4, static_cast<uint16_t>(-1000));
        write_u16(rdram, vertex + 6, 0);
        write_u16(rdram, vertex + 8, 0x2000);
    }
}

} // namespace

// Callers hand it the room, which it does not read: the level's own records say which sky.
// contract: 1 word -> none
RECOMP_FUNC void func_15000AD0(uint8_t* rdram, recomp_context* ctx) {
    // r17 is borrowed below to pass a size to a hook, and it is a register that callers expect
    // preserved, so it is put back at the end.
    const gpr saved_s1 = ctx->r17;
    StackFrame frame(rdram, ctx, 40);
    const vaddr header = read_u32(rdram, state_data::level_info_header);
    const int32_t room = read_s32(rdram, current_room);
    const uint32_t last_view = read_u32(rdram, last_view_index);
    // The previous level's blocks are gone: a sky switch must not free them
    // again, nor a level without sky resources keep pointing at them.
    write_u32(rdram, sky_data, 0);
    // Clears both slots of every possible view, not just the ones in use, so no pointer outlives a
    // drop in the number of views.
    for (uint32_t i = 0; i < 2 * max_views; i++) write_u32(rdram, view_buffers + 4 * i, 0);
    write_u32(rdram, sky_matrices, 0);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, background + i, read_u8(rdram, header + level_info_field::background_colour + i));
    const vaddr kind_byte = header + level_info_field::sky_kind;
    // The change is made in the header itself, so the switch below, which reads the byte again,
    // and any later reader see a gradient level.
    if (read_u8(rdram, room_state::mp_room_flag) != 0 && read_u8(rdram, kind_byte) == image) write_u8(rdram, kind_byte, gradient);

    // Comes to 128 bytes per view: with two views last_view is 1, giving 128 + 128 = 256.
    const uint32_t matrix_space = (last_view << 7) + matrix_space_per_view;
    switch (read_u8(rdram, kind_byte)) {
    case image: {
        // Exactly two views use the larger base. That gives 14336 bytes per view with a half of
        // 7168; any other number of views starts from 9728 and 4864.
        const uint32_t base = last_view == 1 ? 448 : 304;
        // The hook receives only the context, so both sizes travel in registers and must be read
        // back after the call rather than computed again.
        ctx->r17 = reg_of(base * 32);
        ctx->r3 = reg_of(base * 16);
        hooks::quadruple_buffer_sizes(rdram, ctx);
        const uint32_t size = U32(ctx->r17);
        const uint32_t half = U32(ctx->r3);
        for (uint32_t v = 0; v <= last_view && v < max_views; v++) {
            const vaddr p = heap::alloc(rdram, ctx, {size, heap::Owner::level, heap::Align::mode2});
            write_u32(rdram, view_buffers + 8 * v, p);
            // The second pointer lies inside the same allocation, so only the first marks a block
            // that could be freed.
            write_u32(rdram, view_buffers + 8 * v + 4, p + half);
        }
        fn::asset_load_into(rdram, ctx, into(sky_data), 2u, 13u,
                            uint32_t{read_u8(rdram, header + level_info_field::sky_image)});
        write_u32(rdram, sky_matrices, heap::alloc(rdram, ctx, {matrix_space, heap::Owner::level, heap::Align::mode2}));
        write_u8(rdram, hidden_rows, room == hidden_rows_room ? 1 : 0);
        break;
    }
    case gradient: {
        const vaddr table = heap::alloc(rdram, ctx, {gradient_rows * gradient_row_bytes, heap::Owner::level, heap::Align::mode1});
        write_u32(rdram, sky_data, table);
        fill_gradient(rdram, table, gradient_of(room));
        write_u32(rdram, sky_matrices, heap::alloc(rdram, ctx, {matrix_space, heap::Owner::level, heap::Align::mode1}));
        for (uint32_t v = 0; v <= last_view && v < max_views; v++) {
            const vaddr p = heap::alloc(rdram, ctx, {2 * quad_half, heap::Owner::level, heap::Align::mode1});
            write_u32(rdram, view_buffers + 8 * v, p);
            write_u32(rdram, view_buffers + 8 * v + 4, p + quad_half);
            // Both halves start out identical, so either can be used first.
            write_quad(rdram, p);
            write_quad(rdram, p + quad_half);
        }
        break;
    }
    case stars:
        fn::star_field_generate(rdram, ctx);
        break;
    // For an unknown kind the pointers cleared above stay zero.
    default:
        break;
    }
    const vaddr progress = read_u32(rdram, room_state::task_progress_bits);
    // Keeps only the lowest bit of the byte, so tile_swap is 0 or 1.
    write_u8(rdram, tile_swap, read_u8(rdram, progress + 0x14) & 1);
    ctx->r17 = saved_s1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_15000AD0, 0x15000AD0, 0),
};
} // namespace

extern const FunctionTable level_sky_functions = functions;

} // namespace game
