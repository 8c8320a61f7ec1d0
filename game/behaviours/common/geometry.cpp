/*
 * Answers geometric questions over vectors held in emulated memory: hits on spheres and
 * characters, triangle normals, perpendicular axes and placed points. Arguments come from r4 to r7
 * and then stack words, and are copied to locals before nested calls use the same registers. The
 * hit tests build on each other: segment_char_hit turns the character's ellipsoid into a sphere,
 * segment_sphere_hit applies the length limit and ray_sphere_intersect finds the crossings.
 * Routines that can fail leave 0 in r2, and 1 otherwise.
 */
#include "game/behaviours/common/geometry.h"

#include <cmath>

#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/attach_effects/char_bounds.h"

namespace game {

namespace {

// Corners are packed as three signed 16-bit values, so corner 2 starts at byte 12. A float holds
// such values exactly, which lets same_point compare without a tolerance.
Vec3 read_triangle_corner(uint8_t* rdram, vaddr triangle, uint32_t corner) {
    const vaddr at = triangle + 6 * corner;
    return {static_cast<float>(read_s16(rdram, at)), static_cast<float>(read_s16(rdram, at + 2)),
            static_cast<float>(read_s16(rdram, at + 4))};
}

bool same_point(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool is_zero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

float component(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
void set_component(Vec3& v, int i, float f) { (i == 0 ? v.x : i == 1 ? v.y : v.z) = f; }

} // namespace

// Projects the centre onto the ray and steps half a chord either way. dir must have unit length,
// or q is not the squared gap between centre and ray. A ray that misses leaves the outputs
// unwritten; a sphere wholly behind the origin fills them and still returns 0.
RECOMP_FUNC void ray_sphere_intersect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr direction = U32(ctx->r5);
    const Vec3 o = read_vec3(rdram, U32(ctx->r4)), dir = read_vec3(rdram, direction);
    const Vec3 centre = read_vec3(rdram, U32(ctx->r6));
    const float r = bits_float(ctx->r7);
    const vaddr hit1 = arg_word(rdram, ctx, 4), hit2 = arg_word(rdram, ctx, 5);
    const vaddr t1_out = arg_word(rdram, ctx, 6), t2_out = arg_word(rdram, ctx, 7);
    const Vec3 d = sub3(centre, o);
    const float b = dot3(d, dir);
    const float q = dot3(d, d) - b * b;
    const float rr = r * r;
    if (rr < q) {
        ctx->r2 = 0;
        return;
    }
    const float h = std::sqrt(rr - q);
    // With b = 5 and h = 3 the origin is outside: t1 = 2, t2 = 8. With b = 1 it is inside, and the
    // crossing ahead comes first: t1 = 4, t2 = -2. With b = -5 both are behind, at -2 and -8.
    const float t1 = b < h ? b + h : b - h;
    const float t2 = b < h ? b - h : b + h;
    const Vec3 first{t1 * dir.x + o.x, t1 * dir.y + o.y, t1 * dir.z + o.z};
    write_vec3(rdram, hit1, first);
    write_f32(rdram, t1_out, t1);
    write_vec3(rdram, hit2, {t2 * dir.x + o.x, t2 * dir.y + o.y, t2 * dir.z + o.z});
    write_f32(rdram, t2_out, t2);
    // Both crossings lie behind the origin when the first hit's offset points against the ray.
    StackFrame frame(rdram, ctx, 0x10 + 12);
    const vaddr offset = frame.at(0x10);
    write_vec3(rdram, offset, sub3(first, o));
    ctx->r2 = fn::vec3_dot(rdram, ctx, ptr(offset), ptr(direction)) < 0.0f ? 0 : 1;
}

RECOMP_FUNC void segment_sphere_hit(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t o = U32(ctx->r4), dir = U32(ctx->r5), centre = U32(ctx->r6);
    const float r = bits_float(ctx->r7);
    const float length = arg_float(rdram, ctx, 4);
    const uint32_t hit1 = arg_word(rdram, ctx, 5), hit2 = arg_word(rdram, ctx, 6);
    const vaddr t1_at = arg_word(rdram, ctx, 7), t2_at = arg_word(rdram, ctx, 8);
    if (fn::ray_sphere_intersect(rdram, ctx, ptr(o), ptr(dir), ptr(centre), r, into(hit1), into(hit2), into(t1_at), into(t2_at)) == 0) {
        ctx->r2 = 0;
        return;
    }
    const float t1 = read_f32(rdram, t1_at), t2 = read_f32(rdram, t2_at);
    // A segment that starts inside hits whatever its length, so t1 = 4, t2 = -2 passes even with
    // length 1. From outside, the entry must come before the end: t1 = 2 hits with length 3 and
    // misses with length 2.
    if (t1 < 0.0f && t2 < 0.0f) ctx->r2 = 0;
    else if (t1 >= 0.0f && t2 < 0.0f) ctx->r2 = 1;  // the origin lies inside
    else ctx->r2 = t1 < length ? 1 : 0;
}

// segment is an offset from start, not an end point. The radius, height and centre outputs may be
// null; hit1 and hit2 may not, because their y is read back for rescaling.
RECOMP_FUNC void segment_char_hit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), segment = U32(ctx->r5), c = U32(ctx->r6), hit1 = U32(ctx->r7);
    const vaddr hit2 = arg_word(rdram, ctx, 4);
    vaddr radius_at = arg_word(rdram, ctx, 5), height_at = arg_word(rdram, ctx, 6), centre_at = arg_word(rdram, ctx, 7);
    // Locals for the outputs the caller does not want, and the scaled start,
    // direction and centre with the segment's length and parameters.
    StackFrame frame(rdram, ctx, 0x70);
    if (radius_at == 0) radius_at = frame.at(0x20);
    if (height_at == 0) height_at = frame.at(0x24);
    if (centre_at == 0) centre_at = frame.at(0x28);
    const vaddr start_s = frame.at(0x34), dir_s = frame.at(0x40), centre_s = frame.at(0x4C);
    const vaddr length_at = frame.at(0x58), t1_at = frame.at(0x5C), t2_at = frame.at(0x60);
    fn::char_bounds_b(rdram, ctx, ptr(c), into(centre_at), into(radius_at), into(height_at));
    const float radius = read_f32(rdram, radius_at), height = read_f32(rdram, height_at);
    if (height == 0.0f || radius == 0.0f) {
        ctx->r2 = 0;
        return;
    }
    // Scaling y by the height ratio turns the ellipsoid into a sphere of the
    // horizontal radius; the inverse ratio brings the hits back.
    const float s = load(rdram, c, character_record::bounds_b_ratio);
    const float u = load(rdram, c, character_record::bounds_b_ratio_inv);
    const Vec3 a = read_vec3(rdram, start), v = read_vec3(rdram, segment), centre = read_vec3(rdram, centre_at);
    write_vec3(rdram, start_s, {a.x, a.y * s, a.z});
    write_vec3(rdram, dir_s, {v.x, v.y * s, v.z});
    // Normalising follows the scaling because y * s changes the length: (3, 8, 0) with s = 0.5
    // becomes (3, 4, 0), of length 5. The limit is then measured in the same scaled space as the
    // sphere.
    if (fn::vec3_normalize(rdram, ctx, ptr(dir_s), into(dir_s), into(length_at), nullptr) == 0) {
        ctx->r2 = 0;
        return;
    }
    write_vec3(rdram, centre_s, {centre.x, centre.y * s, centre.z});
    if (fn::segment_sphere_hit(rdram, ctx, ptr(start_s), ptr(dir_s), ptr(centre_s), radius, read_f32(rdram, length_at),
                               into(hit1), into(hit2), into(t1_at), into(t2_at)) == 0) {
        ctx->r2 = 0;
        return;
    }
    // Only y was scaled, so only y is brought back: with s = 0.5 and u = 2, a hit at y = 30
    // returns to 60.
    write_f32(rdram, hit1 + 4, read_f32(rdram, hit1 + 4) * u);
    write_f32(rdram, hit2 + 4, read_f32(rdram, hit2 + 4) * u);
    ctx->r2 = 1;
}

// Both edges start at corner 1. Corners (1, 0, 0), (0, 0, 0), (0, 0, 1) give edge (1, 0, 0),
// normal (0, -1, 0) and in-plane vector (0, 0, -1), which points away from corner 2. Two equal
// corners return 0 with the outputs untouched.
RECOMP_FUNC void triangle_normal(uint8_t* rdram, recomp_context* ctx) {
    const vaddr triangle = U32(ctx->r4), in_plane_out = U32(ctx->r5), edge_out = U32(ctx->r6);
    const vaddr normal_out = U32(ctx->r7);
    const Vec3 p0 = read_triangle_corner(rdram, triangle, 0), p1 = read_triangle_corner(rdram, triangle, 1);
    const Vec3 p2 = read_triangle_corner(rdram, triangle, 2);
    if (same_point(p0, p1) || same_point(p0, p2) || same_point(p1, p2)) {
        ctx->r2 = 0;
        return;
    }
    // The edges, and the normal when the caller wants none, on the routine's own stack.
    StackFrame frame(rdram, ctx, 0x38);
    const vaddr e1 = frame.at(0x10), e2 = frame.at(0x1C), n = normal_out != 0 ? normal_out : frame.at(0x28);
    write_vec3(rdram, e1, sub3(p0, p1));
    write_vec3(rdram, e2, sub3(p2, p1));
    fn::vec3_cross(rdram, ctx, ptr(e1), ptr(e2), into(n));
    fn::vec3_cross(rdram, ctx, ptr(e1), ptr(n), into(in_plane_out));
    write_vec3(rdram, edge_out, read_vec3(rdram, e1));
    ctx->r2 = 1;
}

// Finds two unit axes at right angles to d and to each other. The cross products read d_in from
// memory again, so neither output may overlap it.
RECOMP_FUNC void vec3_perpendicular_basis(uint8_t* rdram, recomp_context* ctx) {
    const vaddr d_in = U32(ctx->r4);
    const Vec3 d = read_vec3(rdram, d_in);
    const vaddr u_out = U32(ctx->r5), w_out = U32(ctx->r6);
    if (is_zero(d)) {
        ctx->r2 = 0;
        return;
    }
    int zeros = 0, last_nonzero = 0, last_zero = 0;
    for (int i = 0; i < 3; i++) {
        if (component(d, i) == 0.0f) {
            zeros++;
            last_zero = i;
        } else {
            last_nonzero = i;
        }
    }
    // Here d lies on an axis, and the row for that axis holds the other two: (0, -7, 0) gives x
    // and z.
    if (zeros == 2) {
        static constexpr Vec3 axis_pairs[3][2] = {
            {{0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}}};
        write_vec3(rdram, u_out, axis_pairs[last_nonzero][0]);
        write_vec3(rdram, w_out, axis_pairs[last_nonzero][1]);
        ctx->r2 = 1;
        return;
    }
    // Component k is a divisor below and must not be zero: z serves unless it is the zero one, and
    // then y does. d = (3, 4, 0) gives j = 2, k = 1 and the seed (1, -3, 1).
    const int j = zeros == 1 && last_zero == 2 ? 2 : 1;
    const int k = j == 2 ? 1 : 2;
    // The seed is built in u: w = u x d, then u = w x d, each normalised in place.
    Vec3 seed{1.0f, 0.0f, 0.0f};
    set_component(seed, j, 1.0f);
    set_component(seed, k, -d.x - component(d, j) / component(d, k));
    write_vec3(rdram, u_out, seed);
    fn::vec3_cross(rdram, ctx, ptr(u_out), ptr(d_in), into(w_out));
    if (is_zero(read_vec3(rdram, w_out))) {
        // The game's seed can lie along d (d = (2, 2, -2) gives (1, 1, -1)),
        // which left both axes zero while reporting success: the axis along
        // d's smallest component cannot.
        int smallest = 0;
        // At least two components are non-zero here, so the chosen axis cannot be parallel to d. A
        // tie keeps the lower index: (2, 2, -2) picks x, and w becomes (0, 2, 2).
        for (int i = 1; i < 3; i++) {
            if (std::fabs(component(d, i)) < std::fabs(component(d, smallest))) smallest = i;
        }
        Vec3 axis{0.0f, 0.0f, 0.0f};
        set_component(axis, smallest, 1.0f);
        write_vec3(rdram, u_out, axis);
        fn::vec3_cross(rdram, ctx, ptr(u_out), ptr(d_in), into(w_out));
    }
    fn::vec3_cross(rdram, ctx, ptr(w_out), ptr(d_in), into(u_out));
    fn::vec3_normalize(rdram, ctx, ptr(u_out), into(u_out), nullptr, nullptr);
    fn::vec3_normalize(rdram, ctx, ptr(w_out), into(w_out), nullptr, nullptr);
    ctx->r2 = 1;
}

// Rotates and then moves the points; a count of zero or less transforms none. inputs and outputs
// may be the same array, since a point's coordinates are read before its result is written.
RECOMP_FUNC void point_rotate_by_angles_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr placement = U32(ctx->r4), inputs = U32(ctx->r5), outputs = U32(ctx->r6);
    const int32_t count = S32(ctx->r7);
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr m = frame.at(0x18);
    fn::mtx_from_angles(rdram, ctx, into(m), read_f32(rdram, placement), read_f32(rdram, placement + 4),
                        read_f32(rdram, placement + 8));
    // The translation sits in the fourth row, from byte 48. It is filled after mtx_from_angles so
    // that building the rotation cannot overwrite it.
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, m + 48 + 4 * i, static_cast<float>(read_s16(rdram, placement + 0x10 + 2 * i)));
    for (int32_t i = 0; i < count; i++) {
        const vaddr in = inputs + 12 * U32(i), out = outputs + 12 * U32(i);
        fn::mtx_xform_point(rdram, ctx, ptr(m), read_f32(rdram, in), read_f32(rdram, in + 4), read_f32(rdram, in + 8),
                            into(out), into(out + 4), into(out + 8));
    }
}

RECOMP_FUNC void mtx_fixed_rot_scale2_trans(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const float horizontal = bits_float(ctx->r5), vertical = bits_float(ctx->r6);
    const float angles[3] = {bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const uint32_t translation[3] = {arg_word(rdram, ctx, 6), arg_word(rdram, ctx, 7), arg_word(rdram, ctx, 8)};
    StackFrame frame(rdram, ctx, 0x58);
    const vaddr m = frame.at(0x18);
    fn::mtx_from_angles(rdram, ctx, into(m), angles[0], angles[1], angles[2]);
    const float row_scales[3] = {horizontal, vertical, horizontal};
    // Scaling by row stretches the model along its own axes, before the rotation. The fourth row
    // is left out, so the position does not scale.
    for (uint32_t row = 0; row < 3; row++) {
        for (uint32_t col = 0; col < 3; col++) {
            const vaddr e = m + 16 * row + 4 * col;
            write_f32(rdram, e, read_f32(rdram, e) * row_scales[row]);
        }
    }
    // These words are already float bits, so they are copied raw; a numeric conversion would
    // change them.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, m + 48 + 4 * i, translation[i]);
    fn::mtx_to_fixed(rdram, ctx, ptr(m), into(out));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(mtx_fixed_rot_scale2_trans, 0x15142838, 220),
    GAME_FUNC(triangle_normal, 0x15144E80, 564),
    GAME_FUNC(segment_sphere_hit, 0x151451F0, 212),
    GAME_FUNC(ray_sphere_intersect, 0x151452C4, 504),
    GAME_FUNC(segment_char_hit, 0x15145AD8, 440),
    GAME_FUNC(point_rotate_by_angles_b, 0x15145DB4, 240),
    GAME_FUNC(vec3_perpendicular_basis, 0x15146078, 592),
};
} // namespace

extern const FunctionTable behaviour_geometry_functions = functions;

} // namespace game
