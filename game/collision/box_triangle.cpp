/*
 * Tests whether a triangle meets a box centred on the origin; the answer is 0 for a meeting and 1
 * for none. The cheap outcomes come first: a vertex within the box, then rounds of outcodes
 * against planes around it. What is left is decided by cutting the triangle's edges with the face
 * planes, and last by cutting the box's diagonals with the triangle's plane. That plane is left in
 * col_plane, except when an outcode round rejects the triangle, which leaves the earlier contents
 * standing.
 */
#include "game/collision/box_triangle.h"

#include <cmath>

#include "game/frame.h"
#include "game/hud/vectors.h"

namespace game {

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& u, const Vec3& v) { return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x}; }

// Strict comparisons: a coordinate on a face plane (or NaN) sets no bit.
uint32_t box_face_code(const Vec3& p, const Vec3& h) {
    uint32_t code = 0;
    if (p.x > h.x) code |= 0x01;
    if (p.x < -h.x) code |= 0x02;
    if (p.y > h.y) code |= 0x04;
    if (p.y < -h.y) code |= 0x08;
    if (p.z > h.z) code |= 0x10;
    if (p.z < -h.z) code |= 0x20;
    return code;
}

// Each plane slants across one edge of the box and touches it only there, so it rejects triangles
// that pass an edge without lying beyond a single face. With h = (1, 1, 1), the vertices (3, 0,
// 0), (0, 3, 0) and (2, 2, 0) share no face bit, but their x + y of 3, 3 and 4 all exceed 2 and
// set 0x001.
uint32_t box_edge_code(const Vec3& p, const Vec3& h) {
    const float xy = h.x + h.y, xz = h.x + h.z, yz = h.y + h.z;
    uint32_t code = 0;
    if (p.x + p.y > xy) code |= 0x001;
    if (p.x - p.y > xy) code |= 0x002;
    if (-p.x + p.y > xy) code |= 0x004;
    if (-p.x - p.y > xy) code |= 0x008;
    if (p.x + p.z > xz) code |= 0x010;
    if (p.x - p.z > xz) code |= 0x020;
    if (-p.x + p.z > xz) code |= 0x040;
    if (-p.x - p.z > xz) code |= 0x080;
    if (p.y + p.z > yz) code |= 0x100;
    if (p.y - p.z > yz) code |= 0x200;
    if (-p.y + p.z > yz) code |= 0x400;
    if (-p.y - p.z > yz) code |= 0x800;
    return code;
}

// The same idea at the eight corners: each plane touches the box at one corner only.
uint32_t box_corner_code(const Vec3& p, const Vec3& h) {
    const float s = h.x + h.y + h.z;
    uint32_t code = 0;
    if (p.x + p.y + p.z > s) code |= 0x01;
    if (p.x + p.y - p.z > s) code |= 0x02;
    if (p.x - p.y + p.z > s) code |= 0x04;
    if (p.x - p.y - p.z > s) code |= 0x08;
    if (-p.x + p.y + p.z > s) code |= 0x10;
    if (-p.x + p.y - p.z > s) code |= 0x20;
    if (-p.x - p.y + p.z > s) code |= 0x40;
    if (-p.x - p.y - p.z > s) code |= 0x80;
    return code;
}

uint32_t box_lerp_code(const Vec3& p1, const Vec3& p2, float alpha, uint32_t mask, const Vec3& h) {
    const Vec3 p{p1.x + alpha * (p2.x - p1.x), p1.y + alpha * (p2.y - p1.y), p1.z + alpha * (p2.z - p1.z)};
    return box_face_code(p, h) & mask;
}

// 0 when the segment meets the box: where it crosses a face plane its end
// codes name, the crossing point lies within the other faces.
uint32_t box_segment_crosses(const Vec3& p1, const Vec3& p2, uint32_t code, const Vec3& h) {
    const float p1s[3] = {p1.x, p1.y, p1.z}, p2s[3] = {p2.x, p2.y, p2.z}, hs[3] = {h.x, h.y, h.z};
    for (uint32_t axis = 0; axis < 3; axis++) {
        const uint32_t bits = (code >> (2 * axis)) & 3;
        if (bits == 0) continue;
        // The divisor is not 0: the caller passes ends that share no bit, so a bit set here means
        // one end is beyond the face and the other is not. For the same reason alpha stays between
        // 0 and 1.
        const float reciprocal = 1.0f / (p2s[axis] - p1s[axis]);
        for (uint32_t side = 0; side < 2; side++) {
            const uint32_t bit = 1u << (2 * axis + side);
            if ((code & bit) == 0) continue;
            const float face = side == 0 ? hs[axis] : -hs[axis];
            const float alpha = (face - p1s[axis]) * reciprocal;
            // The face being crossed is masked out, as rounding may leave the point a hair outside
            // it. From (2, 0, 0) to (-2, 0, 0) with h = (1, 1, 1), alpha is 0.25 and the point (1,
            // 0, 0), which is a hit.
            if (box_lerp_code(p1, p2, alpha, 0x3F & ~bit, h) == 0) return 0;
        }
    }
    return 1;
}

// Sign bits of (A - B) x (A - P): 4 for x, 2 for y, 1 for z below 0; a
// component smaller than the tolerance drops its bit from the mask.
uint32_t tri_edge_sign(const Vec3& a, const Vec3& b, const Vec3& p, float tolerance, uint32_t& mask) {
    const Vec3 c = cross(sub(a, b), sub(a, p));
    uint32_t sign = 0;
    if (c.x < 0.0f) sign |= 4;
    if (c.y < 0.0f) sign |= 2;
    if (c.z < 0.0f) sign |= 1;
    if (std::fabs(c.x) < tolerance) mask &= ~4u;
    if (std::fabs(c.y) < tolerance) mask &= ~2u;
    if (std::fabs(c.z) < tolerance) mask &= ~1u;
    return sign;
}

float component(const Vec3& v, uint32_t k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// Returns 0 for inside and 1 for outside, like the other tests here. The point is expected to lie
// on the triangle's plane already.
uint32_t point_in_triangle(uint8_t* rdram, const Vec3& p, const Vec3 v[3]) {
    // Outside the vertices' bounds grown by the margin, x, then y, then z.
    const float margin = read_f32(rdram, box_test_margin);
    for (uint32_t k = 0; k < 3; k++) {
        const float a = component(v[0], k), b = component(v[1], k), c = component(v[2], k);
        const float lo = std::fmin(std::fmin(a, b), c), hi = std::fmax(std::fmax(a, b), c);
        if (component(p, k) > hi + margin || component(p, k) < lo - margin) return 1;
    }
    // The three calls narrow one mask, so the signs can be compared only after the last of them.
    // If every component drops out, as with a tiny triangle, the comparison holds and the bounds
    // test above has decided alone.
    uint32_t mask = 7;
    const uint32_t s12 = tri_edge_sign(v[0], v[1], p, 1.0f, mask);
    const uint32_t s23 = tri_edge_sign(v[1], v[2], p, 1.0f, mask);
    const uint32_t s31 = tri_edge_sign(v[2], v[0], p, 1.0f, mask);
    return (s12 & mask) == (s23 & mask) && (s23 & mask) == (s31 & mask) ? 0 : 1;
}

struct Plane {
    Vec3 n;
    float d;
};

Plane tri_plane_store(uint8_t* rdram, const Vec3 v[3]) {
    // The normal is not scaled to length 1; the plane is n . p = d. For (0, 0, 5), (1, 0, 5), (0,
    // 1, 5) it is n = (0, 0, 1), d = 5.
    const Vec3 n = cross(sub(v[0], v[1]), sub(v[0], v[2]));
    const float d = (n.x * v[0].x + n.y * v[0].y) + n.z * v[0].z;
    write_vec3(rdram, col_plane, n);
    write_f32(rdram, col_plane + 12, d);
    return {n, d};
}

} // namespace

int32_t tri_box_overlap(uint8_t* rdram, const Vec3 v[3], const Vec3& h) {
    uint32_t c[3];
    for (uint32_t k = 0; k < 3; k++) {
        c[k] = box_face_code(v[k], h);
        // No bit set means the vertex is inside the box or on its surface, so touching counts as
        // overlap.
        if (c[k] == 0) {
            tri_plane_store(rdram, v);
            return 0;
        }
    }
    if ((c[0] & c[1] & c[2]) != 0) return 1;
    // Face codes take bits 0-5, edge codes 8-19 and corner codes 24-31. The rounds therefore add
    // up in one word, and box_segment_crosses can still read the face bits from the bottom.
    for (uint32_t k = 0; k < 3; k++) c[k] |= box_edge_code(v[k], h) << 8;
    if ((c[0] & c[1] & c[2]) != 0) return 1;
    for (uint32_t k = 0; k < 3; k++) c[k] |= box_corner_code(v[k], h) << 24;
    if ((c[0] & c[1] & c[2]) != 0) return 1;
    const uint32_t edges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& e : edges) {
        // Ends that share a bit are both beyond one plane, so that edge cannot reach the box and
        // is skipped.
        if ((c[e[0]] & c[e[1]]) == 0 && box_segment_crosses(v[e[0]], v[e[1]], c[e[0]] | c[e[1]], h) == 0) {
            tri_plane_store(rdram, v);
            return 0;
        }
    }
    // The box's diagonals from the origin to (hx, +-hy, +-hz) against the
    // plane, with the normal turned to face +z (the stored plane keeps its
    // sign).
    Plane p = tri_plane_store(rdram, v);
    // Normal and d turn together, which leaves d / den unchanged; the turn matters only where den
    // is 0 and gets a fixed positive value below.
    if (!(p.n.z >= 0.0f)) p = {{-p.n.x, -p.n.y, -p.n.z}, -p.d};
    const float ry = read_f32(rdram, probe_box + 0x18), rz = read_f32(rdram, probe_box + 0x1C);
    const float signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& s : signs) {
        float den = p.n.x + s[0] * p.n.y * ry + s[1] * p.n.z * rz;
        if (den == 0.0f) den = 1.0e-4f;
        // t is the x coordinate of the cut, so |t| <= h.x keeps it on the diagonal inside the box.
        // This relies on ry and rz being hy / hx and hz / hx: they are read from probe_box, not
        // worked out from h, and must be kept in step with it.
        const float t = p.d / den;
        if (std::fabs(t) <= h.x && point_in_triangle(rdram, {t, s[0] * t * ry, s[1] * t * rz}, v) == 0) return 0;
    }
    return 1;
}

RECOMP_FUNC void col_box_tri_test(uint8_t* rdram, recomp_context* ctx) {
    // The corners must be given relative to the box's centre, since the box has half extents here
    // but no position.
    const Vec3 v[3] = {{ctx->f12.fl, ctx->f14.fl, arg_float(rdram, ctx, 2)},
                       {arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)},
                       {arg_float(rdram, ctx, 6), arg_float(rdram, ctx, 7), arg_float(rdram, ctx, 8)}};
    const Vec3 h = read_vec3(rdram, probe_box + 0x0C);
    ctx->r2 = tri_box_overlap(rdram, v, h);
}

} // namespace game
