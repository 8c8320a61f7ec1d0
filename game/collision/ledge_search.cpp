#include <cmath>

#include "game/characters/character_record.h"
#include "game/collision/box_triangle.h"
#include "game/collision/character_passes.h"
#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/hud/angles.h"
#include "game/hud/collision_probe.h"
#include "game/hud/trig.h"
#include "game/hud/vectors.h"
#include "pass_engine.h"

namespace game {

using namespace collision_kit;
namespace cr = character_record;

namespace {

constexpr int32_t hand_reach = 10;       // added to both radii
constexpr float hands_low = 64.0f, hands_high = 65.0f;
constexpr float short_edge = 4.0f;       // edges shorter in both axes are skipped
constexpr float steepest_edge = 4.0f;    // slopes from here on run along the facing
constexpr float hang_below_top = 54.0f;
constexpr float no_ledge_yet = 65536.0f;
// The front end's console frame: the surface flags go to sp+0x28.
constexpr uint32_t front_end_frame = 0x30;
const RecordField<uint32_t> required_flags_slot{0x28};

void ledge_box(uint8_t* rdram, recomp_context* ctx, CollisionPass& p) {
    p.radius_a += hand_reach;
    p.radius_b += hand_reach;
    p.ledge_window[0] = hands_low;
    p.ledge_window[1] = hands_high;
    p.centre_offset = read_f32(rdram, probe_data::probe_centre_height);
    set_probe_box(rdram, ctx, static_cast<float>(2 * p.radius_a), read_f32(rdram, probe_body_height),
                  static_cast<float>(2 * p.radius_b));
}

// The facing direction becomes local -z.
void ledge_heading(uint8_t* rdram, recomp_context* ctx, CollisionPass& p) {
    const float theta = load(rdram, p.character, cr::facing) * read_f32(rdram, ledge_facing_to_radians);
    p.heading_s = fn::sinf(rdram, ctx, theta);
    p.heading_c = -fn::cosf(rdram, ctx, theta);
}

// The edge of the triangle nearest the box centre in the local xz plane; its
// squared distance, or a negative value when every edge was skipped.
float nearest_edge(uint8_t* rdram, CollisionPass& p) {
    const float vertical_slope = read_f32(rdram, ledge_vertical_slope);
    float best = -1.0f;
    for (uint32_t e = 0; e < 3; e++) {
        const Vec3& from = p.tri[e];
        const Vec3& to = p.tri[(e + 1) % 3];
        float x1 = from.x, z1 = from.z, x2 = to.x, z2 = to.z;
        const bool is_short = std::fabs(x2 - x1) < short_edge && std::fabs(z2 - z1) < short_edge;
        if (is_short && !(e == 2 && best < 0.0f)) continue;
        float m, b, fx, fz;
        const float dx = x2 - x1;
        if (dx == 0.0f) {
            m = vertical_slope, b = x2, fx = x2, fz = 0.0f;
        } else if ((m = (z2 - z1) / dx) == 0.0f) {
            b = z2, fx = 0.0f, fz = z2;
        } else {
            b = z1 - m * x1;
            fx = -b * m / (m * m + 1.0f);
            fz = b / (m * m + 1.0f);
        }
        // The foot clamped to the edge: by x, then by z.
        if (x1 > x2) std::swap(x1, x2), std::swap(z1, z2);
        float cx = fx, cz = fz;
        if (fx < x1) {
            cx = x1, cz = z1;
        } else if (fx > x2) {
            cx = x2, cz = z2;
        } else {
            if (z1 > z2) std::swap(x1, x2), std::swap(z1, z2);
            if (fz < z1) {
                cx = x1, cz = z1;
            } else if (fz > z2) {
                cx = x2, cz = z2;
            }
        }
        const float d2 = cx * cx + cz * cz;
        if (best < 0.0f || d2 < best) {
            best = d2;
            p.ledge_edge = {fx, fz, m, b, x1, x2};
        }
    }
    return best;
}

void ledge_triangle(uint8_t* rdram, recomp_context* ctx, CollisionPass& p, vaddr tri) {
    const Vec3 centre{p.pos.x, (p.old_pos.y + p.pos.y) / 2.0f + p.centre_offset, p.pos.z};
    p.mid.y = centre.y;
    tri_to_box_frame(rdram, p, tri, centre);
    if (tri_box_overlap(rdram, p.tri, p.half_extents) != 0) return;
    const Vec3 n = read_vec3(rdram, col_plane);
    const float d = read_f32(rdram, col_plane + 12);
    const float length = std::sqrt(dot(n, n));
    if (length == 0.0f) return;
    ctx->f2.fl = read_f32(rdram, ledge_flatness);
    hooks::ledge_grab_min_factor(rdram, ctx);
    if (n.y / length <= ctx->f2.fl) return;

    // The top must lie more than 64 above the new feet and less than 65
    // above the old ones.
    const float hc = d / n.y;
    const float rel = (p.old_pos.y - p.pos.y) / 2.0f;
    const float top = hc + p.centre_offset;
    if (!(top + rel > p.ledge_window[0] && top - rel < p.ledge_window[1])) return;

    // A nearer edge blocks farther ones even when it fails the tests below.
    const float d2 = nearest_edge(rdram, p);
    if (!(d2 < p.ledge_best)) return;
    p.ledge_best = d2;
    const LedgeEdge& e = p.ledge_edge;
    if (!((e.end_x1 > 0.0f || e.end_x2 > 0.0f) && (e.end_x1 < 0.0f || e.end_x2 < 0.0f))) return;
    if (!(std::fabs(e.slope) < steepest_edge) || n.y == 0.0f) return;

    const float hang_height = hc + p.mid.y - hang_below_top;
    // On the line through the character across the edge, the hang distance
    // from the edge on the character's side.
    const float m = e.slope;
    const float qa = 1.0f + m * m, qb = 2.0f * (m * e.foot_x - e.foot_z);
    const float qc = e.foot_x * e.foot_x + e.foot_z * e.foot_z - read_f32(rdram, ledge_hang_distance_sq);
    const float root = std::sqrt(std::fmax(qb * qb - 4.0f * qa * qc, 0.0f));
    const float t = (-qb + (e.offset <= 0.0f ? root : -root)) / (2.0f * qa);
    write_f32(rdram, ledge_hang_x, p.pos.x + (-m * t) * p.heading_c - t * p.heading_s);
    write_f32(rdram, ledge_hang_z, p.pos.z + (-m * t) * p.heading_s + t * p.heading_c);
    const float heading = fn::atan2f_positive(rdram, ctx, 1.0f, m) * read_f32(rdram, ledge_angle_factor) - 90.0f;
    const bool in_front = std::signbit(e.offset);
    write_f32(rdram, in_front ? ledge_height_front : ledge_height_back, hang_height);
    write_f32(rdram, in_front ? ledge_angle_front : ledge_angle_back, heading);
    write_u16(rdram, ledge_found + 2 * slot_of_character(p.character), 1);
}

void ledge_finish(uint8_t*, recomp_context*, CollisionPass&) {}

constexpr PassStages ledge_stages{ledge_box, ledge_heading, ledge_triangle, ledge_finish};

} // namespace

RECOMP_FUNC void ledge_search(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 old_pos{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const vaddr character = U32(ctx->r7);
    const uint32_t fifth = arg_word(rdram, ctx, 4);
    ctx->r2 = 0;
    // A rising character (a positive speed word) gets no search.
    if (static_cast<int32_t>(load(rdram, character, RecordField<uint32_t>{cr::speed_y.offset})) > 0) return;
    CollisionPass p;
    p.ledge_best = no_ledge_yet;
    write_u16(rdram, ledge_found + 2 * slot_of_character(character), 0);
    StackFrame frame(rdram, ctx, front_end_frame);
    ctx->r7 = reg_of(character);
    ctx->r8 = reg_of(ledge_surface_flags);
    hooks::ledge_grab_search(rdram, ctx);
    frame.set(rdram, required_flags_slot, U32(ctx->r8));
    p.required_flags = frame.get(rdram, required_flags_slot);
    run_collision_pass(rdram, ctx, p, ledge_stages, old_pos, character, fifth);
    ctx->r2 = 0;
}

} // namespace game
