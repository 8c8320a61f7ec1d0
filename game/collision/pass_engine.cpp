/*
 * Drives one collision pass from start to finish. run_collision_pass sizes the character, lets the
 * front end's stages set the box and heading, then walks one source of triangles and calls the
 * triangle test on those that survive the filters. The steps share their results through the
 * CollisionPass record, so order matters: radii before the query rectangle, the rectangle before
 * the walk, the vertex base before a triangle's corners are read. The filters read the record
 * afresh for each candidate, so a change that a triangle test makes to the rectangle applies to
 * the candidates after it.
 */
#include "pass_engine.h"

#include <algorithm>
#include <cmath>

#include "game/characters/character_record.h"
#include "game/characters/character_services.h"
#include "game/collision/dynamic_meshes.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/hud/vectors.h"
#include "game/gfx/dynamic_gather.h"
#include "triangle_kit.h"

namespace game::collision_kit {

namespace cr = character_record;
namespace tn = collision_tree_node;

namespace {

constexpr uint32_t visited_room = 100;
// Reaches this far both up and down from yc: with yc = 100, a triangle needs min_y below 300 and
// max_y above -100.
constexpr int32_t height_window = 200;

// The tables a candidate is read from and its surface word's source.
struct CandidateTables {
    vaddr triangles, xz_bounds, y_bounds;
};

// Serves a single pass: the visited list starts empty and is never cleared, so a second walk would
// skip triangles the first had tested.
class PassWalk {
public:
    PassWalk(uint8_t* rdram, recomp_context* ctx, CollisionPass& p, const PassStages& stages)
        : rdram_(rdram), ctx_(ctx), p_(p), stages_(stages) {}

    void static_tree() {
        const CandidateTables t = active_tables();
        // Only set 0 has a table of surface words here. Without one each word counts as 0, so
        // triangles pass only when required_flags is 0.
        const vaddr words = p_.set == 0 ? read_u32(rdram_, static_surface_words) : 0;
        vaddr node = read_u32(rdram_, col_tree_root);
        while (node != 0) {
            const int32_t half = load(rdram_, node, tn::half), cx = load(rdram_, node, tn::cx);
            const int32_t cz = load(rdram_, node, tn::cz);
            // Squares that merely touch the rectangle are still entered: with x_max = 50, cx = 100
            // and half = 50, 50 > 50 is false.
            const bool apart = cx - half > p_.x_max || cx + half < p_.x_min || cz - half > p_.z_max || cz + half < p_.z_min;
            const int16_t child = load(rdram_, node, tn::child);
            if (!apart && child != 0) {
                // Links are byte offsets from the node itself. The walk keeps no stack, so next
                // alone must lead past a node's subtree, and a next of 0 ends the walk.
                node += child;
                continue;
            }
            if (!apart) {
                LeafListReader list{node + tn::leaf_list};
                while (list.next(rdram_)) {
                    const uint32_t i = static_cast<uint32_t>(list.index);
                    if (!surface_passes(words == 0 ? 0 : read_u32(rdram_, words + 4 * i))) continue;
                    // Bounds go first so that rejected triangles take no room in the visited list.
                    if (!bounds_pass(t, i) || !first_visit(i)) continue;
                    stages_.triangle_test(rdram_, ctx_, p_, t.triangles + collision_tri::size * i);
                }
            }
            const int16_t next = load(rdram_, node, tn::next);
            node = next == 0 ? 0 : node + next;
        }
    }

    // The triangles of the gathered objects, object by object.
    void dynamic_objects(uint32_t count) {
        const CandidateTables t = active_tables();
        const vaddr buffers = read_u32(rdram_, dbobj_vertex_buffers);
        for (uint32_t k = 0; k < count; k++) {
            const uint32_t id = read_u16(rdram_, dynamic_ids_a + 2 * k);
            const vaddr buffer = read_u32(rdram_, buffers + 4 * id);
            if (buffer == 0) continue;
            const vaddr obj = dbobj_at(rdram_, id);
            p_.current_object = id;
            // The corner reads in tri_to_box_frame start from this base, so it must be set before
            // the object's first triangle test.
            p_.vertex_base = buffer;
            const uint32_t first = read_u16(rdram_, obj + dbobj::set2_first);
            const uint32_t last = first + read_u16(rdram_, obj + dbobj::set2_triangles);
            const vaddr words = read_u32(rdram_, obj + dbobj::collision_b);
            const uint32_t word = read_u32(rdram_, obj + dbobj::collision_a);
            for (uint32_t i = first; i < last; i++) {
                // Triangle indices run through the shared tables, but an object's own words start
                // at its first triangle: with first = 40, triangle 42 reads words + 8. An object
                // without a table uses its one word for all its triangles.
                if (!surface_passes(words == 0 ? word : read_u32(rdram_, words + 4 * (i - first)))) continue;
                if (!bounds_pass(t, i)) continue;
                stages_.triangle_test(rdram_, ctx_, p_, t.triangles + collision_tri::size * i);
            }
        }
    }

    // Every other character's mesh; the active triangle table becomes each
    // carrier's type table in turn and keeps the last one.
    void character_meshes() {
        for (uint32_t s = 0; s < character_data::searched_slots; s++) {
            const vaddr rec = character_of_slot(s);
            // The moving character is left out so that it can't collide with its own mesh.
            if (rec == p_.character || load(rdram_, rec, cr::class_word) == 0 ||
                (load(rdram_, rec, cr::flags) & char_carries_mesh) == 0 || load(rdram_, rec, cr::mesh_vertices) == 0) {
                continue;
            }
            p_.other_slot = s + 1;
            p_.vertex_base = load(rdram_, rec, cr::mesh_vertices);
            const uint32_t type = load(rdram_, rec, cr::type);
            // Triangles are shared by type, while the bounds belong to the individual character.
            const CandidateTables t{read_u32(rdram_, char_mesh_triangles + 4 * type), load(rdram_, rec, cr::mesh_xz_bounds),
                                    load(rdram_, rec, cr::mesh_y_bounds)};
            write_u32(rdram_, col_triangles, t.triangles);
            const uint32_t count = read_u16(rdram_, char_mesh_triangle_counts + 2 * type);
            for (uint32_t i = 0; i < count; i++) {
                // No surface word is consulted for character meshes, so required_flags has no
                // effect and wall_flag is not updated.
                if (bounds_pass(t, i)) stages_.triangle_test(rdram_, ctx_, p_, t.triangles + collision_tri::size * i);
            }
        }
    }

private:
    CandidateTables active_tables() const {
        return {read_u32(rdram_, col_triangles), read_u32(rdram_, col_xz_bounds), read_u32(rdram_, col_y_bounds)};
    }

    bool surface_passes(uint32_t word) {
        // All required bits must be present: required 6 rejects a word of 2, and required 0
        // accepts any word.
        if ((word & p_.required_flags) != p_.required_flags) return false;
        p_.wall_flag = word & wall_surface_flag;
        return true;
    }

    // Strict overlaps with the query rectangle and the height window.
    bool bounds_pass(const CandidateTables& t, uint32_t i) const {
        const vaddr xz = t.xz_bounds + tri_xz_bounds::size * i, y = t.y_bounds + tri_y_bounds::size * i;
        namespace b = tri_xz_bounds;
        // Unlike the tree test, mere contact fails here: a triangle whose max_x equals x_min is
        // dropped.
        if (!(load(rdram_, xz, b::min_x) < p_.x_max && p_.x_min < load(rdram_, xz, b::max_x))) return false;
        if (!(load(rdram_, xz, b::min_z) < p_.z_max && p_.z_min < load(rdram_, xz, b::max_z))) return false;
        return load(rdram_, y, tri_y_bounds::min_y) < add32(p_.yc, height_window) &&
               sub32(p_.yc, height_window) < load(rdram_, y, tri_y_bounds::max_y);
    }

    // A triangle listed in several leaves is tested once, as long as the
    // list has room.
    bool first_visit(uint32_t i) {
        const uint16_t index = static_cast<uint16_t>(i);
        if (std::find(visited_, visited_ + visited_count_, index) != visited_ + visited_count_) return false;
        // Once the list is full, new indices still count as first visits, so a triangle may be
        // tested twice but none is missed.
        if (visited_count_ < visited_room) visited_[visited_count_++] = index;
        return true;
    }

    uint8_t* rdram_;
    recomp_context* ctx_;
    CollisionPass& p_;
    const PassStages& stages_;
    uint16_t visited_[visited_room];
    uint32_t visited_count_ = 0;
};

// The character's collision height and its two radii.
void character_size(uint8_t* rdram, recomp_context* ctx, CollisionPass& p) {
    const RecordField<int16_t> height{0x10}, radius_a{0x12}, radius_b{0x14};
    StackFrame frame(rdram, ctx, 0x18);
    // The callee writes its results through console addresses, so they need slots in a console
    // frame and are copied out before it goes.
    fn::func_1507C3E0(rdram, ctx, ptr(p.character), into(frame.at(height)), into(frame.at(radius_a)),
                      into(frame.at(radius_b)));
    p.height = frame.get(rdram, height);
    p.radius_a = frame.get(rdram, radius_a);
    p.radius_b = frame.get(rdram, radius_b);
}

// Gathers and refreshes the objects near the start of the motion; the
// number of objects, 0 when the pass cannot run.
uint32_t gather_objects(uint8_t* rdram, recomp_context* ctx, CollisionPass& p) {
    uint32_t count;
    {
        const RecordField<uint32_t> count_b{0x10};
        StackFrame frame(rdram, ctx, 0x18);
        // The search is centred on the old position, raised by the character's height, so
        // character_size must have run.
        count = U32(fn::col_gather_dynamic(rdram, ctx, CVT_W_S(p.old_pos.x), CVT_W_S(p.old_pos.z),
                                           into(frame.at(count_b)), add32(CVT_W_S(p.old_pos.y), p.height)));
    }
    count = std::min(count, dynamic_ids_a_room);
    if (count == 0) return 0;
    fn::col_update_dynamic_meshes(rdram, ctx, count, ptr(dynamic_ids_a), 0u);
    const uint32_t first = read_u16(rdram, dynamic_ids_a);
    // Only the first object's buffer decides whether the pass runs; dynamic_objects skips later
    // objects that have none.
    if (read_u32(rdram, read_u32(rdram, dbobj_vertex_buffers) + 4 * first) == 0) return 0;
    return count;
}

} // namespace

void col_pass_reframe(CollisionPass& p) {
    p.yc = CVT_W_S(p.pos.y);
    p.rise = p.pos.y - p.old_pos.y;
    const float dx = p.pos.x - p.old_pos.x, dz = p.pos.z - p.old_pos.z;
    const float d2 = dx * dx + dz * dz;
    // Without horizontal motion the previous heading stays, which also avoids dividing by zero. A
    // motion of (3, 4) in x and z gives s = 0.6 and c = -0.8, which to_box_frame turns into (0,
    // -5): the motion points along local -z.
    if (d2 != 0.0f) {
        const float length = std::sqrt(d2);
        p.heading_s = dx / length;
        p.heading_c = -dz / length;
    }
    // The rectangle covers both ends of the motion, widened by radius_a on all sides. From x =
    // 10.7 to 20.9 with radius 5, it spans 5 to 25.
    p.x_min = sub32(TRUNC_W_S(std::min(p.old_pos.x, p.pos.x)), p.radius_a);
    p.x_max = add32(TRUNC_W_S(std::max(p.old_pos.x, p.pos.x)), p.radius_a);
    p.z_min = sub32(TRUNC_W_S(std::min(p.old_pos.z, p.pos.z)), p.radius_a);
    p.z_max = add32(TRUNC_W_S(std::max(p.old_pos.z, p.pos.z)), p.radius_a);
}

void tri_to_box_frame(uint8_t* rdram, CollisionPass& p, vaddr tri, const Vec3& centre) {
    Corner c[3];
    read_corners(rdram, tri, p.vertex_base, c);
    for (uint32_t k = 0; k < 3; k++) {
        const Vec3 v{static_cast<float>(c[k].x), static_cast<float>(c[k].y), static_cast<float>(c[k].z)};
        // Subtracting the centre before rotating puts the box at the origin, so the corners can be
        // compared directly with half_extents.
        p.tri[k] = to_box_frame(p, v - centre);
    }
}

void set_probe_box(uint8_t* rdram, recomp_context* ctx, float width, float height, float depth) {
    fn::probe_box_set(rdram, ctx, width, height, depth);
}

int32_t run_collision_pass(uint8_t* rdram, recomp_context* ctx, CollisionPass& p, const PassStages& stages,
                           const Vec3& old_pos, vaddr character, uint32_t mark_objects) {
    p.contact = 0;
    p.current_object = 0;
    p.vertex_base = 0;
    p.mark_objects = mark_objects;
    p.character = character;
    p.old_pos = old_pos;
    character_size(rdram, ctx, p);
    p.set = read_u32(rdram, col_active_set);
    uint32_t objects = 0;
    // A set 2 pass with no usable objects ends here, before any stage is called, so finish does
    // not run either.
    if (p.set == 2 && (objects = gather_objects(rdram, ctx, p)) == 0) return 0;

    p.wall_flag = 0;
    // Comes before the reframe because a stage may change the radii, as ledge_box does, and the
    // rectangle is built from radius_a.
    stages.box_setup(rdram, ctx, p);
    // This default survives the reframe when the character has not moved horizontally.
    p.heading_c = -1.0f;
    p.heading_s = 0.0f;
    p.pos = {load(rdram, character, cr::pos[0]), load(rdram, character, cr::pos[1]), load(rdram, character, cr::pos[2])};
    col_pass_reframe(p);
    p.keep_speed = load(rdram, character, RecordField<uint32_t>{cr::speed_y.offset});
    // Replaces the position difference that the reframe just stored with the character's vertical
    // speed, so it has to follow that call.
    p.rise = load(rdram, character, cr::speed_y);
    // Reads back the box that box_setup has set.
    p.half_extents = read_vec3(rdram, probe_box + 0x0C);
    // Runs after the reframe so that a heading chosen here, such as the facing in ledge_heading,
    // is not overwritten by the direction of motion.
    if (stages.heading_setup != nullptr) stages.heading_setup(rdram, ctx, p);

    PassWalk walk(rdram, ctx, p, stages);
    if (p.set == 2) {
        walk.dynamic_objects(objects);
    } else if (p.set == 3) {
        walk.character_meshes();
    } else {
        walk.static_tree();
    }
    // Runs even when no triangle was tested, and can still change the contact returned below.
    stages.finish(rdram, ctx, p);
    return p.contact;
}

} // namespace game::collision_kit
