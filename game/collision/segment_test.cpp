/*
 * Follows a ray from a start point to the triangle it hits, first through the static tree and then
 * through the objects, and reports the hit. col_segment_test sets up the ray and its ground track;
 * static_search marches from leaf to leaf along the track, and dynamic_search tests the triangles
 * of objects whose spheres the ray meets. Both feed one Segment, whose best distance only shrinks,
 * so an object replaces a static hit only when it is nearer. Each search reads the tables of the
 * selected set: set 0 for the first, set 2 for the second.
 */
#include "game/collision/segment_test.h"

#include <algorithm>
#include <cmath>

#include "game/collision/dynamic_meshes.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/collision/world.h"
#include "pass_engine.h"
#include "triangle_kit.h"

namespace game {

using namespace collision_kit;
namespace tn = collision_tree_node;

namespace {

constexpr float ray_length = 65536.0f;
constexpr float unlimited = 65536.0f * 65536.0f * 65536.0f;
constexpr float zero_denominator = 1.0e-4f;
constexpr float leaf_step = 10.0f;  // how far past a leaf's side the next one is looked for
// A ray's ground track crosses at most a few hundred of the smallest leaves
// of the 65536-unit square; the march never visits more than this.
constexpr uint32_t leaf_march_limit = 1024;

// The ray's ground track: v = m u + k, u the independent axis.
struct Track {
    bool x_major;
    float m, k;
};

struct SegmentHit {
    bool found = false;
    bool dynamic = false;
    Vec3 point{};
    float distance = 0.0f;
    vaddr tri = 0;
    uint32_t index = 0;
    vaddr vertex_base = 0;
    int32_t object = -1;
};

class Segment {
public:
    Segment(uint8_t* rdram, const Vec3& start, const Vec3& d, float best)
        : rdram_(rdram), s_(start), d_(d), best_(best) {}

    // Whether the track crosses the triangle's xz bounds: not all four
    // corners on one side of it.
    bool track_crosses(const Track& t, vaddr xz_bounds, uint32_t i) const {
        const vaddr b = xz_bounds + tri_xz_bounds::size * i;
        const float x0 = load(rdram_, b, tri_xz_bounds::min_x), x1 = load(rdram_, b, tri_xz_bounds::max_x);
        const float z0 = load(rdram_, b, tri_xz_bounds::min_z), z1 = load(rdram_, b, tri_xz_bounds::max_z);
        const float u0 = t.x_major ? x0 : z0, u1 = t.x_major ? x1 : z1;
        const float v0 = t.x_major ? z0 : x0, v1 = t.x_major ? z1 : x1;
        const float corners[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        bool upper = false, lower = false;
        // The sign of m u + k - v tells the side. With m 0 and k 5, a box with v from 0 to 10
        // gives 5 and -5 and is crossed; one from 6 to 10 gives -1 and -5 and is not. The track is
        // a whole line, so tri_hit has to reject what lies behind the start.
        for (const auto& c : corners) {
            (!(t.m * c[0] + t.k - c[1] < 0.0f) ? upper : lower) = true;
            if (upper && lower) return true;
        }
        return false;
    }

    // The triangle at index i of the active set's tables, hit nearer than the
    // best so far.
    bool tri_hit(uint32_t i, vaddr vertex_base) {
        // Meets the ray with the triangle's plane, then narrows: ahead of the start, inside the
        // triangle's bounds, nearer than best_, and last inside its edges. Both faces can be hit,
        // as the sign of den is not looked at. Only a full pass changes best_ and hit_.
        const vaddr tri = read_u32(rdram_, col_triangles) + collision_tri::size * i;
        Corner c[3];
        read_corners(rdram_, tri, vertex_base, c);
        Vec3 v[3];
        for (uint32_t k = 0; k < 3; k++) v[k] = {float(c[k].x), float(c[k].y), float(c[k].z)};
        const Vec3 n = cross(v[1] - v[0], v[2] - v[0]);
        const float den = dot(n, d_);
        if (den == 0.0f) return false;
        const float t = (dot(n, v[0]) - dot(n, s_)) / den;
        if (t < 0.0f) return false;
        const Vec3 h = s_ + d_ * t;
        const vaddr xz = read_u32(rdram_, col_xz_bounds) + tri_xz_bounds::size * i;
        const vaddr y = read_u32(rdram_, col_y_bounds) + tri_y_bounds::size * i;
        // One unit of slack on each side lets rounded points through: a level triangle with y
        // bounds 20 to 20 takes 19 to 21.
        const auto within = [](float value, int16_t lo, int16_t hi) { return lo - 1.0f <= value && value <= hi + 1.0f; };
        if (!within(h.x, load(rdram_, xz, tri_xz_bounds::min_x), load(rdram_, xz, tri_xz_bounds::max_x)) ||
            !within(h.z, load(rdram_, xz, tri_xz_bounds::min_z), load(rdram_, xz, tri_xz_bounds::max_z)) ||
            !within(h.y, load(rdram_, y, tri_y_bounds::min_y), load(rdram_, y, tri_y_bounds::max_y))) {
            return false;
        }
        const Vec3 gap = h - s_;
        const float distance = std::sqrt(dot(gap, gap));
        if (!(distance < best_)) return false;
        // Each product lies along the triangle's normal, one way or the other; inside, all three
        // point the same way. The signs are read on the axis where the first product is largest, y
        // winning ties, and a zero counts as not negative.
        const Vec3 e[3] = {cross(v[1] - v[0], h - v[0]), cross(v[2] - v[1], h - v[1]), cross(v[0] - v[2], h - v[2])};
        const float ax = std::fabs(e[0].x), ay = std::fabs(e[0].y), az = std::fabs(e[0].z);
        const int axis = ax <= ay && az <= ay ? 1 : ax > ay && az <= ax ? 0 : 2;
        int negative = 0;
        for (const Vec3& w : e) negative += (axis == 0 ? w.x : axis == 1 ? w.y : w.z) < 0.0f;
        if (negative != 0 && negative != 3) return false;
        best_ = distance;
        // Every hit starts out as static, with object -1; dynamic_search marks its own afterwards.
        hit_ = {true, false, h, distance, tri, i, vertex_base, -1};
        return true;
    }

    SegmentHit& hit() { return hit_; }

private:
    uint8_t* rdram_;
    Vec3 s_, d_;
    float best_;
    SegmentHit hit_;
};

// The first leaf in pre-order holding (x, z) in its closed square, other
// than the one excluded; 0 for none.
vaddr leaf_at(uint8_t* rdram, vaddr node, float x, float z, vaddr excluded) {
    // child and next are signed byte offsets from the node itself, 0 for none. A node that does
    // not hold the point is passed with its whole subtree by next. Squares are closed, so a point
    // on a shared side lies in both leaves and the first in order wins.
    while (node != 0) {
        const float half = load(rdram, node, tn::half), cx = load(rdram, node, tn::cx), cz = load(rdram, node, tn::cz);
        const bool holds = cx - half <= x && x <= cx + half && cz - half <= z && z <= cz + half;
        const int16_t child = load(rdram, node, tn::child);
        if (holds && child != 0) {
            node += child;
            continue;
        }
        if (holds && node != excluded) return node;
        const int16_t next = load(rdram, node, tn::next);
        node = next == 0 ? 0 : node + next;
    }
    return 0;
}

// Where the track leaves the leaf's square, pushed on past its side.
void leaf_exit(uint8_t* rdram, vaddr leaf, const Vec3& s, const Vec3& d, const Track& t, float& ex, float& ez) {
    const float h = load(rdram, leaf, tn::half), cx = load(rdram, leaf, tn::cx), cz = load(rdram, leaf, tn::cz);
    const bool xpos = d.x >= 0.0f, zneg = d.z < 0.0f;
    // On an axis-aligned track m is 0 and the divisions by m below would fail, so only the moving
    // coordinate is pushed on. A vertical ray comes here too and steps towards +z.
    if (d.x == 0.0f) {
        ex = s.x, ez = zneg ? cz - h - leaf_step : cz + h + leaf_step;
        return;
    }
    if (d.z == 0.0f) {
        ex = xpos ? cx + h + leaf_step : cx - h - leaf_step, ez = s.z;
        return;
    }
    // For a leaf centred on (0, 0) with half 100 and a track z = 0.5 x heading for +x and +z, the
    // x side is met at (100, 50), pushed on to (110, 60). With z = 0.5 x + 80 it would be met at z
    // 130, beyond the square, so the z side is taken instead: (40, 100), then (50, 110).
    const float side_x = xpos ? cx + h : cx - h;
    const float z_at = t.x_major ? t.m * side_x + t.k : (side_x - t.k) / t.m;
    if (cz - h <= z_at && z_at <= cz + h) {
        ex = side_x, ez = z_at;
    } else {
        ez = zneg ? cz - h : cz + h;
        ex = t.x_major ? (ez - t.k) / t.m : t.m * ez + t.k;
    }
    ex += xpos ? leaf_step : -leaf_step;
    ez += zneg ? -leaf_step : leaf_step;
}

void static_search(uint8_t* rdram, Segment& seg, const Vec3& s, const Vec3& d, const Track& t, float max_distance) {
    const vaddr root = read_u32(rdram, col_set_roots);
    const vaddr xz = read_u32(rdram, col_xz_bounds);
    vaddr leaf = leaf_at(rdram, root, s.x, s.z, 0);
    for (uint32_t visited = 0; leaf != 0 && visited < leaf_march_limit; visited++) {
        LeafListReader list{leaf + tn::leaf_list};
        while (list.next(rdram)) {
            const uint32_t i = static_cast<uint32_t>(list.index);
            if (seg.track_crosses(t, xz, i)) seg.tri_hit(i, 0);
        }
        // The leaf's whole list has been tested by now, so this is the nearest hit of the leaf;
        // leaves further on are not looked at.
        if (seg.hit().found) return;
        float ex, ez;
        leaf_exit(rdram, leaf, s, d, t, ex, ez);
        if (max_distance != 0.0f && !(std::sqrt((ex - s.x) * (ex - s.x) + (ez - s.z) * (ez - s.z)) < max_distance)) {
            return;
        }
        // Leaving out the leaf just searched keeps the march from finding it again.
        leaf = leaf_at(rdram, root, ex, ez, leaf);
    }
}

// Objects whose bounding sphere the ray meets ahead of the start, listed in
// dynamic_ids_a (room for 40).
uint32_t list_objects(uint8_t* rdram, const Vec3& s, const Vec3& d) {
    uint32_t listed = 0;
    const uint32_t count = read_u32(rdram, dbobj_count);
    for (uint32_t id = 0; id < count && listed < dynamic_ids_a_room; id++) {
        const vaddr obj = dbobj_at(rdram, id);
        if (read_u8(rdram, obj + dbobj::no_collision) != 0 || (read_u8(rdram, obj + dbobj::collision_flags) & 0x60) == 0x20) {
            continue;
        }
        const Vec3 k{float(read_s16(rdram, obj + dbobj::pos)), float(read_s16(rdram, obj + dbobj::pos + 2)),
                     float(read_s16(rdram, obj + dbobj::pos + 4))};
        const float r = std::max(read_u16(rdram, obj + dbobj::radius), read_u16(rdram, obj + dbobj::half_height));
        const Vec3 sk = s - k;
        const float a = dot(d, d), b = 2.0f * dot(d, sk), c = dot(sk, sk) - r * r;
        const float disc = b * b - 4.0f * a * c;
        // With d (1, 0, 0), radius 10 and the centre 100 ahead, b is -200, c 9900 and disc 400, so
        // -b + 20 is 220 and the object is listed; 100 behind, it is -180 and is not. The divisor
        // 2a is positive and cannot change the sign. A start inside the sphere is listed too.
        if (disc >= 0.0f && -b + std::sqrt(disc) >= 0.0f) write_u16(rdram, dynamic_ids_a + 2 * listed++, static_cast<uint16_t>(id));
    }
    return listed;
}

void dynamic_search(uint8_t* rdram, recomp_context* ctx, Segment& seg, const Vec3& s, const Vec3& d, const Track& t) {
    const uint32_t listed = list_objects(rdram, s, d);
    if (listed == 0) return;
    fn::col_update_dynamic_meshes(rdram, ctx, listed, ptr(dynamic_ids_a), 0u);
    const vaddr buffers = read_u32(rdram, dbobj_vertex_buffers), xz = read_u32(rdram, col_xz_bounds);
    for (uint32_t k = 0; k < listed; k++) {
        const uint32_t id = read_u16(rdram, dynamic_ids_a + 2 * k);
        const vaddr buffer = read_u32(rdram, buffers + 4 * id);
        if (buffer == 0) continue;  // its buffer could not be made
        const vaddr obj = dbobj_at(rdram, id);
        const uint32_t first = read_u16(rdram, obj + dbobj::set2_first);
        const uint32_t last = first + read_u16(rdram, obj + dbobj::set2_triangles);
        for (uint32_t i = first; i < last; i++) {
            if (seg.track_crosses(t, xz, i) && seg.tri_hit(i, buffer)) {
                seg.hit().dynamic = true;
                seg.hit().object = static_cast<int32_t>(id);
            }
        }
    }
}

uint32_t hit_word(uint8_t* rdram, const SegmentHit& h) {
    if (!h.dynamic) {
        const vaddr words = read_u32(rdram, static_surface_words);
        return words == 0 ? 0 : read_u32(rdram, words + 4 * h.index);
    }
    const vaddr obj = dbobj_at(rdram, static_cast<uint32_t>(h.object));
    const vaddr words = read_u32(rdram, obj + dbobj::collision_b);
    if (words == 0) return read_u32(rdram, obj + dbobj::collision_a);
    return read_u32(rdram, words + 4 * (h.index - read_u16(rdram, obj + dbobj::set2_first)));
}

} // namespace

RECOMP_FUNC void col_segment_test(uint8_t* rdram, recomp_context* ctx) {
    uint32_t w[15];
    w[0] = float_bits(ctx->f12.fl);
    w[1] = float_bits(ctx->f14.fl);
    for (uint32_t i = 2; i < 15; i++) w[i] = arg_word(rdram, ctx, i);
    const Vec3 s{bits_float(w[0]), bits_float(w[1]), bits_float(w[2])};
    Vec3 d{bits_float(w[3]), bits_float(w[4]), bits_float(w[5])};
    const vaddr out_tri = w[6], out_vertices = w[7], out_x = w[8], out_y = w[9], out_z = w[10];
    const vaddr out_distance = w[11], out_object = w[12], out_word = w[13];
    const float max_distance = bits_float(w[14]);

    fn::col_select_set(rdram, ctx, 0u);
    ctx->r2 = 0;
    // -0.0 in x counts as a direction.
    if (w[3] == 0 && d.y == 0.0f && d.z == 0.0f) return;
    const float length = std::sqrt(dot(d, d));
    // The given length is no limit: (0, 0, 1) and (0, 0, 500) make the same ray, and only
    // max_distance cuts it short.
    d = {d.x * ray_length / length, d.y * ray_length / length, d.z * ray_length / length};

    Track t{std::fabs(d.x) > std::fabs(d.z), 0.0f, 0.0f};
    // Not the same as d.x in float arithmetic: the sum is rounded first, and m takes over that
    // rounding.
    const float du = t.x_major ? (s.x + d.x) - s.x : (s.z + d.z) - s.z;
    const float dv = t.x_major ? (s.z + d.z) - s.z : (s.x + d.x) - s.x;
    // A vertical ray has du and dv 0: the small divisor gives m 0 and k s.x, instead of 0 / 0.
    t.m = dv / (du == 0.0f ? zero_denominator : du);
    t.k = t.x_major ? s.z - t.m * s.x : s.x - t.m * s.z;

    Segment seg(rdram, s, d, max_distance != 0.0f ? max_distance : unlimited);
    static_search(rdram, seg, s, d, t, max_distance);
    fn::col_select_set(rdram, ctx, 2u);
    dynamic_search(rdram, ctx, seg, s, d, t);

    // The object search calls other routines, which leave their own results
    // in v0: a miss must still answer 0.
    ctx->r2 = 0;
    const SegmentHit& h = seg.hit();
    // A miss writes none of the outputs.
    if (!h.found) return;
    if (out_tri != 0) write_u32(rdram, out_tri, h.tri);
    if (out_x != 0) write_f32(rdram, out_x, h.point.x);
    if (out_y != 0) write_f32(rdram, out_y, h.point.y);
    if (out_z != 0) write_f32(rdram, out_z, h.point.z);
    if (out_vertices != 0) {
        Corner c[3];
        read_corners(rdram, h.tri, h.vertex_base, c);
        for (uint32_t k = 0; k < 3; k++) {
            write_u16(rdram, out_vertices + 6 * k, static_cast<uint16_t>(c[k].x));
            write_u16(rdram, out_vertices + 6 * k + 2, static_cast<uint16_t>(c[k].y));
            write_u16(rdram, out_vertices + 6 * k + 4, static_cast<uint16_t>(c[k].z));
        }
    }
    if (out_distance != 0) write_f32(rdram, out_distance, h.distance);
    // A static hit stores 0xFFFFFFFF, from -1.
    if (out_object != 0) write_u32(rdram, out_object, static_cast<uint32_t>(h.object));
    if (out_word != 0) write_u32(rdram, out_word, hit_word(rdram, h));
    ctx->r2 = 1;
}

} // namespace game
