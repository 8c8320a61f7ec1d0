#include "game/collision/point_queries.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "tree_copies.h"
#include "triangle_kit.h"
#include "xz_margin.h"
#include "game/camera/camera_record.h"
#include "game/frame.h"
#include "game/gfx/viewports.h"
#include "game/behaviours/block3/room_scenery.h"
#include "game/gfx/world_walk.h"

namespace game {

namespace collision_kit {

namespace {

// tri_height_at's body, inline for the surface test of the point query.
// The four steps per unit of z are divided ahead of the inside test, so
// that the divisions run together rather than after it.
[[gnu::always_inline]] inline bool height_at(Corner c[3], int32_t x, int32_t z, int32_t& height) {
    // The corner with the smallest z first, then the other two in z order.
    if (c[0].z < c[1].z) {
        if (c[2].z < c[0].z) std::swap(c[0], c[2]);
    } else if (c[1].z < c[2].z) {
        std::swap(c[0], c[1]);
    } else {
        std::swap(c[0], c[2]);
    }
    if (z < c[0].z) return false;
    if (c[2].z < c[1].z) std::swap(c[1], c[2]);
    if (c[2].z < z) return false;

    // Crossings of the long edge c0-c2 and of the short edge at z, in 8.8
    // fixed point steps per unit of z.
    const int32_t d = add32(sub32(c[2].z, c[0].z), 1);
    const bool upper = sub32(z, c[1].z) >= 0;
    const Corner& s = upper ? c[1] : c[0];
    const Corner& e_end = upper ? c[2] : c[1];
    const int32_t e = add32(sub32(e_end.z, s.z), 1);
    const int32_t t = sub32(z, s.z);
    const int32_t step_xa = div32(shl8(sub32(c[2].x, c[0].x)), d), step_xb = div32(shl8(sub32(e_end.x, s.x)), e);
    const int32_t step_ya = div32(shl8(sub32(c[2].y, c[0].y)), d), step_yb = div32(shl8(sub32(e_end.y, s.y)), e);
    const int32_t xa = add32(c[0].x, mul32(sub32(z, c[0].z), step_xa) >> 8);
    const int32_t xb = add32(s.x, mul32(t, step_xb) >> 8);

    // Inside when exactly one of u, w is negative: this accepts
    // min(xa, xb) <= x <= max(xa, xb) + 1.
    int32_t u = sub32(xb, x), w = sub32(xa, x);
    if (u < w) {
        u = sub32(u, 1), w = add32(w, 1);
    } else {
        u = add32(u, 1), w = sub32(w, 1);
    }
    if ((u < 0) == (w < 0)) return false;

    const int32_t ya = add32(shl8(c[0].y), mul32(sub32(z, c[0].z), step_ya));
    const int32_t yb = add32(shl8(s.y), mul32(t, step_yb));
    int32_t h = add32(yb, mul32(sub32(x, xb), div32(shl8(sub32(ya, yb)), sub32(xa, xb))) >> 8);
    const int32_t top = std::max({c[0].y, c[1].y, c[2].y}) * 256;
    const int32_t bottom = std::min({c[0].y, c[1].y, c[2].y}) * 256;
    if (h > top) h = top;
    if (h < bottom) h = bottom;
    height = h;
    return true;
}

} // namespace

bool tri_height_at(Corner c[3], int32_t x, int32_t z, int32_t& height) { return height_at(c, x, z, height); }

bool tri_surface_hit(uint8_t* rdram, HitList& hits, int32_t x, int32_t z, uint32_t i, vaddr T, vaddr V, int32_t owner) {
    const vaddr tri = T + collision_tri::size * i;
    Corner c[3];
    read_corners(rdram, tri, V, c);
    int32_t h;
    if (!height_at(c, x, z, h)) return false;
    hits.add(rdram, h, tri, V, owner);
    return true;
}

vaddr leaf_holding(uint8_t* rdram, vaddr node, int64_t x, int64_t z) {
    namespace tn = collision_tree_node;
    for (;;) {
        if (!node_holds(rdram, node, x, z)) {
            const int16_t next = load(rdram, node, tn::next);
            if (next == 0) return 0;
            node += next;
        } else if (const int16_t child = load(rdram, node, tn::child); child != 0) {
            node += child;
        } else {
            return node;
        }
    }
}

} // namespace collision_kit

using namespace collision_kit;
namespace tn = collision_tree_node;

namespace {

// Whether a batch may be read ahead: the bounds entries of indices up to
// highest (at B) and the list bytes [from, to) lie apart from the hit list,
// and the entries lie in one piece of the host window (they neither wrap
// past the top of the address space nor cross 0x80000000, where the host
// offset wraps).
inline bool may_read_ahead(vaddr B, uint32_t highest, vaddr from, vaddr to) {
    const uint64_t end = uint64_t{B} + uint64_t{tri_xz_bounds::size} * highest + tri_xz_bounds::size;
    constexpr uint64_t list_end = collision_hits + collision_hit::size * collision_hit_room;
    if (end > (B < 0x80000000u ? 0x80000000u : 0x100000000u)) return false;
    if (B < list_end && collision_hits < end) return false;
    return !meets_hit_list(from, to - from);
}

// The bounds test of tri_near for a batch of triangles: bit k is set when
// triangle index[k]'s xz bounds (the table at B, whole console words) hold
// the point with the margin of 2.
uint64_t batch_near(uint8_t* rdram, const XzMargin& margin, vaddr B, const uint32_t index[], uint32_t n) {
    const auto host = [&](vaddr a) { return rdram + (a ^ 0x80000000u); };
    uint64_t near = 0;
    uint32_t k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(host(B + tri_xz_bounds::size * index[k])));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(host(B + tri_xz_bounds::size * index[k + 1])));
        const uint32_t bytes = static_cast<uint32_t>(_mm_movemask_epi8(margin.fails(_mm_unpacklo_epi64(a, b))));
        near |= uint64_t{(bytes & 0xFF) == 0} << k | uint64_t{(bytes >> 8) == 0} << (k + 1);
    }
#endif
    for (; k < n; k++) {
        const vaddr b = B + tri_xz_bounds::size * index[k];
        near |= uint64_t{margin.holds(S32(read_u32(rdram, b)), S32(read_u32(rdram, b + 4)))} << k;
    }
    return near;
}

// Tests the triangles of the leaf list at list_at against (x, z), in list
// order, as tri_hit_test one after another. The list is decoded a batch
// ahead and the batch's bounds tested together, without a branch per
// triangle (most fail, and which one does is not predictable); the surface
// tests of those that pass follow in list order. Reading ahead sees what the
// plain walk would, since the hit list is the only memory the walk writes:
// from a batch that may read any byte of it on, and for a table not laid out
// in whole words, the walk is the plain one.
void leaf_hit_tests(uint8_t* rdram, HitList& hits, int32_t x, int32_t z, vaddr list_at, vaddr T, vaddr B) {
    constexpr uint32_t batch = 64;
    const XzMargin margin(x, z);
    LeafListReader list{list_at};
    while ((B & 3) == 0 && margin.reachable()) {
        const LeafListReader start = list;
        uint32_t index[batch];
        uint32_t n = 0, highest = 0;
        bool ended = false;
        while (n < batch) {
            if (!list.next(rdram)) {
                ended = true;
                break;
            }
            index[n] = static_cast<uint32_t>(list.index);
            highest = std::max(highest, index[n++]);
        }
        if (!may_read_ahead(B, highest, start.at, list.at)) {
            list = start;
            break;
        }
        for (uint64_t near = batch_near(rdram, margin, B, index, n); near != 0; near &= near - 1) {
            tri_surface_hit(rdram, hits, x, z, index[std::countr_zero(near)], T, 0, 0);
        }
        if (ended) return;
    }
    while (list.next(rdram)) tri_hit_test(rdram, hits, x, z, static_cast<uint32_t>(list.index), T, B, 0, 0);
}

} // namespace

RECOMP_FUNC void coltree_query_point(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r4), z = S32(ctx->r5);
    HitList hits;
    const vaddr T = read_u32(rdram, col_triangles), B = read_u32(rdram, col_xz_bounds);
    const bool own = tri_test_is_own();
    if (read_u8(rdram, collision_tree_ready) == 0) {
        const uint32_t count = read_u32(rdram, col_triangle_count);
        for (uint32_t i = 0; i < count; i++) apply_tri_test(rdram, ctx, own, hits, x, z, i, T, B, 0, 0);
        ctx->r2 = hits.count;
        return;
    }
    // A set without a tree has nothing under any point (the walk would
    // otherwise start at address 0).
    const vaddr root = read_u32(rdram, col_tree_root);
    if (!own) {
        // The plain walk, the leaf's triangles through the dispatch in list order.
        if (const vaddr leaf = root != 0 ? leaf_holding(rdram, root, x, z) : 0) {
            LeafListReader list{leaf + tn::leaf_list};
            while (list.next(rdram)) apply_tri_test(rdram, ctx, false, hits, x, z, U32(list.index), T, B, 0, 0);
        }
        ctx->r2 = hits.count;
        return;
    }
    // The static sets' trees are served from host copies; the dynamic sets,
    // rewritten every frame, are walked.
    const bool static_set = read_u32(rdram, col_active_set) < 2;
    vaddr leaf = 0;
    LeafListCopy* list = nullptr;
    if (root != 0 && !(static_set && copied_leaf_holding(rdram, root, x, z, B, leaf, list))) {
        leaf = leaf_holding(rdram, root, x, z);
    }
    if (leaf != 0 && !(list != nullptr && copied_leaf_hit_tests(rdram, *list, hits, x, z, T, B))) {
        leaf_hit_tests(rdram, hits, x, z, leaf + tn::leaf_list, T, B);
    }
    ctx->r2 = hits.count;
}

RECOMP_FUNC void col_tri_hit_test(uint8_t* rdram, recomp_context* ctx) {
    HitList hits{S32(arg_word(rdram, ctx, 7))};
    tri_hit_test(rdram, hits, S32(ctx->r4), S32(ctx->r5), U32(ctx->r6), U32(ctx->r7), arg_word(rdram, ctx, 4),
                 arg_word(rdram, ctx, 5), S32(arg_word(rdram, ctx, 6)));
    ctx->r2 = hits.count;
}

RECOMP_FUNC void coltree_find_region(uint8_t* rdram, recomp_context* ctx) {
    const vaddr root = read_u32(rdram, col_tree_root);
    ctx->r2 = root == 0 ? 0 : reg_of(leaf_holding(rdram, root, S32(ctx->r4), S32(ctx->r5)));
}

RECOMP_FUNC void coltree_collect_leaves(uint8_t* rdram, recomp_context* ctx) {
    const int64_t x = S32(ctx->r4), z = S32(ctx->r5), r = S32(ctx->r6);
    const vaddr out = U32(ctx->r7);
    const uint32_t capacity = arg_word(rdram, ctx, 4);
    uint32_t written = 0;
    vaddr node = read_u32(rdram, col_tree_root);
    while (node != 0 && written < capacity) {
        const int64_t reach = load(rdram, node, tn::half) + r;
        const int64_t dx = load(rdram, node, tn::cx) - x, dz = load(rdram, node, tn::cz) - z;
        const bool entered = (dx < 0 ? -dx : dx) < reach && (dz < 0 ? -dz : dz) < reach;
        const int16_t child = load(rdram, node, tn::child);
        if (entered && child != 0) {
            node += child;
            continue;
        }
        if (entered) write_u32(rdram, out + 4 * written++, node);
        const int16_t next = load(rdram, node, tn::next);
        node = next == 0 ? 0 : node + next;
    }
    ctx->r2 = written;
}

RECOMP_FUNC void coltree_leaf_index(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sought = U32(ctx->r4);
    vaddr node = read_u32(rdram, col_tree_root);
    int32_t count = 0;
    ctx->r2 = 0;
    while (node != 0 && node != sought) {
        if (const int16_t child = load(rdram, node, tn::child); child != 0) {
            node += child;
            continue;
        }
        count++;
        const int16_t next = load(rdram, node, tn::next);
        if (next == 0) return;
        node += next;
    }
    if (node != 0) ctx->r2 = count;
}

RECOMP_FUNC void col_region_for_camera(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const vaddr camera = camera_of_view(rdram, n);
    const int32_t x = TRUNC_W_S(load(rdram, camera, camera_record::eye[0]));
    const int32_t z = TRUNC_W_S(load(rdram, camera, camera_record::eye[2]));
    const vaddr leaf = U32(fn::coltree_find_region(rdram, ctx, x, z));
    const int16_t region = static_cast<int16_t>(fn::coltree_leaf_index(rdram, ctx, ptr(leaf)));
    const vaddr current = camera_regions + 2 * n;
    if (read_s16(rdram, current) != region) {
        write_u16(rdram, current, static_cast<uint16_t>(region));
        fn::region_visibility_decode(rdram, ctx, n);
    }
    if (read_u32(rdram, current_room) == 60) fn::room60_region_view_bit(rdram, ctx, n);
}

} // namespace game
