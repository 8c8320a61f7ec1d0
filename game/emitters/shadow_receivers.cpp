// Shadow receivers: the level and scenery triangles around a caster,
// gathered into light space by the projector gathers, and each one clipped
// to the light's frustum (optionally cut into four quadrants about the
// light's axis) and written as textured RSP vertices.
#include <algorithm>
#include <cmath>

#include "game/collision/world.h"
#include "game/emitters/shadows.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/gfx/dbobj.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/point_queries.h"
#include "game/gfx/projector_gathers.h"

namespace game {

namespace {

namespace sh = shadow;

// The word holds the address of the byte array, not the bytes, so it has to be read before
// indexing by triangle.
inline constexpr vaddr triangle_marks = 0x800D3668;  // word: one byte per set-0 triangle
inline constexpr vaddr dynamic_ids = 0x800D37E0;     // u16[40], shared with the dynamic collision

// A light-space position with three 16-bit coordinates riding along. The planes test x, y, z, and
// a cut moves h by the same t. In the end h becomes the RSP vertex position, while x, y, z yield
// only texture coordinates and alpha.
struct ClipVertex {
    float x, y, z;
    int16_t h[3];
};

struct Depths {
    float far, near;
};

// The ten planes: the four frustum sides, far, near, then the two halves of
// x = 0 and of y = 0 (complements, so each point lies in one quadrant).
bool inside(int plane, const ClipVertex& v, const Depths& d) {
    // Cases 0 to 3 together mean |x| < -z and |y| < -z, so the light looks down negative z and far
    // is the smaller depth. At z = -10 the point x = 4, y = 3 passes all four, while x = 10 fails
    // case 1. Cases 0 to 5 are strict: a point on one of those planes is outside.
    switch (plane) {
        case 0: return v.z < v.y;
        case 1: return v.x < -v.z;
        case 2: return v.y < -v.z;
        case 3: return v.z < v.x;
        case 4: return d.far < v.z;
        case 5: return v.z < d.near;
        case 6: return v.x <= 0.0f;
        case 7: return v.x > 0.0f;
        case 8: return v.y <= 0.0f;
        default: return v.y > 0.0f;
    }
}

// The ends must lie on different sides of the plane, as clip_plane ensures; otherwise t can leave
// 0 to 1 or its divisor can be zero.
ClipVertex cut(int plane, const ClipVertex& a, const ClipVertex& b, const Depths& d) {
    float t = 0.0f;
    // Each t is a's signed distance from the plane over the difference of both ends' distances.
    // With far = -100, a.z = -50 and b.z = -150, t = -50 / -100 = 0.5.
    switch (plane) {
        case 0: t = (a.z - a.y) / ((b.y - a.y) - (b.z - a.z)); break;
        case 1: t = (a.z + a.x) / ((a.x - b.x) + (a.z - b.z)); break;
        case 2: t = (a.z + a.y) / ((a.y - b.y) + (a.z - b.z)); break;
        case 3: t = (a.z - a.x) / ((b.x - a.x) - (b.z - a.z)); break;
        case 4: t = (d.far - a.z) / (b.z - a.z); break;
        case 5: t = (d.near - a.z) / (b.z - a.z); break;
        case 6:
        case 7: t = a.x / (a.x - b.x); break;
        default: t = a.y / (a.y - b.y); break;
    }
    ClipVertex o;
    o.x = a.x + (b.x - a.x) * t;
    o.y = a.y + (b.y - a.y) * t;
    o.z = a.z + (b.z - a.z) * t;
    // The point lies on its plane exactly.
    switch (plane) {
        // For a side plane z is the coordinate rewritten, which makes x / z or y / z exactly 1 or
        // -1 and puts the texture coordinate at the edge of its range.
        case 0: o.z = o.y; break;
        case 1: o.z = -o.x; break;
        case 2: o.z = -o.y; break;
        case 3: o.z = o.x; break;
        case 4: o.z = d.far; break;
        case 5: o.z = d.near; break;
        case 6:
        case 7: o.x = 0.0f; break;
        default: o.y = 0.0f; break;
    }
    for (int k = 0; k < 3; k++) {
        // The span of two 16-bit values can reach 65535, so it is formed in 32 bits. Going from 10
        // to 5 at t = 0.5 gives 7.5, stored as 7.
        const float diff = static_cast<float>(static_cast<int32_t>(b.h[k]) - a.h[k]);
        o.h[k] = static_cast<int16_t>(trunc_w_s(static_cast<float>(a.h[k]) + diff * t));
    }
    return o;
}

// Sutherland-Hodgman against one plane, edges from the previous vertex to
// the current; returns the vertices written (n + 1 at most for a convex
// polygon; never more than room, whatever rounding does to one).
uint32_t clip_plane(const ClipVertex* in, int32_t n, int plane, ClipVertex* out, uint32_t room, const Depths& d) {
    if (n <= 0) return 0;
    uint32_t w = 0;
    // Starting from the last vertex closes the polygon, so the edge from last to first is tested
    // too.
    const ClipVertex* p = &in[n - 1];
    bool p_in = inside(plane, *p, d);
    for (int32_t i = 0; i < n; i++) {
        const ClipVertex& c = in[i];
        const bool c_in = inside(plane, c, d);
        // The crossing goes out before the current vertex, which keeps the vertices in order. With
        // A and B inside and C outside, the output is cut(C, A), A, B, cut(B, C). The two buffers
        // must not overlap, since later input is still unread.
        if (c_in != p_in && w < room) out[w++] = cut(plane, *p, c, d);
        if (c_in && w < room) out[w++] = c;
        p = &c;
        p_in = c_in;
    }
    return w;
}

Depths depths(uint8_t* rdram) { return {read_f32(rdram, sh::far_z), read_f32(rdram, sh::near_z)}; }

// Reads two layouts that differ from byte 0x0C on: a gathered vertex has the address of its three
// halfwords there, clip form has the halfwords themselves. Halfwords outside RAM read as zero.
ClipVertex read_clip_vertex(uint8_t* rdram, vaddr at, bool gathered) {
    ClipVertex v{read_f32(rdram, at), read_f32(rdram, at + 4), read_f32(rdram, at + 8), {}};
    const vaddr h = gathered ? read_u32(rdram, at + 0x0C) : at + 0x0C;
    for (uint32_t k = 0; k < 3; k++) v.h[k] = in_ram(h, 6) ? read_s16(rdram, h + 2 * k) : int16_t{0};
    return v;
}

void write_clip_vertex(uint8_t* rdram, vaddr at, const ClipVertex& v) {
    write_f32(rdram, at, v.x);
    write_f32(rdram, at + 4, v.y);
    write_f32(rdram, at + 8, v.z);
    for (uint32_t k = 0; k < 3; k++) write_u16(rdram, at + 0x0C + 2 * k, static_cast<uint16_t>(v.h[k]));
    write_u16(rdram, at + 0x12, 0);
}

int32_t trunc_int(float f) { return trunc_w_s(f); }

} // namespace

// Clips the r5 vertices at r4 against plane r6 and returns the address just past the last one
// written at r7. All input is copied first, so the output may overlap it. A zero or negative count
// writes nothing and returns r7.
RECOMP_FUNC void shadow_polygon_clip_plane(uint8_t* rdram, recomp_context* ctx) {
    const vaddr in = U32(ctx->r4), out = U32(ctx->r7);
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(U32(ctx->r5)), sh::clip_capacity);
    const int plane = static_cast<int>(std::min<uint32_t>(U32(ctx->r6), 9));
    ClipVertex src[sh::clip_capacity], dst[sh::clip_capacity + 1];
    for (int32_t i = 0; i < n; i++) src[i] = read_clip_vertex(rdram, in + sh::clip_vertex_size * i, false);
    const uint32_t w = clip_plane(src, n, plane, dst, sh::clip_capacity + 1, depths(rdram));
    for (uint32_t i = 0; i < w; i++) write_clip_vertex(rdram, out + sh::clip_vertex_size * i, dst[i]);
    ctx->r2 = reg_of(out + sh::clip_vertex_size * w);
}

// Takes a gathered triangle through the six frustum planes and the optional split. r2 gets the
// vertex total, and the five words at counts mark the polygons: number k runs from ends[k] up to
// ends[k + 1].
RECOMP_FUNC void shadow_triangle_clip(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tri = U32(ctx->r4), out = U32(ctx->r7);
    const uint32_t count = std::min<uint32_t>(U32(ctx->r5), 3);
    const vaddr counts = arg_word(rdram, ctx, 4);
    const bool split = arg_word(rdram, ctx, 5) != 0;
    const Depths d = depths(rdram);
    // Six planes add at most six vertices to a triangle, a split four more.
    ClipVertex buf[2][sh::clip_capacity];
    for (uint32_t i = 0; i < count; i++) buf[0][i] = read_clip_vertex(rdram, tri + sh::clip_vertex_size * i, true);
    int32_t n = static_cast<int32_t>(count);
    constexpr uint32_t room = sh::clip_capacity;
    // The buffers swap roles at each plane: plane 0 reads buf[0] and fills buf[1], plane 5 does
    // the reverse. The even number of passes is what leaves the result in buf[0], where the code
    // below expects it.
    for (int p = 0; p < 6; p++) n = static_cast<int32_t>(clip_plane(buf[p % 2], n, p, buf[(p + 1) % 2], room, d));
    uint32_t ends[5] = {0, U32(n), U32(n), U32(n), U32(n)};
    if (split && n > 0) {
        // Both halves are cut from buf[0] and packed one after the other into buf[1]; only then
        // may the quadrants overwrite buf[0].
        const uint32_t a = clip_plane(buf[0], n, 6, buf[1], room, d);
        const uint32_t b = clip_plane(buf[0], n, 7, buf[1] + a, room - a, d);
        const ClipVertex* half[2] = {buf[1], buf[1] + a};
        const int32_t sizes[2] = {static_cast<int32_t>(a), static_cast<int32_t>(b)};
        uint32_t total = 0;
        for (int k = 0; k < 4; k++) {
            // The order is x <= 0 then x > 0 for y <= 0, and the same again for y > 0. Pieces of
            // 3, 4, 0 and 3 vertices give ends 0, 3, 7, 7, 10, so an empty quadrant shows as two
            // equal ends.
            total += clip_plane(half[k % 2], sizes[k % 2], k < 2 ? 8 : 9, buf[0] + total, room - total, d);
            ends[k + 1] = total;
        }
        n = static_cast<int32_t>(total);
    }
    for (uint32_t i = 0; i < 5; i++) write_u32(rdram, counts + 4 * i, ends[i]);
    const float strength = read_f32(rdram, sh::intensity);
    for (int32_t i = 0; i < n; i++) {
        const ClipVertex& v = buf[0][i];
        const vaddr o = out + dl_vertex::size * i;
        for (uint32_t k = 0; k < 3; k++) write_u16(rdram, o + 2 * k, static_cast<uint16_t>(v.h[k]));
        write_u16(rdram, o + 6, 0);
        // Projects the point into texture coordinates centred on 1024. At x = z the first is 1024
        // - 1020 = 4, and at x = -z it is 2044. The second runs the other way: y = -z gives 4.
        const float f = 1020.0f / v.z;
        write_u16(rdram, o + 8, static_cast<uint16_t>(trunc_int(1024.0f - v.x * f)));
        write_u16(rdram, o + 10, static_cast<uint16_t>(trunc_int(v.y * f + 1024.0f)));
        write_u8(rdram, o + 12, 0);
        write_u8(rdram, o + 13, 0);
        write_u8(rdram, o + 14, 0);
        // Fades from full strength at near to nothing at far. With near = -10, far = -110, z = -60
        // and strength 200, alpha is 200 * (1 - 0.5) = 100.
        const float alpha = strength * (1.0f - (v.z - d.near) / (d.far - d.near));
        write_u8(rdram, o + 15, static_cast<uint8_t>(trunc_int(alpha)));
    }
    ctx->r2 = n;
}

// Gathers level triangles for the square of half-width r6 about (r4, r5) and returns the vertex
// count. Tree leaves are collected first, then their triangles are marked in a bitmap, so one
// listed by several leaves counts once.
RECOMP_FUNC void shadow_receivers_static(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = static_cast<int32_t>(U32(ctx->r4)), z = static_cast<int32_t>(U32(ctx->r5));
    const int32_t half = static_cast<int32_t>(U32(ctx->r6));
    const vaddr out = U32(ctx->r7);
    const vaddr matrix = arg_word(rdram, ctx, 4), end = arg_word(rdram, ctx, 5);
    constexpr uint32_t bit_words = sh::marked_triangles / 32;
    StackFrame frame(rdram, ctx, 4 * sh::leaf_room + 4 * bit_words);
    const vaddr leaves = frame.at(0), bits = frame.at(4 * sh::leaf_room);
    fn::col_select_set(rdram, ctx, 0u);
    // The tree walk stores at most the room it is given; a count from data
    // beyond it is cut there.
    const uint32_t found = std::min<uint32_t>(
        U32(fn::coltree_collect_leaves(rdram, ctx, U32(x), U32(z), U32(half), into(leaves), sh::leaf_room)),
        sh::leaf_room);
    if (found == 0) {
        ctx->r2 = 0;
        return;
    }
    fn::bzero(rdram, ctx, into(bits), S32(4 * bit_words));
    uint32_t largest = 0;
    const bool only_in_view = read_u8(rdram, sh::in_view_only) != 0;
    const vaddr in_view = read_u32(rdram, triangle_marks);
    for (uint32_t l = found; l-- > 0;) {
        vaddr at_byte = read_u32(rdram, leaves + 4 * l) + collision_tree_node::leaf_list;
        uint32_t index = 0;
        while (in_ram(at_byte)) {
            // A zero byte ends the list. A byte with its top bit set starts a 15-bit absolute
            // index, and any other is a step from the index before. 81 05 03 00 gives 0x105 = 261,
            // then 264, then the end.
            const uint8_t b = read_u8(rdram, at_byte++);
            if (b == 0) break;
            if (b & 0x80) {
                if (!in_ram(at_byte)) break;
                index = ((uint32_t{b} << 8) | read_u8(rdram, at_byte++)) & 0x7FFF;
            } else {
                index += b;
            }
            // A skipped entry still leaves its value in index, because the next step counts from
            // it.
            if (index >= sh::marked_triangles) continue;
            if (only_in_view && !(in_ram(in_view + index) && read_u8(rdram, in_view + index) == 1)) continue;
            const vaddr word = bits + 4 * (index >> 5);
            write_u32(rdram, word, read_u32(rdram, word) | 1u << (index & 31));
            largest = std::max(largest, index);
        }
    }
    write_u32(rdram, sh::triangle_table, read_u32(rdram, col_triangles));
    // One past the last word holding a mark: a largest index of 261 is bit 5 of word 8 and gives
    // bits + 36. With nothing marked, the first word, still zero, is covered.
    write_u32(rdram, sh::mark_end, bits + 4 * (largest >> 5) + 4);
    const int32_t box[4] = {x - half, x + half, z - half, z + half};
    for (uint32_t i = 0; i < 4; i++) write_u32(rdram, sh::receiver_bounds + 4 * i, U32(box[i]));
    const vaddr last = U32(fn::projector_gather_world(rdram, ctx, ptr(bits), into(out), ptr(matrix), ptr(end)));
    // An end at or below out counts as no vertices, which keeps the unsigned subtraction from
    // wrapping.
    ctx->r2 = last > out ? (last - out) / sh::clip_vertex_size : 0;
}

// Appends object triangles after the vertices already at r7, whose number comes in as count, and
// returns the new total. The early exits return count unchanged.
RECOMP_FUNC void shadow_receivers_dynamic(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = static_cast<int32_t>(U32(ctx->r4)), z = static_cast<int32_t>(U32(ctx->r5));
    const int32_t half = static_cast<int32_t>(U32(ctx->r6));
    const vaddr out = U32(ctx->r7);
    const vaddr matrix = arg_word(rdram, ctx, 4), end = arg_word(rdram, ctx, 5);
    const uint32_t count = arg_word(rdram, ctx, 6);
    ctx->r2 = count;
    const uint32_t objects = read_u32(rdram, dbobj_count);
    if (objects == 0) return;
    StackFrame frame(rdram, ctx, 24);
    fn::col_select_set(rdram, ctx, 2u);
    const vaddr cursor = out + sh::clip_vertex_size * count;
    const int32_t box[4] = {x - half, x + half, z - half, z + half};
    for (uint32_t i = 0; i < 4; i++) write_u32(rdram, sh::receiver_bounds + 4 * i, U32(box[i]));
    uint32_t k = 0;
    for (uint32_t i = 0; i < objects && k < sh::dynamic_room; i++) {
        const vaddr o = dbobj_at(rdram, i);
        if (read_u8(rdram, o + 0x6E) != 0 || (read_u8(rdram, o + 0x4F) & 0x60) != 0) continue;
        // The larger halfword serves as half-width in both x and z. Touching edges count as
        // overlap: x = 100, half = 50, xo = 170, rho = 20 gives 150 <= 150.
        const int32_t rho = std::max(read_u16(rdram, o + 0x50), read_u16(rdram, o + 0x52));
        const int32_t xo = read_s16(rdram, o + 0x10), zo = read_s16(rdram, o + 0x14);
        if (xo - rho <= x + half && xo + rho >= x - half && zo - rho <= z + half && zo + rho >= z - half)
            write_u16(rdram, dynamic_ids + 2 * k++, static_cast<uint16_t>(i));
    }
    if (k == 0) {
        ctx->r2 = count;  // set again after the collision set's selection
        return;
    }
    fn::col_update_dynamic_meshes(rdram, ctx, k, ptr(dynamic_ids), 0u);
    write_u32(rdram, sh::triangle_table, read_u32(rdram, col_triangles));
    write_u32(rdram, sh::dynamic_count, k);
    const vaddr last = U32(fn::projector_gather_objects(rdram, ctx, ptr(dynamic_ids), into(cursor), ptr(matrix), ptr(end)));
    ctx->r2 = count + (last > cursor ? (last - cursor) / sh::clip_vertex_size : 0);
}

namespace {

// The planes' own entries: each inside test (v) -> 1 or 0, each cut (a, b,
// out) -> out + 20, over clip-form vertices.
template <int Plane>
RECOMP_FUNC void plane_inside(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = inside(Plane, read_clip_vertex(rdram, U32(ctx->r4), false), depths(rdram)) ? 1 : 0;
}
template <int Plane>
RECOMP_FUNC void plane_cut(uint8_t* rdram, recomp_context* ctx) {
    // Both ends are read before the write, so the output may share an address with either input.
    const ClipVertex a = read_clip_vertex(rdram, U32(ctx->r4), false), b = read_clip_vertex(rdram, U32(ctx->r5), false);
    write_clip_vertex(rdram, U32(ctx->r6), cut(Plane, a, b, depths(rdram)));
    ctx->r2 = reg_of(U32(ctx->r6) + sh::clip_vertex_size);
}

// Planes 6 and 7 share one cut entry, as do 8 and 9, because each pair crosses at the same plane;
// their inside tests differ and are listed separately.
const GameFunction functions[] = {
    GAME_FUNC(shadow_receivers_static, 0x1518652C, 616),
    GAME_FUNC(shadow_receivers_dynamic, 0x151873E4, 508),
    GAME_FUNC(shadow_triangle_clip, 0x15185F24, 1544),
    GAME_FUNC(shadow_polygon_clip_plane, 0x15185DD4, 336),
    GAME_FUNC_BODY(shadow_clip_ymin_cut, 0x15185454, 256, plane_cut<0>),
    GAME_FUNC_BODY(shadow_clip_ymin_inside, 0x15185554, 40, plane_inside<0>),
    GAME_FUNC_BODY(shadow_clip_xmax_cut, 0x1518557C, 256, plane_cut<1>),
    GAME_FUNC_BODY(shadow_clip_xmax_inside, 0x1518567C, 44, plane_inside<1>),
    GAME_FUNC_BODY(shadow_clip_ymax_cut, 0x151856A8, 264, plane_cut<2>),
    GAME_FUNC_BODY(shadow_clip_ymax_inside, 0x151857B0, 44, plane_inside<2>),
    GAME_FUNC_BODY(shadow_clip_xmin_cut, 0x151857DC, 248, plane_cut<3>),
    GAME_FUNC_BODY(shadow_clip_xmin_inside, 0x151858D4, 40, plane_inside<3>),
    GAME_FUNC_BODY(shadow_clip_far_cut, 0x151858FC, 256, plane_cut<4>),
    GAME_FUNC_BODY(shadow_clip_far_inside, 0x151859FC, 44, plane_inside<4>),
    GAME_FUNC_BODY(shadow_clip_near_cut, 0x15185A28, 256, plane_cut<5>),
    GAME_FUNC_BODY(shadow_clip_near_inside, 0x15185B28, 44, plane_inside<5>),
    GAME_FUNC_BODY(shadow_split_x_cut, 0x15185B54, 240, plane_cut<6>),
    GAME_FUNC_BODY(shadow_split_x_neg_inside, 0x15185C44, 40, plane_inside<6>),
    GAME_FUNC_BODY(shadow_split_y_cut, 0x15185C6C, 240, plane_cut<8>),
    GAME_FUNC_BODY(shadow_split_y_neg_inside, 0x15185D5C, 40, plane_inside<8>),
    GAME_FUNC_BODY(shadow_split_x_pos_inside, 0x15185D84, 40, plane_inside<7>),
    GAME_FUNC_BODY(shadow_split_y_pos_inside, 0x15185DAC, 40, plane_inside<9>),
};

} // namespace

extern const FunctionTable shadow_receiver_functions = functions;

} // namespace game
