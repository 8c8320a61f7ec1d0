#pragma once
// The engine of the character collision passes. A front end fills a pass
// record and a stage table (box set-up, heading set-up, triangle test,
// finish); the engine finds the candidate triangles of the active set near
// the motion (the tree for sets 0 and 1, the gathered objects for set 2,
// the characters' meshes for set 3), filters them by surface word, bounds
// and height window, and hands each to the triangle test in a box frame
// aligned with the motion.
#include "game/collision/world.h"
#include "game/gfx/matrix.h"

namespace game::collision_kit {

struct LedgeEdge {
    float foot_x, foot_z;  // the edge line's point nearest the box centre, unclamped
    float slope, offset;   // z = slope x + offset in the box frame
    float end_x1, end_x2;
};

struct CollisionPass {
    uint32_t required_flags = 0;  // a candidate's surface word must carry them all
    float heading_c = -1.0f, heading_s = 0.0f;  // box frame: x' = dx c + dz s, z' = dz c - dx s
    Vec3 pos{}, old_pos{};
    uint32_t keep_speed = 0;      // the vertical speed word; 0 clears the speed at the end
    float rise = 0.0f;
    float centre_offset = 0.0f;   // body centre above the feet
    Vec3 half_extents{};
    Vec3 mid{};
    vaddr character = 0;
    uint32_t set = 0;
    uint32_t other_slot = 0;      // set 3: slot + 1 of the mesh's carrier
    uint32_t current_object = 0;  // set 2: DbObject id
    vaddr vertex_base = 0;
    int32_t radius_a = 0, radius_b = 0;
    int16_t height = 0;
    float radius = 0.0f;
    int32_t contact = 0;
    uint32_t mark_objects = 0;
    uint32_t wall_flag = 0;
    float ledge_window[2] = {};
    LedgeEdge ledge_edge{};
    float ledge_best = 0.0f;
    Vec3 tri[3]{};                // the candidate in the box frame
    // The query rectangle and the height window's centre.
    int32_t x_min = 0, x_max = 0, z_min = 0, z_max = 0, yc = 0;
};

using PassStage = void (*)(uint8_t* rdram, recomp_context* ctx, CollisionPass& p);
using TriangleStage = void (*)(uint8_t* rdram, recomp_context* ctx, CollisionPass& p, vaddr tri);

struct PassStages {
    PassStage box_setup;      // must set the probe box
    PassStage heading_setup;  // may replace the heading; null for none
    TriangleStage triangle_test;
    PassStage finish;
};

// Runs a pass from old_pos for the character, whose position holds the new
// one; the result is the pass's contact.
int32_t run_collision_pass(uint8_t* rdram, recomp_context* ctx, CollisionPass& p, const PassStages& stages,
                           const Vec3& old_pos, vaddr character, uint32_t mark_objects);

// New height window, rise, heading (towards the new position, when it moved
// horizontally) and query rectangle from pos.
void col_pass_reframe(CollisionPass& p);

inline Vec3 to_box_frame(const CollisionPass& p, const Vec3& d) {
    return {d.x * p.heading_c + d.z * p.heading_s, d.y, d.z * p.heading_c - d.x * p.heading_s};
}
inline Vec3 from_box_frame(const CollisionPass& p, const Vec3& l) {
    return {l.x * p.heading_c - l.z * p.heading_s, l.y, l.x * p.heading_s + l.z * p.heading_c};
}

// The triangle's corners less the box centre, in the box frame, into p.tri.
void tri_to_box_frame(uint8_t* rdram, CollisionPass& p, vaddr tri, const Vec3& centre);

// Calls probe_box_set(width, height, depth).
void set_probe_box(uint8_t* rdram, recomp_context* ctx, float width, float height, float depth);

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
inline float dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
inline Vec3 cross(const Vec3& u, const Vec3& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
inline Vec3 midpoint(const Vec3& a, const Vec3& b) { return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.z + b.z) / 2.0f}; }

} // namespace game::collision_kit
