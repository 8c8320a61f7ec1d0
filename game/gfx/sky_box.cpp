/*
 * Draws a viewport's sky box as N64 display-list commands and switches the level's backdrop
 * between tiled skies and a generated star field. func_15111AF4 sets the render state and matrix,
 * then calls sky_face_draw for the faces in view, which share one vertex batch through words on
 * its stack frame. A face emits the batch whenever it reaches four tiles, and the remainder is
 * emitted once after the last face. backdrop_select and star_field_generate replace the block
 * behind sky_tile_formats, which holds per-tile formats for a sky box and star records for a star
 * field.
 */
#include <algorithm>
#include <cmath>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/gfx/frame_neighbours.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/sphere_visibility.h"

namespace game {

using namespace backdrop_state;

namespace {

constexpr uint32_t tile_w = 60, tile_h = 30;  // face units per tile
// A tile's size in vertex units: the face units times 8, the same factor draw_face applies to the
// face's corner. Change one and the tiles no longer meet.
constexpr int32_t tile_span_c = 480, tile_span_r = 240;
constexpr uint32_t batch_vertices = 16;

// The five format tables, by address (the game data, or a caller's copies).
struct FormatTables {
    // Each is indexed by a tile's format. palette_offset holds 16-bit entries and the others
    // bytes, so a four-byte copy of palette_offset covers formats 0 and 1 only.
    vaddr load_add, load_shift, palette_offset, palette_last, draw_tile;
};
constexpr uint32_t format_table_bytes = 4;

// The pending vertices and tile textures shared by the face calls of one
// sky drawing.
struct SkyBatch {
    vaddr base;
    // n counts the vertices pending in the current batch and b is the index of that batch's first
    // vertex, so the next vertex goes to base + (b + n) * 16.
    uint32_t n, b;
    uint32_t entries[4][2];  // {texture address, format}
    int32_t last_format;
    uint32_t capacity;       // vertices the buffer holds
    FormatTables tables;
};

// Keeps the list position as a plain address between commands, so it can be handed to a routine
// that appends commands itself and then be set from the position that routine returns.
struct Writer {
    uint8_t* rdram;
    vaddr at;
    void put(uint32_t w0, uint32_t w1) {
        FrameListWriter dl(rdram, at);
        dl.put(w0, w1);
        at = dl.position();
    }
};

// The microcode takes vertex indices doubled: (2, 0, 1) gives 0x05040002.
uint32_t triangle_word(uint32_t a, uint32_t b, uint32_t c) { return 0x05000000 | (2 * a) << 16 | (2 * b) << 8 | (2 * c); }

// The texture loads and two triangles of each pending tile. Inside a face
// the load size comes from the format tables; the final flush always loads
// 2,048 texels.
void emit_tiles(uint8_t* rdram, Writer& dl, const SkyBatch& s, uint32_t tiles, int32_t& last, bool table_load) {
    // Tile t uses vertices 4t to 4t + 3 of the vertex load, so the caller must have put that load
    // into the list just before. The pending count is left alone; draw_face resets it itself.
    for (uint32_t t = 0; t < tiles; ++t) {
        const uint32_t address = s.entries[t][0], f = s.entries[t][1];
        dl.put(0xE7000000, 0);
        dl.put(0xFD100000, address);
        if (table_load) {
            const int32_t add = read_u8(rdram, s.tables.load_add + f);
            const uint32_t shift = read_u8(rdram, s.tables.load_shift + f) & 31;
            // The load command wants the last texel's index, hence the minus one: add 0 and shift
            // 2 give 2048 >> 2 = 512, so 511. A shift large enough to leave 0 wraps to the largest
            // unsigned value, which the minimum brings back to 0x7FF.
            const uint32_t count = std::min(U32(((add + 2048) >> shift) - 1), 0x7FFu);
            dl.put(0xF3000000, 0x07000000 | count << 12);
        } else {
            dl.put(0xF3000000, 0x077FF000);
        }
        // The palette lies in the same loaded asset as the texels, at an offset that depends on
        // the format.
        dl.put(0xFD100000, address + read_u16(rdram, s.tables.palette_offset + 2 * f));
        dl.put(0xE6000000, 0);
        dl.put(0xF0000000, 0x06000000 | static_cast<uint32_t>(read_u8(rdram, s.tables.palette_last + f)) << 14);
        // The draw tile is selected again only when the format differs from the previous tile's,
        // so last must describe what this list has already set, or be a value no format has.
        if (static_cast<int32_t>(f) != last) {
            dl.put(0xD7000002 | (read_u8(rdram, s.tables.draw_tile + f) & 7u) << 8, 0xFFFFFFFF);
            last = static_cast<int32_t>(f);
        }
        // The two triangles split the quad along the diagonal from corner 0 to corner 2.
        dl.put(triangle_word(2 + 4 * t, 4 * t, 1 + 4 * t), 0);
        dl.put(triangle_word(3 + 4 * t, 4 * t, 2 + 4 * t), 0);
    }
}

// width and height are in face units, and x1, y1, z1 is the corner the tiles are counted from.
// axis names the coordinate that is constant over the face, and k picks the face's part of the
// format table.
struct Face {
    uint32_t first_id, width, height;
    float x1, y1, z1;
    uint8_t axis;
    vaddr rotation;
    int32_t extent;
    uint32_t k;
};

void write_vertex(uint8_t* rdram, vaddr at, const int32_t q[3], uint16_t s, uint16_t t) {
    // Coordinates keep their low 16 bits, so negative ones stay in two's complement. Bytes 12 to
    // 15 of the 16-byte vertex are not written here.
    for (int a = 0; a < 3; ++a) write_u16(rdram, at + 2 * a, static_cast<uint16_t>(q[a]));
    write_u16(rdram, at + 6, 0);
    write_u16(rdram, at + 8, s);
    write_u16(rdram, at + 10, t);
}

// One face: its visible tiles into the batch, flushed every four tiles.
void draw_face(uint8_t* rdram, recomp_context* ctx, Writer& dl, SkyBatch& s, const Face& face) {
    const float X = face.x1 * 8.0f, Y = face.y1 * 8.0f, Z = face.z1 * 8.0f;
    int32_t pl, c0, r0;
    // Splits the corner into the fixed plane, the column start and the row start. On an 'x' face
    // the columns run along z and the rows along y.
    switch (face.axis) {
        case 'x': pl = S32(TRUNC_W_S(X)), c0 = S32(TRUNC_W_S(Z)), r0 = S32(TRUNC_W_S(Y)); break;
        case 'y': pl = S32(TRUNC_W_S(Y)), c0 = S32(TRUNC_W_S(X)), r0 = S32(TRUNC_W_S(Z)); break;
        default: pl = S32(TRUNC_W_S(Z)), c0 = S32(TRUNC_W_S(X)), r0 = S32(TRUNC_W_S(Y)); break;
    }
    const uint32_t cols = face.width / tile_w, rows = face.height / tile_h;
    // Side faces show only their first rows, in proportion to extent and rounded up: with 8 rows
    // and an extent of 100, (800 + 319) / 320 = 3, so rows 0 to 2. The extent must not be
    // negative, as the cast would make it huge; func_15111AF4 clamps it at 0. Face 4 gets a limit
    // that hides nothing.
    const uint32_t limit =
        face.k < 4 ? (static_cast<uint32_t>(std::min(face.extent, full_extent)) * rows + 319) / 320 : 0x7FFF;
    const bool load_hidden = read_u8(rdram, sky_load_hidden_rows) != 0;
    const uint8_t variant = read_u8(rdram, read_u32(rdram, level_info_header) + header_variant);
    const vaddr formats = read_u32(rdram, sky_tile_formats);
    const float far = read_f32(rdram, sky_far_distance);
    // Texture coordinates are in 1/32 texel and are inset by half a texel: s runs from 16 to 60.5
    // * 32 = 1936 and t from 16 to 976.
    const uint16_t s_max = static_cast<uint16_t>(TRUNC_W_S((60.0f + 0.5f) * 32.0f));
    const uint16_t t_max = static_cast<uint16_t>(TRUNC_W_S((30.0f + 0.5f) * 32.0f));
    // The updated value stays local and is not handed back, so the next face and the final flush
    // may select the draw tile once more than needed, but never rely on a selection they have not
    // made.
    int32_t last = s.last_format;  // a face starts from the caller's value

    for (uint32_t j = 0; tile_h * j < face.height; ++j) {
        // Rows go down from r0 while columns go up from c0. r is the tile's lower edge, so row 0
        // spans r0 - 240 to r0.
        const int32_t r = r0 - tile_span_r * static_cast<int32_t>(j + 1);
        for (uint32_t i = 0; tile_w * i < face.width; ++i) {
            const int32_t c = c0 + tile_span_c * static_cast<int32_t>(i);
            int32_t q[4][3];
            int32_t centre[3];
            const int32_t mc = (2 * c + tile_span_c) >> 1, mr = (2 * r + tile_span_r) >> 1;
            const int32_t corners[4][2] = {{c, r}, {c + tile_span_c, r}, {c + tile_span_c, r + tile_span_r}, {c, r + tile_span_r}};
            for (int k = 0; k < 4; ++k) {
                const int32_t cc = corners[k][0], rr = corners[k][1];
                switch (face.axis) {
                    case 'x': q[k][0] = pl, q[k][1] = rr, q[k][2] = cc; break;
                    case 'y': q[k][0] = cc, q[k][1] = pl, q[k][2] = rr; break;
                    default: q[k][0] = cc, q[k][1] = rr, q[k][2] = pl; break;
                }
            }
            switch (face.axis) {
                case 'x': centre[0] = pl, centre[1] = mr, centre[2] = mc; break;
                case 'y': centre[0] = mc, centre[1] = pl, centre[2] = mr; break;
                default: centre[0] = mc, centre[1] = mr, centre[2] = pl; break;
            }
            // Tested against the rotation without the projection. A result of 0 drops the tile
            // before its texture is loaded.
            if (fn::sphere_view_depth(rdram, ctx, ptr(face.rotation), static_cast<float>(centre[0]),
                                      static_cast<float>(centre[1]), static_cast<float>(centre[2]), 480.0f, 240.0f,
                                      far) == 0) {
                continue;
            }
            // The row limit is tested twice. Normally a hidden row is skipped here without
            // loading; with load_hidden set its texture is loaded first and the tile is dropped
            // just after.
            if (!load_hidden && j >= limit) continue;
            // Tiles are numbered down each column: with 8 rows, column 2 and row 4 give first_id +
            // 20.
            uint32_t id = face.first_id + i * rows + j;
            if (read_u8(rdram, sky_tile_swap) != 0 && variant == 1 && face.k == 2 && j >= 4 && j <= 6 && i >= 2 &&
                i <= 3) {
                // Maps the 2 by 3 block of tiles onto six consecutive ids: column 2, row 4 gives
                // offset 0 and column 3, row 6 gives offset 5. The format is still read by
                // position below, so a replacement must have the format of the tile it stands in
                // for.
                id = swap_tile_first + (3 * i + j - 10);
            }
            const uint32_t address = U32(fn::asset_load_inflate(rdram, ctx, id, nullptr, 3u, 0u));
            if (load_hidden && j >= limit) continue;
            // The buffer holds so many tiles: the rest of the sky is not drawn.
            if (s.b + s.n + 4 > s.capacity) continue;
            if (face.axis == 'y' && (i == 0 || tile_w * i == face.width - tile_w)) {
                // Tiles in the first and last columns of a 'y' face grow by 3 units on all four
                // sides, to 486 by 246, so they overlap what they adjoin.
                q[0][0] -= 3, q[3][0] -= 3, q[1][0] += 3, q[2][0] += 3;
                q[0][2] -= 3, q[1][2] -= 3, q[2][2] += 3, q[3][2] += 3;
            }
            const vaddr at = s.base + (s.b + s.n) * 16;
            write_vertex(rdram, at, q[0], 16, 16);
            write_vertex(rdram, at + 16, q[1], s_max, 16);
            write_vertex(rdram, at + 32, q[2], s_max, t_max);
            write_vertex(rdram, at + 48, q[3], 16, t_max);
            s.entries[s.n / 4][0] = address;
            // The offset counts the faces before k as having this face's number of tiles, so the
            // table relies on all faces being cut alike.
            s.entries[s.n / 4][1] = read_u8(rdram, formats + face.k * cols * rows + i * rows + j);
            s.n += 4;
            if (s.n == batch_vertices) {
                // Loads 16 vertices from the start of the batch. b then moves past them, because
                // the list refers to them by address and they must stay intact until it is run.
                dl.put(0x01010020, s.base + s.b * 16);
                emit_tiles(rdram, dl, s, 4, last, true);
                s.b += batch_vertices;
                s.n = 0;
            }
        }
    }
}

// The five tile-format tables (two entries each, one word apart in game
// data) copied onto the drawing's frame from `at`: the face calls are handed
// the copies, so none of them can change the game's own.
FormatTables local_format_tables(uint8_t* rdram, recomp_context* ctx, const StackFrame& frame, uint32_t at) {
    const vaddr game_tables[5] = {fmt_load_add, fmt_load_shift, fmt_palette_offset, fmt_palette_last, fmt_draw_tile};
    vaddr copies[5];
    for (uint32_t t = 0; t < 5; ++t) {
        // Copy t sits at `at` + 4t, so the caller's frame must have 20 bytes free from there.
        copies[t] = frame.at(at + format_table_bytes * t);
        fn::bcopy(rdram, ctx, ptr(game_tables[t]), into(copies[t]), format_table_bytes);
    }
    return {copies[0], copies[1], copies[2], copies[3], copies[4]};
}

// The vertices a view's buffer of one parity holds: the distance between
// the view's two buffers, which the level set-up allocates back to back.
uint32_t buffer_capacity(uint8_t* rdram, uint32_t v, uint32_t p) {
    const vaddr first = read_u32(rdram, sky_vertex_buffers + 8 * v), second = read_u32(rdram, sky_vertex_buffers + 8 * v + 4);
    // A view whose block the set-up could not have holds no vertex: its
    // second pointer is then only the offset of a half.
    if (first == 0) return 0;
    if (second > first) {
        const uint32_t half = (second - first) / 16;
        // The even buffer ends where the odd one begins. The odd one has no such neighbour, so it
        // is measured by what is left of the heap block, but is never taken as larger than the
        // even one. A distance of 7,168 bytes gives 448 vertices.
        if (p == 0) return half;
        const uint32_t block = heap::data_size(rdram, first);
        return block > second - first ? std::min(half, (block - (second - first)) / 16) : half;
    }
    return read_s32(rdram, last_view_index) == 1 ? 448 : 304;
}

// The batch state of one sky drawing, from the words its face calls share.
SkyBatch batch_at(uint8_t* rdram, vaddr base, vaddr n, vaddr b, vaddr entries) {
    // last_format, capacity and tables stay zero here. A caller sets those it needs: drawing a
    // face takes all three, the final flush only the tables.
    SkyBatch s{};
    s.base = read_u32(rdram, base);
    s.n = read_u32(rdram, n);
    s.b = read_u32(rdram, b);
    for (uint32_t t = 0; t < 4; ++t) {
        s.entries[t][0] = read_u32(rdram, entries + 8 * t);
        s.entries[t][1] = read_u32(rdram, entries + 8 * t + 4);
    }
    return s;
}

bool in_range(float a, float low, float high) { return low <= a && a <= high; }

// Angles are in degrees and h is the half-width of the accepted range. Face 0 is centred on
// heading 0, so its range is split at the wrap: with h = 80 it is seen from 0 to 80 and from 280
// to 360. Faces 4 and 5 go by pitch alone, and face 5 also needs an extent of at least 300.
bool face_visible(uint32_t f, float heading, float pitch, float h, int32_t extent) {
    switch (f) {
        case 0: return heading <= 180.0f ? heading <= h : heading >= 360.0f - h;
        case 1: return in_range(heading, 270.0f - h, 270.0f + h);
        case 2: return in_range(heading, 180.0f - h, 180.0f + h);
        case 3: return in_range(heading, 90.0f - h, 90.0f + h);
        case 4: return in_range(pitch, -90.0f - h, -90.0f + h);
        default: return in_range(pitch, 90.0f - h, 90.0f + h) && extent >= 300;
    }
}

} // namespace

RECOMP_FUNC void mtx_rotate_yxz(uint8_t* rdram, recomp_context* ctx) {
    const vaddr m = U32(ctx->r4);
    const float rx = bits_float(ctx->r5), ry = bits_float(ctx->r6), rz = bits_float(ctx->r7);
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr step = frame.at(0x18);
    // Starts from the y rotation, then multiplies by x and by z in turn; matrix products do not
    // commute, so the order is part of the result. m is both an operand and the destination, and
    // step is reused for each factor.
    fn::mtx_from_angles(rdram, ctx, into(m), 0.0f, ry, 0.0f);
    fn::mtx_from_angles(rdram, ctx, into(step), rx, 0.0f, 0.0f);
    fn::mtx_mul(rdram, ctx, ptr(m), ptr(step), into(m));
    fn::mtx_from_angles(rdram, ctx, into(step), 0.0f, 0.0f, rz);
    fn::mtx_mul(rdram, ctx, ptr(m), ptr(step), into(m));
}

RECOMP_FUNC void viewport_rotation_matrix(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r4);
    const vaddr m = U32(ctx->r5);
    const float rx = bits_float(ctx->r6), ry = bits_float(ctx->r7), rz = arg_float(rdram, ctx, 4);
    // The rotation is built in m and then multiplied in place by the view's projection, so the
    // caller gets only the combined matrix.
    fn::mtx_rotate_yxz(rdram, ctx, into(m), rx, ry, rz);
    fn::mtx_mul(rdram, ctx, ptr(m),
                ptr(read_u32(rdram, viewports) + v * viewport_record::size + viewport_record::projection), into(m));
}

// Its words are read by number (arg_word), out of the census's sight.
// contract: 25 words -> v0; writes a0 a1 sp+0x3C sp+0x40 sp+0x44
RECOMP_FUNC void sky_face_draw(uint8_t* rdram, recomp_context* ctx) {
    auto arg = [&](unsigned n) { return arg_word(rdram, ctx, n); };
    const vaddr base_ptr = arg(1), n_ptr = arg(15), b_ptr = arg(16), entries = arg(17), last_ptr = arg(18);
    // The numbers are positions in the argument list and must stay in step with the call in
    // func_15111AF4.
    const Face face{arg(2),
                    arg(5),
                    arg(6),
                    bits_float(arg(9)),
                    bits_float(arg(10)),
                    bits_float(arg(11)),
                    static_cast<uint8_t>(arg(12)),
                    arg(13),
                    S32(arg(14)),
                    arg(24)};
    SkyBatch s = batch_at(rdram, base_ptr, n_ptr, b_ptr, entries);
    s.last_format = read_s32(rdram, last_ptr);
    s.tables = {arg(19), arg(20), arg(21), arg(22), arg(23)};
    s.capacity = buffer_capacity(rdram, read_u32(rdram, current_viewport), read_u8(rdram, frame_parity) & 1);
    // 12 is the largest count that leaves room for one more tile. With 16, n / 4 would index past
    // the four entries, and the equality test that flushes a batch would be missed.
    if (s.n > batch_vertices - 4) s.n = 0;  // a count no batch can hold
    Writer dl{rdram, U32(ctx->r4)};
    draw_face(rdram, ctx, dl, s, face);
    // Handing the state back lets the next face go on filling the same batch, so a batch may hold
    // tiles of several faces.
    write_u32(rdram, base_ptr, s.base);
    write_u32(rdram, n_ptr, s.n);
    write_u32(rdram, b_ptr, s.b);
    for (uint32_t t = 0; t < 4; ++t) {
        write_u32(rdram, entries + 8 * t, s.entries[t][0]);
        write_u32(rdram, entries + 8 * t + 4, s.entries[t][1]);
    }
    ctx->r2 = reg_of(dl.at);
}

RECOMP_FUNC void func_15111AF4(uint8_t* rdram, recomp_context* ctx) {
    float pitch = arg_float(rdram, ctx, 4), heading = arg_float(rdram, ctx, 5);
    const float roll = arg_float(rdram, ctx, 6);
    const int32_t extent = std::max(S32(arg_word(rdram, ctx, 7)), 0);
    const uint32_t v = read_u32(rdram, current_viewport), p = read_u8(rdram, frame_parity) & 1;
    const vaddr record = read_u32(rdram, viewports) + v * viewport_record::size;
    const vaddr header = read_u32(rdram, level_info_header);
    const int32_t room = read_s32(rdram, current_room);
    // Layout: the rotation at 0x18, the batch words from 0x58, the four texture entries at 0x68
    // and the format table copies from 0x88.
    StackFrame frame(rdram, ctx, 0x88 + 5 * format_table_bytes);
    const vaddr rotation = frame.at(0x18);

    Writer dl{rdram, U32(ctx->r4)};
    const FormatTables tables = local_format_tables(rdram, ctx, frame, 0x88);
    dl.put(0xD7000002, 0xFFFFFFFF);
    dl.at = U32(fn::gfx_set_scissor(rdram, ctx, into(dl.at), v, 0u, 0u, 0u, 0u));
    dl.at = U32(fn::gfx_set_framebuffer(rdram, ctx, into(dl.at)));

    // The half-angle of the faces seen; the port widens it for wide windows.
    ctx->f0.fl = read_s32(rdram, last_view_index) == 1 ? 95.0f : 80.0f;
    hooks::widescreen_widen_cull_angle(rdram, ctx);
    const float h = ctx->f0.fl;

    if (room == 65) {
        // This room's sky is turned by 119 degrees, and the result is brought back to 0 or above
        // because face_visible does not accept negative headings: 100 becomes -19, then 341. The
        // matrix below uses the same heading, so culling and drawing agree.
        heading -= 119.0f;
        if (heading < 0.0f) heading += 360.0f;
    }
    // The clear comes before the buffer test below, so these scenes get it even when no sky can be
    // drawn.
    if (room == 60 || (room == 19 && read_u8(rdram, cutscene_flag) == 1 &&
                       (read_u8(rdram, cutscene_mode) == 1 || read_u8(rdram, cutscene_mode) == 2))) {
        auto edge = [&](uint32_t off, float less = 0.0f) { return U32(TRUNC_W_S(read_f32(rdram, record + off) - less)); };
        dl.at = U32(fn::gfx_clear_rect(rdram, ctx, into(dl.at), edge(viewport_record::left), edge(viewport_record::top),
                                       edge(viewport_record::right, 1.0f), edge(viewport_record::bottom), 0u, 0u, 0u));
    }
    // Without the view's vertex block or the matrix buffer (the set-up's
    // allocation refused) there is no sky to draw: nothing is written from
    // console address 0.
    if (read_u32(rdram, sky_vertex_buffers + 8 * v) == 0 || read_u32(rdram, sky_matrix_buffer) == 0) {
        ctx->r2 = reg_of(dl.at);
        return;
    }
    const uint32_t r = read_u8(rdram, header + header_colour), g = read_u8(rdram, header + header_colour + 1),
                   b = read_u8(rdram, header + header_colour + 2);
    dl.put(0xE7000000, 0);
    // The sum is 765 only when all three channels are 255. Any other colour is put into the
    // environment register and used with a different combine mode.
    if (r + g + b == 765) {
        dl.put(0xFCFFFFFF, 0xFFFCF279);
    } else {
        dl.put(0xFB000000, r << 24 | g << 16 | b << 8 | 0xFF);
        dl.put(0xFC129A25, 0xFF37FFFF);
    }
    dl.put(0xEF08AC0F, 0x0F0A4004);
    // Tile 7 receives the texels and tile 6 the palette, as the load commands in emit_tiles
    // expect. Tiles 0 and 1 are set up for drawing.
    dl.put(0xF5500000, 0x07000000);
    dl.put(0xF5481000, 0x00080200);
    dl.put(0xF2000000, 0x000F407C);
    dl.put(0xF5400800, 0x01080200);
    dl.put(0xF2000000, 0x010F407C);
    dl.put(0xF5000100, 0x06000000);

    fn::mtx_rotate_yxz(rdram, ctx, into(rotation), pitch, heading, roll);
    {
        StackFrame product(rdram, ctx, 0x48);
        const vaddr t = product.at(0x00);
        fn::mtx_mul(rdram, ctx, ptr(rotation), ptr(record + viewport_record::projection), into(t));
        // Each view has two 64-byte matrices, one per parity: view 1 with parity 0 uses byte
        // offset 128.
        const vaddr fixed = read_u32(rdram, sky_matrix_buffer) + (2 * v + p) * 64;
        fn::mtx_to_fixed(rdram, ctx, ptr(t), into(fixed));
        // Rotation and projection go in together as the projection matrix, and the model matrix
        // below is the identity, so vertices are used exactly as written.
        dl.put(0xDA380007, fixed);
    }
    dl.put(0xDA380003, frame_state::identity_fixed_matrix);
    dl.put(0xDB0E0000, read_u16(rdram, record + viewport_record::persp_norm));

    // The batch state the face calls share: vertex base, pending vertices,
    // batch start, the last format and the pending tiles' texture entries.
    const vaddr base = frame.at(0x58), pending = frame.at(0x5C), start = frame.at(0x60), last_format = frame.at(0x64),
                entries = frame.at(0x68);
    write_u32(rdram, base, read_u32(rdram, sky_vertex_buffers + 8 * v + 4 * p));
    write_u32(rdram, pending, 0);
    write_u32(rdram, start, 0);
    // -1 matches no format, so the first tile emitted in each face always selects its draw tile.
    write_u32(rdram, last_format, U32(-1));
    for (uint32_t t = 0; t < 8; ++t) write_u32(rdram, entries + 4 * t, 0);
    // Room 25 starts at face 4 and so skips the four sides. Face 5 is considered only in room 12.
    const uint32_t first_face = room == 25 ? 4 : 0, end_face = room == 12 ? 6 : 5;
    const vaddr variant_ids = read_u32(rdram, sky_variant_tiles + 4 * read_u8(rdram, header + header_variant));
    for (uint32_t f = first_face; f < end_face; ++f) {
        if (!face_visible(f, heading, pitch, h, extent)) continue;
        const vaddr d = sky_face_table + 16 * f;
        const int16_t x1 = read_s16(rdram, d + 4), y1 = read_s16(rdram, d + 6), z1 = read_s16(rdram, d + 8);
        // The record holds two opposite corners; the coordinate in which they agree is the face's
        // fixed axis.
        const uint8_t axis = x1 == read_s16(rdram, d + 0xA) ? 'x' : (y1 == read_s16(rdram, d + 0xC) ? 'y' : 'z');
        // Face 5 has no tiles of its own: it borrows the ids, formats and row limit of face 0.
        const uint32_t k = f == 5 ? 0 : f;
        dl.at = U32(fn::sky_face_draw(rdram, ctx, into(dl.at), into(base), read_u32(rdram, variant_ids + 4 * k), 0u, 2u,
                                      uint32_t{read_u16(rdram, d)}, uint32_t{read_u16(rdram, d + 2)}, tile_w, tile_h,
                                      static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(z1), axis,
                                      ptr(rotation), extent, into(pending), into(start), into(entries), ptr(last_format),
                                      ptr(tables.load_add), ptr(tables.load_shift), ptr(tables.palette_offset),
                                      ptr(tables.palette_last), ptr(tables.draw_tile), k));
    }
    SkyBatch s = batch_at(rdram, base, pending, start, entries);
    s.tables = tables;
    // One to three tiles may still be pending, and without this flush they would be missing from
    // the sky. The vertex command carries the count twice: 8 vertices give 0x01008010.
    if (s.n > 0) {
        dl.put(0x01000000 | (s.n & 0xFF) << 12 | (s.n & 0x7F) << 1, s.base + s.b * 16);
        int32_t last = read_s32(rdram, last_format);
        emit_tiles(rdram, dl, s, s.n / 4, last, false);
    }
    ctx->r2 = reg_of(dl.at);
}

RECOMP_FUNC void backdrop_select(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t value = U32(ctx->r4);
    const vaddr header = read_u32(rdram, level_info_header);
    if (value == star_field_kind) {
        write_u8(rdram, header + header_kind, star_field_kind);
        // Must come before the generator, which overwrites the pointer and would leave the old
        // block unreachable.
        if (const vaddr table = read_u32(rdram, sky_tile_formats); table != 0) heap::free(rdram, ctx, table);
        fn::star_field_generate(rdram, ctx);
        return;
    }
    // Nothing happens if the variant is already in use or the backdrop is not a sky box. Once the
    // kind is the star field, choosing a sky variant here therefore has no effect.
    if (value == read_u8(rdram, header + header_variant) || read_u8(rdram, header + header_kind) != sky_box_kind) return;
    if (read_u8(rdram, preload_flag) != 0) {
        // The old variant's textures are found through the header, so they must be released before
        // the new variant is stored below. Their ids are consecutive from the first face's.
        const vaddr ids = read_u32(rdram, sky_variant_tiles + 4 * read_u8(rdram, header + header_variant));
        const uint32_t first = read_u32(rdram, ids);
        for (uint32_t i = 0; i < variant_tile_count; ++i) fn::texture_release(rdram, ctx, first + i);
    }
    heap::free(rdram, ctx, read_u32(rdram, sky_tile_formats));  // heap_free passes over 0
    write_u8(rdram, header + header_variant, static_cast<uint8_t>(value));
    fn::asset_load_into(rdram, ctx, into(sky_tile_formats), 2u, 13u, value);
}

RECOMP_FUNC void star_field_generate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr stars = heap::alloc(rdram, ctx, {star_count * star_record_size, heap::Owner::level});
    // Stored before the test, so a failed allocation leaves 0 in the pointer rather than the
    // address of a freed block.
    write_u32(rdram, sky_tile_formats, stars);
    if (stars == 0) return;
    auto random = [&] { return U32(fn::rand_u32(rdram, ctx)); };
    // Keeps a float's sign, exponent and top 7 mantissa bits: 256.0 becomes 0x4380. Whole numbers
    // up to 256 in size survive exactly, which is why the coordinates are truncated to integers
    // first.
    auto upper = [](float f) { return static_cast<uint16_t>(float_bits(f) >> 16); };
    for (uint32_t i = 0; i < star_count; ++i) {
        const float azimuth = static_cast<float>(random() % 36000u) * read_f32(rdram, star_azimuth_scale);
        // Gives -792,100 to 792,299; 792,100 is 890 squared, to suit the square root below. The
        // cast to signed has to come before the subtraction.
        const int32_t u = static_cast<int32_t>(random() % 1584400u) - 792100;
        const float f = static_cast<float>(u) * read_f32(rdram, star_elevation_scale);
        // The sign picks the hemisphere: 1600 gives 89 - 40 = 49 degrees and -1600 gives -49. The
        // square root makes stars rarer towards the poles, where the rings of sky are smaller.
        const float elevation = f >= 0.0f ? 89.0f - std::sqrt(f) : std::sqrt(-f) - 89.0f;
        const int32_t y = S32(TRUNC_W_S(fn::fast_sinf(rdram, ctx, elevation * read_f32(rdram, star_radians)) * 256.0f));
        // The radius of the horizontal circle at height y on a sphere of radius 256, so each star
        // lies on that sphere up to truncation.
        const float r = std::sqrt(static_cast<float>(65536 - y * y));
        const int32_t x = S32(TRUNC_W_S(fn::fast_sinf(rdram, ctx, azimuth) * r));
        const int32_t z = S32(TRUNC_W_S(fn::fast_cosf(rdram, ctx, azimuth) * r));
        const vaddr star = stars + star_record_size * i;
        write_u16(rdram, star, upper(static_cast<float>(x)));
        write_u16(rdram, star + 2, upper(static_cast<float>(y)));
        write_u16(rdram, star + 4, upper(static_cast<float>(z)));
        // Byte 7 ranges from 64 to 254 and byte 6 from 0 to 4. Byte 7 is drawn first; swapping the
        // two lines would change the field a given random sequence produces.
        write_u8(rdram, star + 7, static_cast<uint8_t>(64 + random() % 191u));
        write_u8(rdram, star + 6, static_cast<uint8_t>(random() % 5u));
    }
}

namespace {
// Ties each routine to its address in the game.
const GameFunction functions[] = {
    GAME_FUNC(mtx_rotate_yxz, 0x151102CC, 0),
    GAME_FUNC(viewport_rotation_matrix, 0x15110360, 0),
    GAME_FUNC(sky_face_draw, 0x15110CFC, 0),
    GAME_FUNC(backdrop_select, 0x1511172C, 0),
    GAME_FUNC(star_field_generate, 0x15111858, 0),
    GAME_FUNC(func_15111AF4, 0x15111AF4, 0),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern makes the table
// visible to the rest of the program.
extern const FunctionTable sky_box_functions = functions;

} // namespace game
