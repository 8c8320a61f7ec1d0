/*
 * Turns quads held in game memory into display-list commands, and sorts the point records for the
 * pass that builds those quads. Flipbook quads are queued as records; anim_surface_draw first
 * flushes that queue through billboard_quad_draw, then draws the surface quads of one layer in
 * batches of four. Both kinds share one vertex buffer, picked by frame parity, and quad_count,
 * which marks the first free slot. The buffer and the count have to be set before
 * anim_surface_draw runs, and each drawing routine hands on the advanced list position.
 */
#include <algorithm>

#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/framework/anim_surfaces.h"
#include "game/modes/frame_lists.h"
#include "game/gfx/world_pass.h"
#include "game/hud/trig.h"

namespace game {

namespace sp = surface_point;
namespace sq = surface_quad;
namespace fq = flipbook_quad;
using namespace anim_surface_data;

namespace {

constexpr uint16_t no_texture = 0xFFFF;
constexpr DlCommand cull_back_off = {0xD9FFFBFF, 0x00000000};
constexpr DlCommand smooth_shading_on = {0xD9FFFFFF, 0x00200000};

// The low parity bit picks the same buffer word that the update pass writes for this frame. Zero
// means no buffer was built, and the drawing routines then add nothing.
vaddr current_buffer(uint8_t* rdram) { return read_u32(rdram, quad_buffers + 4 * (read_u8(rdram, frame_parity) & 1)); }

// A surface texture: w x h colour texels of 16 bits followed by w x h
// intensity texels of 4 bits, loaded as one block of 16-bit rows; tile 0
// reads the colour image, tile 1 the intensity image.
void put_texture_load(FrameListWriter& list, vaddr texture, int32_t w, int32_t h) {
    // The intensity image takes a quarter of the colour image's bytes, so both fit in 5h / 4 rows,
    // rounded up: h = 32 gives 163 / 4 = 40.
    const int32_t rows = (5 * h + 3) / 4;
    // 64-bit words in a colour row. The floor of 1 keeps the division by n below valid for widths
    // under 4.
    const int32_t n = std::max(1, 2 * w / 8);
    // The load command takes the last texel's index, and a block load ends at 2048 texels. 16 x 32
    // gives 16 * 40 - 1 = 639.
    const int32_t texels = std::min(w * rows - 1, 2047);
    const auto field12 = [](int32_t v) { return static_cast<uint32_t>(v) & 0xFFF; };
    const auto field9 = [](int32_t v) { return static_cast<uint32_t>(v) & 0x1FF; };
    list.put(0xFD100000, texture);
    list.put(0xF5100000, 0x07080200);
    list.put(0xE6000000, 0);
    list.put(0xF3000000, 0x07000000 | field12(texels) << 12 | field12((2047 + n) / n));
    list.put(0xE7000000, 0);
    list.put(0xF5100000 | field9((2 * w + 7) / 8) << 9, 0x00080200);
    list.put(0xF2000000, field12((w - 1) * 4) << 12 | field12((rows - 1) * 4));
    // Tile 1 starts where the colour texels end, counted in 64-bit words: 16 x 32 texels are 1024
    // bytes, so w * h / 4 = 128.
    list.put(0xF5800000 | field9((w / 2 + 7) / 8) << 9 | field9(w * h / 4), 0x01080200);
    list.put(0xF2000000, 0x01000000 | field12((w - 1) * 4) << 12 | field12((h - 1) * 4));
}

// The two triangles of the quad whose first vertex is in slot b.
void put_quad(FrameListWriter& list, uint32_t b) {
    // Vertex slots are encoded doubled, one per byte: b = 4 gives 0x05080C0A for the first
    // triangle. Both triangles share the diagonal from b to b + 2, so the four vertices must be
    // stored in order round the quad.
    auto tri = [](uint32_t v0, uint32_t v1, uint32_t v2) { return 0x05000000 | (2 * v0) << 16 | (2 * v1) << 8 | 2 * v2; };
    list.put(tri(b, b + 2, b + 1), 0);
    list.put(tri(b, b + 3, b + 2), 0);
}

int16_t sort_key(uint8_t* rdram, vaddr record, uint32_t axis) { return read_s16(rdram, record + (axis == 0 ? 0 : 4)); }

void swap_records(uint8_t* rdram, vaddr a, vaddr b) {
    for (uint32_t i = 0; i < sp::size; i++) {
        const uint8_t t = read_u8(rdram, a + i);
        write_u8(rdram, a + i, read_u8(rdram, b + i));
        write_u8(rdram, b + i, t);
    }
}

} // namespace

// Sorts the inclusive index range r4 to r5 in place. The indices are signed because a split at
// record 0 gives an upper end of -1, which ends the work at once.
RECOMP_FUNC void anim_surface_sort(uint8_t* rdram, recomp_context* ctx) {
    int32_t lo = S32(ctx->r4), hi = S32(ctx->r5);
    const vaddr base = read_u32(rdram, points);
    const uint32_t axis = read_u32(rdram, sort_axis) == 0 ? 0 : 1;
    auto at_index = [&](int32_t i) { return base + sp::size * static_cast<uint32_t>(i); };
    auto key = [&](int32_t i) { return sort_key(rdram, at_index(i), axis); };
    // The pivot stays in record hi until the partition ends: the scan from
    // the top starts below it, so the records before the split are never
    // above it and those after never below. The smaller side is sorted
    // first, the larger one in the loop, so the depth stays logarithmic.
    while (lo < hi) {
        const int16_t pivot = key(hi);
        int32_t i = lo, j = hi - 1;
        for (;;) {
            while (key(i) < pivot && i < hi) i++;
            while (pivot < key(j) && lo < j) j--;
            // When the scans meet, i is at the first record not below the pivot. Keys 5 1 3 have
            // become 1 5 3 by then, and the swap with hi gives 1 3 5.
            if (i >= j) break;
            swap_records(rdram, at_index(i), at_index(j));
            i++;
            j--;
        }
        swap_records(rdram, at_index(i), at_index(hi));
        if (i - lo < hi - i) {
            fn::anim_surface_sort(rdram, ctx, static_cast<uint32_t>(lo), static_cast<uint32_t>(i - 1));
            lo = i + 1;
        } else {
            fn::anim_surface_sort(rdram, ctx, static_cast<uint32_t>(i + 1), static_cast<uint32_t>(hi));
            hi = i - 1;
        }
    }
}

RECOMP_FUNC void flipbook_quad_add(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t count = read_u8(rdram, flipbook_count);
    // A full queue drops the quad without telling the caller.
    if (count >= flipbook_capacity) return;
    const vaddr q = flipbook_quads + fq::size * count;
    store(rdram, q, fq::x, ctx->r4);
    store(rdram, q, fq::y, ctx->r5);
    store(rdram, q, fq::z, ctx->r6);
    // The angle arrives as float bits in an integer register, so the word is stored unconverted
    // and the flush reads it back as a float.
    write_u32(rdram, q + fq::angle, U32(ctx->r7));
    store(rdram, q, fq::half_width, arg_word(rdram, ctx, 4));
    store(rdram, q, fq::half_height, arg_word(rdram, ctx, 5));
    store(rdram, q, fq::frame, arg_word(rdram, ctx, 6));
    write_u8(rdram, flipbook_count, count + 1);
}

// Angle and frame are fixed when the quad is queued, not when it is drawn. The flush keeps the
// phase below 200, so the frame is 0 to 24; phase 40 gives frame 5.
RECOMP_FUNC void flipbook_quad_add_for_view(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t x = U32(ctx->r4), y = U32(ctx->r5), z = U32(ctx->r6), view = U32(ctx->r7);
    const uint32_t half_width = arg_word(rdram, ctx, 4), half_height = arg_word(rdram, ctx, 5);
    const vaddr camera = camera_of_view(rdram, view);
    fn::flipbook_quad_add(rdram, ctx, x, y, z, read_f32(rdram, camera + camera_record::view_yaw), half_width,
                          half_height, uint32_t{read_u8(rdram, flipbook_phase)} >> 3);
}

// Empties the queue from the last quad added to the first and returns the new list position. The
// phase moves on even when nothing is queued. Without a strip the queue is still emptied, but
// nothing is drawn.
RECOMP_FUNC void flipbook_quads_flush(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    const vaddr strip = U32(ctx->r5);
    uint32_t phase = read_u8(rdram, flipbook_phase) + 5u;
    if (phase >= 200) phase -= 200;
    write_u8(rdram, flipbook_phase, static_cast<uint8_t>(phase));
    // The quads go into the slots behind the surfaces; the surface pass that
    // follows still sees only its own quads.
    const uint32_t surfaces = read_u32(rdram, quad_count);
    for (uint8_t count = read_u8(rdram, flipbook_count); count > 0;) {
        write_u8(rdram, flipbook_count, --count);
        if (strip == 0) continue;
        const vaddr q = flipbook_quads + fq::size * count;
        list = U32(fn::billboard_quad_draw(rdram, ctx, into(list), static_cast<int32_t>(load(rdram, q, fq::x)),
                                           static_cast<int32_t>(load(rdram, q, fq::y)),
                                           static_cast<int32_t>(load(rdram, q, fq::z)), read_f32(rdram, q + fq::angle),
                                           static_cast<int32_t>(load(rdram, q, fq::half_width)),
                                           static_cast<int32_t>(load(rdram, q, fq::half_height)), 16u, 32u,
                                           ptr(strip + flipbook_frame_bytes * load(rdram, q, fq::frame))));
    }
    write_u32(rdram, quad_count, surfaces);
    ctx->r2 = reg_of(list);
}

// Draws one upright quad centred on x and z with its lower edge at y. With no free slot or no
// buffer it returns the list position it was given, so calls can be chained without a check.
RECOMP_FUNC void billboard_quad_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at_list = U32(ctx->r4);
    const int32_t x = static_cast<int16_t>(ctx->r5), y = static_cast<int16_t>(ctx->r6), z = static_cast<int16_t>(ctx->r7);
    const float angle = arg_float(rdram, ctx, 4);
    const int32_t r = S32(arg_word(rdram, ctx, 5)), half_height = S32(arg_word(rdram, ctx, 6));
    const int32_t w = arg_word(rdram, ctx, 7) & 0xFF, h = arg_word(rdram, ctx, 8) & 0xFF;
    const vaddr texture = arg_word(rdram, ctx, 9);
    const uint32_t used = read_u32(rdram, quad_count);
    const vaddr buffer = current_buffer(rdram);
    if (used >= read_u32(rdram, quad_limit) || buffer == 0) {
        ctx->r2 = reg_of(at_list);
        return;
    }
    const vaddr slot = buffer + sq::size * used;
    FrameListWriter list(rdram, at_list);
    list.put(0xDE000000, setup_display_list);
    list.put(0xFCFFFFFF, 0xFFFCF438);
    list.put(cull_back_off);
    list.put(0xEF182C3F, 0x0C184B50);
    const float a = angle * read_f32(rdram, billboard_to_radians);
    // The x and z parts of the half-width after the turn: angle 0 with r = 20 gives 20 and 0, a
    // quad 40 units wide along x.
    const auto c = static_cast<int16_t>(trunc_w_s(fn::cosf(rdram, ctx, a) * static_cast<float>(r)));
    const auto s = static_cast<int16_t>(trunc_w_s(fn::sinf(rdram, ctx, a) * static_cast<float>(r)));
    // Texture coordinates count 1/32 texel, so 16 x 32 texels end at 511 and 1023.
    const int32_t top = y + 2 * half_height, s_end = 32 * w - 1, t_end = 32 * h - 1;
    const int32_t corners[4][5] = {{x + c, y, z - s, 0, 0},
                                   {x - c, y, z + s, s_end, 0},
                                   {x - c, top, z + s, s_end, t_end},
                                   {x + c, top, z - s, 0, t_end}};
    for (uint32_t v = 0; v < 4; v++) {
        const vaddr vertex = slot + dl_vertex::size * v;
        for (uint32_t i = 0; i < 3; i++) write_u16(rdram, vertex + 2 * i, static_cast<uint16_t>(corners[v][i]));
        write_u16(rdram, vertex + sq::flag, 0);
        write_u16(rdram, vertex + sq::s, static_cast<uint16_t>(corners[v][3]));
        write_u16(rdram, vertex + sq::t, static_cast<uint16_t>(corners[v][4]));
    }
    list.put(0x01004008, slot);
    put_texture_load(list, texture, w, h);
    put_quad(list, 0);
    list.put(smooth_shading_on);
    write_u32(rdram, quad_count, used + 1);
    ctx->r2 = reg_of(list.position());
}

RECOMP_FUNC void anim_surface_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr listp = U32(ctx->r4);
    const uint32_t layer = U32(ctx->r5);
    const vaddr buffer = current_buffer(rdram);
    // Leaving before the flush keeps queued flipbook quads for a later call that has a buffer.
    if (buffer == 0) return;
    // The position is written back before the checks below, so the flipbook quads stay in the list
    // even when there are no surfaces.
    write_u32(rdram, listp, U32(fn::flipbook_quads_flush(rdram, ctx, into(read_u32(rdram, listp)),
                                                         ptr(read_u32(rdram, flipbook_strip)))));
    const uint32_t count = read_u32(rdram, quad_count);
    if (read_u32(rdram, point_count) == 0 || count == 0) return;
    FrameListWriter head(rdram, read_u32(rdram, listp));
    head.put(0xDE000000, setup_display_list);
    FrameListWriter list(rdram, U32(fn::gfx_level_colours(rdram, ctx, into(head.position()), 255u, 255u, 0u)));
    uint16_t current = no_texture;
    uint32_t scan = 0;
    for (uint32_t first = 0; first < count; first += 4) {
        const uint32_t in_batch = std::min(count - first, 4u);
        auto quad = [&](uint32_t i) { return buffer + sq::size * (first + i); };
        uint32_t done = 0;
        // One bit per quad, four bits apart, so 0x1111 is a full batch with nothing to draw. Quads
        // of another layer start out as done. A shorter last batch cannot reach that value and
        // leaves through the break below instead.
        for (uint32_t i = 0; i < in_batch; i++)
            if (load(rdram, quad(i), sq::layer) != layer) done |= 1u << (4 * i);
        if (done == 0x1111) continue;
        const uint32_t vertices = 4 * in_batch;
        list.put(0x01000000 | vertices << 12 | vertices << 1, quad(0));
        auto is_done = [&](uint32_t i) { return (done >> (4 * i) & 1) != 0; };
        for (uint32_t step = 0; step < in_batch; step++) {
            // A quad of the texture already loaded first, then the batch's
            // first quad left, loading its texture.
            uint32_t taken = in_batch;
            for (uint32_t i = scan; i < in_batch && taken == in_batch; i++)
                if (!is_done(i) && load(rdram, quad(i), sq::texture) == current) taken = i;
            if (taken == in_batch) {
                for (uint32_t i = 0; i < in_batch && taken == in_batch; i++)
                    if (!is_done(i)) taken = i;
                if (taken == in_batch) break;
                const vaddr q = quad(taken);
                // The search above begins at scan, which carries over between batches, so a quad
                // of the current texture can sit before it. This test saves loading that texture
                // again.
                if (load(rdram, q, sq::texture) != current) {
                    current = load(rdram, q, sq::texture);
                    // The extents turn back into texels: 511 gives 512 / 32 = 16.
                    put_texture_load(list, read_u32(rdram, kind_textures + 4 * current),
                                     (load(rdram, q, sq::extent_s) + 1) / 32, (load(rdram, q, sq::extent_t) + 1) / 32);
                }
            }
            scan = taken;
            done |= 1u << (4 * taken);
            for (uint32_t v = 0; v < 4; v++) write_u16(rdram, quad(taken) + dl_vertex::size * v + sq::flag, 0);
            put_quad(list, 4 * taken);
        }
    }
    list.put(smooth_shading_on);
    list.put(0xE7000000, 0);
    write_u32(rdram, listp, list.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(anim_surface_sort, 0x1517B89C, 0),
    GAME_FUNC(billboard_quad_draw, 0x1517D074, 0),
    GAME_FUNC(flipbook_quad_add, 0x1517D578, 0),
    GAME_FUNC(flipbook_quad_add_for_view, 0x1517D5FC, 0),
    GAME_FUNC(flipbook_quads_flush, 0x1517D690, 0),
    GAME_FUNC(anim_surface_draw, 0x1517D7B0, 0),
};
} // namespace

extern const FunctionTable anim_surface_draw_functions = functions;

} // namespace game
