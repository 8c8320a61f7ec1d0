#include <algorithm>
#include <cmath>

#include "game/characters/character_record.h"
#include "game/collision/box_triangle.h"
#include "game/collision/character_passes.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/hud/collision_probe.h"
#include "game/hud/vectors.h"
#include "pass_engine.h"

namespace game {

using namespace collision_kit;
namespace cr = character_record;

namespace {

constexpr float step_limit = 60.0f;
constexpr float wall_steepness = 0.5f;     // Ny/n below this is a wall or ceiling
constexpr float slope_push_limit = 0.8f;
constexpr float ceiling_steepness = -0.2f;

struct Plane {
    Vec3 n;
    float d;
    float nn;  // |N|^2, 1 for a zero normal
    float length;
};

// The projection of q onto the plane lies inside the triangle: the cross
// products of the edges with it agree in sign along the axis the first one
// is largest on.
bool projects_inside(const CollisionPass& p, const Plane& plane, const Vec3& q) {
    const Vec3 q1 = q + plane.n * ((plane.d - dot(plane.n, q)) / plane.nn);
    const Vec3* v = p.tri;
    const Vec3 c[3] = {cross(v[1] - v[0], q1 - v[0]), cross(v[2] - v[1], q1 - v[1]), cross(v[0] - v[2], q1 - v[2])};
    auto component = [](const Vec3& w, int axis) { return axis == 0 ? w.x : axis == 1 ? w.y : w.z; };
    int axis;
    if (std::fabs(c[0].x) <= std::fabs(c[0].y)) {
        axis = std::fabs(c[0].z) > std::fabs(c[0].y) ? 2 : 1;
    } else {
        axis = std::fabs(c[0].z) > std::fabs(c[0].x) ? 2 : 0;
    }
    int negative = 0;
    for (const Vec3& w : c) negative += component(w, axis) < 0.0f;
    return negative == 0 || negative == 3;
}

void push(CollisionPass& p, const Vec3& world) {
    p.pos = p.pos + world;
    p.contact = 1;
    col_pass_reframe(p);
}

// Moves the body centre q2 to one radius in front of the plane: the normal
// is turned out of the box frame first and the whole of it scaled.
void plane_push(CollisionPass& p, const Plane& plane, const Vec3& q2) {
    const float g = (plane.d + p.radius * plane.length) - dot(plane.n, q2);
    if (g <= 0.0f) return;
    if (plane.n.y / plane.length < ceiling_steepness && p.rise > 0.0f) p.keep_speed = 0;
    const float k = g / plane.nn;
    const Vec3 n = from_box_frame(p, plane.n);
    push(p, {k * n.x, k * n.y, k * n.z});
}

// Moves the body centre q2 to one radius from the triangle's nearest edge
// point, straight away from it.
void edge_push(CollisionPass& p, const Vec3& q2) {
    float best = 65536.0f;
    Vec3 point{};
    const Vec3* v = p.tri;
    const Vec3 edges[3][2] = {{v[1], v[0]}, {v[2], v[1]}, {v[0], v[2]}};
    for (const auto& [a, b] : edges) {
        const Vec3 e = b - a;
        const float length2 = dot(e, e);
        if (length2 == 0.0f) continue;
        const float t = std::clamp(dot(e, q2 - a) / length2, 0.0f, 1.0f);
        const Vec3 x = a + e * t;
        const Vec3 gap = x - q2;
        const float distance = std::sqrt(dot(gap, gap));
        if (distance < best) best = distance, point = x;
    }
    if (best >= p.radius || best == 0.0f) return;
    const Vec3 w = (q2 - point) * (p.radius - best);
    push(p, from_box_frame(p, {w.x / best, w.y / best, w.z / best}));
}

void wall_box(uint8_t* rdram, recomp_context* ctx, CollisionPass& p) {
    p.radius = static_cast<float>(p.radius_b);
    p.centre_offset = read_f32(rdram, probe_data::probe_centre_height);
    const float dx = p.old_pos.x - load(rdram, p.character, cr::pos[0]);
    const float dz = p.old_pos.z - load(rdram, p.character, cr::pos[2]);
    set_probe_box(rdram, ctx, static_cast<float>(2 * p.radius_a), read_f32(rdram, probe_body_height),
                  static_cast<float>(2 * p.radius_b) + std::sqrt(dx * dx + dz * dz));
}

void wall_triangle(uint8_t* rdram, recomp_context*, CollisionPass& p, vaddr tri) {
    p.mid = midpoint(p.old_pos, p.pos);
    const Vec3 centre{p.mid.x, p.mid.y + p.centre_offset, p.mid.z};
    tri_to_box_frame(rdram, p, tri, centre);
    if (tri_box_overlap(rdram, p.tri, p.half_extents) != 0) return;

    if (p.set == 2 && p.mark_objects != 0) {
        const vaddr obj = dbobj_at(rdram, p.current_object);
        write_u8(rdram, obj + dbobj::collision_flags, read_u8(rdram, obj + dbobj::collision_flags) | dbobj::contact_valid);
        const vaddr mask = read_u32(rdram, dbobj_contact_masks) + 4 * p.current_object;
        write_u32(rdram, mask, read_u32(rdram, mask) | (1u << slot_of_character(p.character)));
    } else if (p.set == 3) {
        store(rdram, p.character, cr::wall_char, p.other_slot);
    }

    Plane plane{read_vec3(rdram, col_plane), read_f32(rdram, col_plane + 12), 0.0f, 0.0f};
    plane.nn = dot(plane.n, plane.n);
    if (plane.nn == 0.0f) plane.nn = 1.0f;
    plane.length = std::sqrt(plane.nn);

    // Only walls approached from their front side.
    const Vec3 old_centre{p.old_pos.x, p.old_pos.y + p.centre_offset, p.old_pos.z};
    if (!(dot(plane.n, to_box_frame(p, old_centre - centre)) > plane.d)) return;
    const float steepness = plane.n.y / plane.length;
    if (p.wall_flag == 0 && read_u8(rdram, col_wall_all_slopes) == 0 && !(steepness < wall_steepness)) return;

    const Vec3 wanted = p.pos;
    if (read_u8(rdram, col_wall_no_clamp) == 0) {
        const Vec3 step = p.pos - p.old_pos;
        const float length = std::sqrt(dot(step, step));
        if (length != 0.0f && length > step_limit) {
            p.pos = {p.old_pos.x + step.x * step_limit / length, p.old_pos.y + step.y * step_limit / length,
                     p.old_pos.z + step.z * step_limit / length};
            p.mid = midpoint(p.old_pos, p.pos);
        }
    }
    // q2 is taken from the cut step's own midpoint while the triangle stays
    // framed at the uncut one: a cut step ends farther than one radius from
    // the wall, by up to half of what was cut, as the game's does.
    const Vec3 q1 = to_box_frame(p, p.old_pos - wanted);
    const Vec3 q2 = to_box_frame(p, p.pos - p.mid);
    if ((read_u8(rdram, col_wall_slope_push) != 0 && steepness <= slope_push_limit) || projects_inside(p, plane, q1) ||
        projects_inside(p, plane, q2)) {
        plane_push(p, plane, q2);
    } else {
        edge_push(p, q2);
    }
}

void wall_write_back(uint8_t* rdram, recomp_context*, CollisionPass& p) {
    store(rdram, p.character, cr::pos[0], p.pos.x);
    store(rdram, p.character, cr::pos[1], p.pos.y);
    store(rdram, p.character, cr::pos[2], p.pos.z);
    if (p.keep_speed == 0) store(rdram, p.character, cr::speed_y, 0.0f);
}

constexpr PassStages wall_stages{wall_box, nullptr, wall_triangle, wall_write_back};

} // namespace

RECOMP_FUNC void col_sweep_dynamic(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 old_pos{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const vaddr character = U32(ctx->r7);
    const uint32_t mark = arg_word(rdram, ctx, 4);
    CollisionPass p;
    p.required_flags = 0;
    ctx->r2 = run_collision_pass(rdram, ctx, p, wall_stages, old_pos, character, mark);
}

} // namespace game
