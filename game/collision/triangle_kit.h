#pragma once
// What the collision queries share: the console's 32-bit integer arithmetic
// (wrap-around products and shifts, its division-by-zero rule), corners read
// through a triangle's references, the fixed-point test of a point against a
// triangle, the shared hit list and the leaf-list decoder.
#include <algorithm>

#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/gfx/matrix.h"

namespace game::collision_kit {

inline int32_t mul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t sub32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t shl8(int32_t a) { return static_cast<int32_t>(static_cast<uint32_t>(a) << 8); }
// a / b truncated; a zero divisor gives -1 for a >= 0 and +1 below, as DIV.
inline int32_t div32(int32_t a, int32_t b) {
    gpr lo, hi;
    DIV(a, b, &lo, &hi);
    return S32(lo);
}

struct Corner {
    int32_t x, y, z;
};

inline Corner read_corner(uint8_t* rdram, vaddr at) {
    return {read_s16(rdram, at), read_s16(rdram, at + 2), read_s16(rdram, at + 4)};
}

// The corners of the CollisionTri record at tri, references + vertex base.
inline void read_corners(uint8_t* rdram, vaddr tri, vaddr vertex_base, Corner out[3]) {
    for (uint32_t k = 0; k < 3; k++) out[k] = read_corner(rdram, read_u32(rdram, tri + 4 * k) + vertex_base);
}

// The height in 1/256 units of the triangle's surface at (x, z), clamped to
// the corners' height range; false when the point lies outside it. The
// corners are reordered in place.
bool tri_height_at(Corner c[3], int32_t x, int32_t z, int32_t& height);

// Whether the bytes [at, at + n) meet the shared hit list, which the walk
// writes (addresses wrap).
inline bool meets_hit_list(vaddr at, uint32_t n) {
    constexpr uint32_t list_bytes = collision_hit::size * collision_hit_room;
    return static_cast<uint32_t>(at - collision_hits) < list_bytes || static_cast<uint32_t>(collision_hits - at) < n;
}

// The shared hit list, filled from entry 0. Once 39 hits are counted each
// further hit overwrites entry 39, which is never counted.
struct HitList {
    int32_t count = 0;

    void add(uint8_t* rdram, int32_t height, vaddr tri, vaddr vertex_base, int32_t owner) {
        const vaddr at = collision_hit_at(count);
        store(rdram, at, collision_hit::height, height);
        store(rdram, at, collision_hit::tri, tri);
        store(rdram, at, collision_hit::vertex_base, vertex_base);
        store(rdram, at, collision_hit::owner, owner);
        if (count < collision_hit_limit) count++;
    }
};

// Whether (x, z) lies within triangle i's xz bounds (table at B) with a
// margin of 2. One branch for the four comparisons: most triangles of a leaf
// fail one of them, and which one is not predictable. The `&` of the four
// as integers is meant: all four are loaded and compared, with no branch
// between them.
inline bool tri_near(uint8_t* rdram, vaddr B, uint32_t i, int32_t x, int32_t z) {
    const vaddr b = B + tri_xz_bounds::size * i;
    return (int(x >= load(rdram, b, tri_xz_bounds::min_x) - 2) & int(x <= load(rdram, b, tri_xz_bounds::max_x) + 2) &
            int(z >= load(rdram, b, tri_xz_bounds::min_z) - 2) & int(z <= load(rdram, b, tri_xz_bounds::max_z) + 2)) !=
           0;
}

// The surface test of triangle i of the table at T (CollisionTri) at (x, z),
// once its bounds passed; a hit is added to the list. True when it hit.
bool tri_surface_hit(uint8_t* rdram, HitList& hits, int32_t x, int32_t z, uint32_t i, vaddr T, vaddr V, int32_t owner);

// Tests triangle i of the tables at T (CollisionTri) and B (xz bounds)
// against (x, z): the bounds with a margin of 2, then the surface; a hit is
// added to the list. True when it hit. Inline, so that the walk of a leaf's
// list (most of whose triangles fail the bounds) makes no call for them.
inline bool tri_hit_test(uint8_t* rdram, HitList& hits, int32_t x, int32_t z, uint32_t i, vaddr T, vaddr B, vaddr V,
                         int32_t owner) {
    return tri_near(rdram, B, i, x, z) && tri_surface_hit(rdram, hits, x, z, i, T, V, owner);
}

// Whether the dispatch still enters col_tri_hit_test's own body. The walks
// then run the test inline: most triangles of a walk fail its four bounds
// comparisons, and a call for each would multiply the cost of the point
// query, which runs many times a frame.
inline bool tri_test_is_own() { return LOOKUP_FUNC(fn::col_tri_hit_test.address) == col_tri_hit_test; }

// col_tri_hit_test applied to triangle i: inline while the routine is its
// own (own, from tri_test_is_own), else through the dispatch, so that a
// replacement, a hook or a fake is asked for every triangle a walk tests.
inline void apply_tri_test(uint8_t* rdram, recomp_context* ctx, bool own, HitList& hits, int32_t x, int32_t z,
                           uint32_t i, vaddr T, vaddr B, vaddr V, int32_t owner) {
    if (own) {
        tri_hit_test(rdram, hits, x, z, i, T, B, V, owner);
    } else {
        hits.count = S32(fn::col_tri_hit_test(rdram, ctx, x, z, i, ptr(T), ptr(B), ptr(V), owner, hits.count));
    }
}

// Reads a leaf list. The running index carries over between lists, which
// works because every list opens with a two-byte entry.
struct LeafListReader {
    vaddr at;
    int32_t index = 0;

    // Moves to the next entry; false at the end of the list.
    bool next(uint8_t* rdram) {
        const uint8_t b = read_u8(rdram, at++);
        if (b == 0) return false;
        if (b & 0x80) {
            index = ((b & 0x7F) << 8) | read_u8(rdram, at++);
        } else {
            index += b;
        }
        return true;
    }
};

// Places the model vertex at src into the world entry at dst with a
// row-vector matrix: each coordinate in f32, rounded to nearest (ties to
// even) and stored as its low 16 bits.
inline void place_vertex(uint8_t* rdram, const FloatMatrix& m, vaddr src, vaddr dst) {
    const float x = read_s16(rdram, src), y = read_s16(rdram, src + 2), z = read_s16(rdram, src + 4);
    for (int k = 0; k < 3; k++) {
        const float v = ((x * m.m[k] + y * m.m[4 + k]) + z * m.m[8 + k]) + m.m[12 + k];
        write_u16(rdram, dst + 2 * k, static_cast<uint16_t>(CVT_W_S(v)));
    }
}

// Writes entry i of an xz and a y bounds table from the corners of the
// CollisionTri at tri (references + vertex base).
inline void write_tri_bounds(uint8_t* rdram, vaddr tri, vaddr vertex_base, vaddr xz_table, vaddr y_table, uint32_t i) {
    Corner c[3];
    read_corners(rdram, tri, vertex_base, c);
    const auto lo = [&](int32_t Corner::*f) { return std::min({c[0].*f, c[1].*f, c[2].*f}); };
    const auto hi = [&](int32_t Corner::*f) { return std::max({c[0].*f, c[1].*f, c[2].*f}); };
    const vaddr xz = xz_table + tri_xz_bounds::size * i, y = y_table + tri_y_bounds::size * i;
    store(rdram, xz, tri_xz_bounds::min_x, lo(&Corner::x));
    store(rdram, xz, tri_xz_bounds::min_z, lo(&Corner::z));
    store(rdram, xz, tri_xz_bounds::max_x, hi(&Corner::x));
    store(rdram, xz, tri_xz_bounds::max_z, hi(&Corner::z));
    store(rdram, y, tri_y_bounds::min_y, lo(&Corner::y));
    store(rdram, y, tri_y_bounds::max_y, hi(&Corner::y));
}

// A node's square holds (x, z) when |x - cx| <= half and |z - cz| <= half.
inline bool node_holds(uint8_t* rdram, vaddr node, int64_t x, int64_t z) {
    const int64_t half = load(rdram, node, collision_tree_node::half);
    const int64_t dx = x - load(rdram, node, collision_tree_node::cx);
    const int64_t dz = z - load(rdram, node, collision_tree_node::cz);
    return ((dx < 0 ? -dx : dx) <= half) & ((dz < 0 ? -dz : dz) <= half);
}

// The first leaf in pre-order whose square holds (x, z), or 0.
vaddr leaf_holding(uint8_t* rdram, vaddr root, int64_t x, int64_t z);

} // namespace game::collision_kit
