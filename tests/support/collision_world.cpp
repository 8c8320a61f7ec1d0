/*
 * Builds small collision worlds directly in emulated console memory, so that the game's own
 * collision routines can run against known geometry. The shape helpers make triangles with a
 * chosen facing, and split_tree sorts triangle indices into a quadtree over x and z.
 * CollisionWorldBuilder then takes space from one arena, writes triangle, bounds and tree tables
 * there, and stores their addresses in the game's globals. Objects are queued with add_object and
 * become records only in dynamic_set. Because finish copies the globals of set 0 into the active
 * slots, static_set for set 0 has to come before it.
 */
#include "support/collision_world.h"

#include <algorithm>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

#include "game/characters/character_record.h"
#include "game/collision/character_passes.h"
#include "game/collision/world.h"
#include "game/gfx/dbobj.h"
#include "game/hud/vectors.h"

namespace test {

using game::vaddr;

// Pass x0 < x1 and z0 < z1. Reversing just one of the pairs reverses the winding, and the square
// then faces down.
std::vector<ColTriangle> floor_square(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y, uint32_t surface) {
    // (P1 - P0) x (P2 - P0) has y >= 0 for corners turning from +z to +x.
    return {{{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, surface}, {{x0, y, z0}, {x1, y, z1}, {x1, y, z0}, surface}};
}

// Uses the corners of floor_square with the second and third of each triangle exchanged, so the
// normal's y is negative for x0 < x1 and z0 < z1.
std::vector<ColTriangle> ceiling_square(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y, uint32_t surface) {
    return {{{x0, y, z0}, {x1, y, z1}, {x0, y, z1}, surface}, {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, surface}};
}

std::vector<ColTriangle> wall_z(int16_t z, int16_t x0, int16_t x1, int16_t y0, int16_t y1, bool front_negative_z,
                                uint32_t surface) {
    // The plane normal (V1 - V2) x (V1 - V3) of the box test points to the
    // front: (x0, y0) -> (x1, y0) -> (x1, y1) gives +z.
    std::vector<ColTriangle> t = {{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, surface},
                                  {{x0, y0, z}, {x1, y1, z}, {x0, y1, z}, surface}};
    // Exchanging two corners reverses the winding, which turns the normal from +z to -z without
    // moving the wall. The facing assumes x0 < x1 and y0 < y1.
    if (front_negative_z) {
        for (ColTriangle& tri : t) std::swap(tri.b, tri.c);
    }
    return t;
}

std::vector<ColTriangle> wall_x(int16_t x, int16_t z0, int16_t z1, int16_t y0, int16_t y1, bool front_negative_x,
                                uint32_t surface) {
    // (z0, y0) -> (z1, y0) -> (z1, y1) gives -x.
    std::vector<ColTriangle> t = {{{x, y0, z0}, {x, y0, z1}, {x, y1, z1}, surface},
                                  {{x, y0, z0}, {x, y1, z1}, {x, y1, z0}, surface}};
    // The test is the inverse of the one in wall_z because the corner order above already faces
    // -x, so here it is the +x wall that needs the exchange.
    if (!front_negative_x) {
        for (ColTriangle& tri : t) std::swap(tri.b, tri.c);
    }
    return t;
}

namespace {

// Fields are 32 bits wide because split_node compares them with cx + half, which reaches 32768 at
// the root and would not fit in 16 bits.
struct Box2 {
    int32_t x0, z0, x1, z1, y0, y1;
};

Box2 bounds_of(const ColTriangle& t) {
    const ColVertex* v[3] = {&t.a, &t.b, &t.c};
    // Minimums start at the largest 16-bit value and maximums at the smallest, so the first corner
    // replaces them all.
    Box2 b{32767, 32767, -32768, -32768, 32767, -32768};
    for (const ColVertex* p : v) {
        b.x0 = std::min<int32_t>(b.x0, (*p)[0]), b.x1 = std::max<int32_t>(b.x1, (*p)[0]);
        b.y0 = std::min<int32_t>(b.y0, (*p)[1]), b.y1 = std::max<int32_t>(b.y1, (*p)[1]);
        b.z0 = std::min<int32_t>(b.z0, (*p)[2]), b.z1 = std::max<int32_t>(b.z1, (*p)[2]);
    }
    return b;
}

// Keeps the parent's triangles that overlap this square, then either hands them to four half-size
// children or stores them as a leaf. Filtering preserves the order of the indices, so leaves made
// from split_tree's ascending list stay ascending, which leaf_list_bytes encodes most compactly.
TreeSpec split_node(const std::vector<ColTriangle>& all, const std::vector<uint32_t>& parents, int32_t cx, int32_t cz,
                    int32_t half) {
    TreeSpec node;
    node.cx = static_cast<int16_t>(cx), node.cz = static_cast<int16_t>(cz), node.half = static_cast<uint16_t>(half);
    std::vector<uint32_t> inside;
    for (uint32_t i : parents) {
        const Box2 b = bounds_of(all[i]);
        // The comparisons are inclusive and test the bounding box, not the exact triangle. A
        // triangle that touches the border between two squares is therefore listed in both. One
        // lying wholly above 16000 or below -16000 fails at the root and ends up in no leaf,
        // though static_set still gives it a table entry.
        if (b.x1 >= cx - half && b.x0 <= cx + half && b.z1 >= cz - half && b.z0 <= cz + half && b.y1 >= -16000 &&
            b.y0 <= 16000) {
            inside.push_back(i);
        }
    }
    // Splitting takes at least 10 triangles and a half size of 512 or more. Halving from 32768
    // goes down to 256, where it stops, so a crowded leaf of that size can hold 10 or more
    // triangles.
    if (inside.size() >= 10 && half >= 512) {
        const int32_t h = half / 2;
        // Child centres lie h away from the parent's on both axes: a node at (0, 0) with half
        // 32768 gets centres at (±16384, ±16384). This order is also the order of the children in
        // memory.
        const int32_t signs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (const auto& s : signs) node.children.push_back(split_node(all, inside, cx + s[0] * h, cz + s[1] * h, h));
    } else {
        node.triangles = inside;
    }
    return node;
}

// Counts the bytes write_tree will use for this subtree, and has to match its layout exactly. Leaf
// lists are rounded up to an even length so that the 16-bit fields of the next node stay aligned:
// a 5-byte list takes 6 bytes.
uint32_t tree_size(const TreeSpec& t) {
    if (t.children.empty()) return game::collision_tree_node::size + ((leaf_list_bytes(t.triangles).size() + 1) & ~1u);
    uint32_t size = game::collision_tree_node::size;
    for (const TreeSpec& c : t.children) size += tree_size(c);
    return size;
}

// Tree links are signed 16-bit byte offsets, so 0x7FFF is the largest that fits. Throwing here
// keeps a larger one from wrapping to a negative link.
int16_t offset16(uint32_t bytes) {
    if (bytes >= 0x8000) throw std::length_error("tree offset beyond 16 bits");
    return static_cast<int16_t>(bytes);
}

} // namespace

TreeSpec split_tree(const std::vector<ColTriangle>& triangles) {
    std::vector<uint32_t> all(triangles.size());
    for (uint32_t i = 0; i < all.size(); i++) all[i] = i;
    // The root square is centred on the origin with half size 32768, which covers the whole range
    // of 16-bit coordinates.
    return split_node(triangles, all, 0, 0, 32768);
}

// Encodes a leaf's triangle indices as a byte list ended by 0. For example, {0, 1, 5, 300} becomes
// 80 00, 01, 04, 81 2C, 00: the first index is absolute, 1 and 5 are steps from the one before,
// and 300 is absolute again because a step of 295 is too long. Absolute entries hold 15 bits, so
// indices must stay below 0x8000.
std::vector<uint8_t> leaf_list_bytes(const std::vector<uint32_t>& indices) {
    std::vector<uint8_t> out;
    for (size_t k = 0; k < indices.size(); k++) {
        const uint32_t i = indices[k];
        // A step has to be 1 to 127: the high bit marks an absolute entry and 0 ends the list.
        // Repeated or descending indices therefore take the two-byte form.
        if (k > 0 && i > indices[k - 1] && i - indices[k - 1] < 128) {
            out.push_back(static_cast<uint8_t>(i - indices[k - 1]));
        } else {
            out.push_back(static_cast<uint8_t>(0x80 | (i >> 8)));
            out.push_back(static_cast<uint8_t>(i));
        }
    }
    out.push_back(0);
    return out;
}

// Writes the float constants that the collision code reads from fixed addresses. They live in
// console memory, so a test has to plant them before it runs routines that use them.
void plant_collision_constants(uint8_t* rdram) {
    namespace c = col_constants;
    for (vaddr a : {0x800A2D60u, 0x800A2D78u, 0x800A2D7Cu, 0x800A2D80u, 0x800A2D84u, 0x800A2D88u, 0x800A2D8Cu,
                    0x800A2D90u, 0x800A2D98u}) {
        game::write_f32(rdram, a, c::no_floor);
    }
    game::write_f32(rdram, game::col_no_ceiling, c::no_ceiling);
    game::write_f32(rdram, game::col_kind8_upper, c::kind8_upper);
    for (uint32_t k = 0; k < 2; k++) {
        game::write_f32(rdram, game::col_probe_floor_b_window + 4 * k, c::probe_floor_b_window[k]);
        game::write_f32(rdram, game::col_find_floor_window + 4 * k, c::find_floor_window[k]);
    }
    game::write_f32(rdram, game::col_slope_scale, c::slope_scale);
    game::write_f32(rdram, game::dbobj_angle_scale, std::numbers::pi_v<float> / 180.0f);
    game::write_f32(rdram, 0x8009F6E0, c::box_epsilon);
    game::write_f32(rdram, game::probe_zero_width, 1.0f);
    game::write_f32(rdram, game::ledge_facing_to_radians, std::numbers::pi_v<float> / 180.0f);
    game::write_f32(rdram, game::ledge_flatness, c::ledge_flatness);
    game::write_f32(rdram, game::ledge_vertical_slope, c::ledge_vertical_slope);
    // The stored value is the square of the distance, while the constant in col_constants is the
    // plain distance.
    game::write_f32(rdram, game::ledge_hang_distance_sq, c::ledge_hang_distance * c::ledge_hang_distance);
    // Converts radians to degrees, the reverse of the factor stored at ledge_facing_to_radians.
    game::write_f32(rdram, game::ledge_angle_factor, 180.0f / std::numbers::pi_v<float>);
}

CollisionWorldBuilder::CollisionWorldBuilder(uint8_t* rdram, vaddr arena, uint32_t arena_size)
    : rdram_(rdram), next_(arena), end_(arena + arena_size) {}

// Bump allocator: nothing is given back, and a request that does not fit throws before next_
// moves. The mask works only for a power-of-two align; with align 8, 0x1003 rounds up to 0x1008.
// The block is zeroed, and callers rely on that for fields they leave unwritten, such as the
// off-diagonal matrix cells in joints.
vaddr CollisionWorldBuilder::alloc(uint32_t size, uint32_t align) {
    const vaddr at = (next_ + align - 1) & ~(align - 1);
    if (at + size > end_) throw std::length_error("collision world arena full");
    next_ = at + size;
    for (uint32_t i = 0; i < size; i++) game::write_u8(rdram_, at + i, 0);
    return at;
}

// Writes entry i of both bounds tables: min x, min z, max x, max z in 8 bytes at xz, and min y,
// max y in 4 bytes at y. The corners (0, 5, 0), (0, 5, 100), (50, 5, 100) give 0, 0, 50, 100 and
// 5, 5.
void CollisionWorldBuilder::write_bounds(vaddr xz, vaddr y, uint32_t i, const std::array<ColVertex, 3>& c) {
    int16_t lo[3], hi[3];
    for (int k = 0; k < 3; k++) {
        lo[k] = std::min({c[0][k], c[1][k], c[2][k]});
        hi[k] = std::max({c[0][k], c[1][k], c[2][k]});
    }
    const uint16_t xz_words[4] = {static_cast<uint16_t>(lo[0]), static_cast<uint16_t>(lo[2]),
                                  static_cast<uint16_t>(hi[0]), static_cast<uint16_t>(hi[2])};
    for (uint32_t k = 0; k < 4; k++) game::write_u16(rdram_, xz + 8 * i + 2 * k, xz_words[k]);
    game::write_u16(rdram_, y + 4 * i, static_cast<uint16_t>(lo[1]));
    game::write_u16(rdram_, y + 4 * i + 2, static_cast<uint16_t>(hi[1]));
}

vaddr CollisionWorldBuilder::static_set(uint32_t set, const std::vector<ColTriangle>& triangles, bool surface_words) {
    return static_set(set, triangles, split_tree(triangles), surface_words);
}

// Takes a ready-made tree, so a test can choose the node layout itself. The tree's leaves must use
// indices into triangles, since those number the table entries. Returns the address of the
// triangle table.
vaddr CollisionWorldBuilder::static_set(uint32_t set, const std::vector<ColTriangle>& triangles, const TreeSpec& tree,
                                        bool surface_words) {
    const uint32_t n = static_cast<uint32_t>(triangles.size());
    // The extra bytes give each table an address of its own even when there are no triangles.
    const vaddr table = alloc(12 * n + 4), xz = alloc(8 * n + 8), y = alloc(4 * n + 4);
    const vaddr vertices = alloc(24 * n + 8);
    for (uint32_t i = 0; i < n; i++) {
        const std::array<ColVertex, 3> c = {triangles[i].a, triangles[i].b, triangles[i].c};
        for (uint32_t k = 0; k < 3; k++) {
            // Each triangle gets three vertices of its own, 8 bytes apart, and corners are not
            // shared. The table holds their full addresses, unlike dynamic_set, which stores
            // offsets.
            const vaddr v = vertices + 24 * i + 8 * k;
            for (uint32_t j = 0; j < 3; j++) game::write_u16(rdram_, v + 2 * j, static_cast<uint16_t>(c[k][j]));
            game::write_u32(rdram_, table + 12 * i + 4 * k, v);
        }
        write_bounds(xz, y, i, c);
    }
    // The global for surface words is single, not per set, so only set 0 writes it. With
    // surface_words false it becomes 0, which also clears a pointer left by an earlier call.
    if (set == 0) {
        vaddr words = 0;
        if (surface_words) {
            words = alloc(4 * n + 4);
            for (uint32_t i = 0; i < n; i++) game::write_u32(rdram_, words + 4 * i, triangles[i].surface);
        }
        game::write_u32(rdram_, game::static_surface_words, words);
    }
    game::write_u32(rdram_, game::col_set_triangles + 4 * set, table);
    game::write_u32(rdram_, game::col_set_xz_bounds + 4 * set, xz);
    game::write_u32(rdram_, game::col_set_y_bounds + 4 * set, y);
    game::write_u32(rdram_, game::col_set_counts + 4 * set, n);
    game::write_u32(rdram_, game::col_set_roots + 4 * set, write_tree(set, tree, triangles));
    return table;
}

vaddr CollisionWorldBuilder::write_tree(uint32_t set, const TreeSpec& tree, const std::vector<ColTriangle>&) {
    namespace tn = game::collision_tree_node;
    // The size is needed up front: the whole tree is one block, and its end tells which nodes get
    // a zero next.
    const uint32_t total = tree_size(tree);
    const vaddr root = alloc(total, 4);
    // Node addresses are recorded in pre-order, so entry 0 is the root; rebuilding a set replaces
    // its list.
    nodes_[set].clear();
    // Pre-order; a node's next is the node after its subtree, unless that is
    // the end of the whole tree.
    auto write = [&](auto& self, const TreeSpec& t, vaddr at) -> void {
        const uint32_t size = tree_size(t);
        nodes_[set].push_back(at);
        // The widest 16-bit range, -32768 to 32767, so the node's height limits exclude nothing.
        game::write_u16(rdram_, at + tn::y_min_vis, 0x8000);
        game::write_u16(rdram_, at + tn::y_max, 0x7FFF);
        // Offsets count from the node itself. In a root with four leaves, the first three hold
        // their own size, while the fourth and the root both end at the tree's end and get 0. As
        // the root never goes through offset16, a whole tree may exceed 32 KiB, but a subtree with
        // a node after it may not.
        game::write_u16(rdram_, at + tn::next, at + size == root + total ? 0 : offset16(size));
        game::write_u16(rdram_, at + tn::half, t.half);
        game::write_u16(rdram_, at + tn::cx, static_cast<uint16_t>(t.cx));
        game::write_u16(rdram_, at + tn::cz, static_cast<uint16_t>(t.cz));
        if (t.children.empty()) {
            game::write_u16(rdram_, at + tn::child, 0);
            const std::vector<uint8_t> list = leaf_list_bytes(t.triangles);
            for (uint32_t k = 0; k < list.size(); k++) game::write_u8(rdram_, at + tn::leaf_list + k, list[k]);
            return;
        }
        // The first child directly follows its parent, so its offset is the node size; 0 marks a
        // leaf.
        game::write_u16(rdram_, at + tn::child, tn::size);
        vaddr child = at + tn::size;
        for (const TreeSpec& c : t.children) {
            self(self, c, child);
            child += tree_size(c);
        }
    };
    write(write, tree, root);
    return root;
}

// Only queues the spec. The returned id is its index, which dynamic_set uses as the record number.
uint32_t CollisionWorldBuilder::add_object(const DbObjectSpec& spec) {
    objects_.push_back(spec);
    return static_cast<uint32_t>(objects_.size() - 1);
}

// The records exist only after dynamic_set; before that, or for an unknown id, at() throws.
vaddr CollisionWorldBuilder::object(uint32_t id) const {
    return object_records_.at(id);
}

// Writes all queued objects as set 2, so every add_object call has to come first. Their triangles
// share one table, and each record notes where its own run starts and how long it is.
void CollisionWorldBuilder::dynamic_set() {
    namespace d = game::dbobj;
    const uint32_t count = static_cast<uint32_t>(objects_.size());
    uint32_t triangles = 0;
    for (const DbObjectSpec& o : objects_) triangles += static_cast<uint32_t>(o.triangles.size());
    const vaddr records = alloc(d::size * count + 8);
    const vaddr table = alloc(12 * triangles + 4), xz = alloc(8 * triangles + 8), y = alloc(4 * triangles + 4);
    game::write_u32(rdram_, game::dbobjs, records);
    game::write_u32(rdram_, game::dbobj_count, count);
    game::write_u32(rdram_, game::dbobj_vertex_buffers, alloc(4 * count + 4));
    game::write_u32(rdram_, game::dbobj_buffer_timers, alloc(count + 4));
    game::write_u32(rdram_, game::dbobj_contact_masks, alloc(4 * count + 4));
    object_records_.clear();
    uint32_t first = 0;
    std::vector<uint32_t> all;
    for (uint32_t id = 0; id < count; id++) {
        const DbObjectSpec& o = objects_[id];
        const vaddr r = records + d::size * id;
        object_records_.push_back(r);
        for (uint32_t k = 0; k < 3; k++) {
            game::write_f32(rdram_, r + d::angles + 4 * k, o.angles[k]);
            game::write_u16(rdram_, r + d::pos + 2 * k, static_cast<uint16_t>(o.pos[k]));
            game::write_f32(rdram_, r + d::scale + 4 * k, o.scale[k]);
        }
        game::write_f32(rdram_, r + d::height_offset, o.y_offset);
        const uint32_t nv = static_cast<uint32_t>(o.vertices.size());
        const vaddr model = alloc(16 * nv + 16);
        // Tracks the farthest reach from the model's origin, sideways and vertically, for the
        // default sizes below.
        int32_t extent = 0, height = 0;
        for (uint32_t v = 0; v < nv; v++) {
            for (uint32_t k = 0; k < 3; k++) game::write_u16(rdram_, model + 16 * v + 2 * k, static_cast<uint16_t>(o.vertices[v][k]));
            extent = std::max({extent, std::abs(int32_t{o.vertices[v][0]}), std::abs(int32_t{o.vertices[v][2]})});
            height = std::max(height, std::abs(int32_t{o.vertices[v][1]}));
        }
        game::write_u16(rdram_, r + d::vertex_count, static_cast<uint16_t>(nv));
        game::write_u32(rdram_, r + d::source_vertices, model);
        if (o.flags & d::foreign_buffer) {
            // Prebuilt world buffers for both frame parities: the model moved
            // by the position.
            for (uint32_t parity = 0; parity < 2; parity++) {
                const vaddr world = alloc(16 * nv + 16);
                for (uint32_t v = 0; v < nv; v++) {
                    for (uint32_t k = 0; k < 3; k++) {
                        game::write_u16(rdram_, world + 16 * v + 2 * k, static_cast<uint16_t>(o.vertices[v][k] + o.pos[k]));
                    }
                }
                game::write_u32(rdram_, r + d::vertex_buffers + 4 * parity, world);
            }
        }
        game::write_u32(rdram_, r + d::collision_a, o.surface);
        // Without a per-triangle list, collision_b stays 0 from the zeroed allocation.
        if (!o.surfaces.empty()) {
            const vaddr words = alloc(4 * static_cast<uint32_t>(o.surfaces.size()));
            for (uint32_t k = 0; k < o.surfaces.size(); k++) game::write_u32(rdram_, words + 4 * k, o.surfaces[k]);
            game::write_u32(rdram_, r + d::collision_b, words);
        }
        game::write_u8(rdram_, r + d::matrix_kind, o.transform_kind);
        game::write_u8(rdram_, r + d::collision_flags, o.gather_flags);
        game::write_u8(rdram_, r + d::state, o.state);
        game::write_u8(rdram_, r + d::flags, o.flags);
        // A given size of 0 means "derive it". For vertices reaching 50 in x, 80 in z and 40 in y,
        // radius becomes 81 and half_height 41.
        game::write_u16(rdram_, r + d::radius, o.half_extent ? o.half_extent : static_cast<uint16_t>(extent + 1));
        game::write_u16(rdram_, r + d::half_height, o.half_height ? o.half_height : static_cast<uint16_t>(height + 1));
        // Has to be stored before the loop below, which advances first past this object's
        // triangles.
        game::write_u16(rdram_, r + d::set2_first, static_cast<uint16_t>(first));
        game::write_u16(rdram_, r + d::set2_triangles, static_cast<uint16_t>(o.triangles.size()));
        for (const auto& t : o.triangles) {
            std::array<ColVertex, 3> c;
            for (uint32_t k = 0; k < 3; k++) {
                // Corners are byte offsets into a vertex buffer, 16 bytes per vertex, so vertex 3
                // is stored as 48. The same entry thus works for either frame parity's buffer.
                game::write_u32(rdram_, table + 12 * first + 4 * k, 16u * t[k]);
                // Bounds use the model vertex plus the position alone; angles, scale and y_offset
                // do not enter. An index beyond the object's vertices throws.
                for (uint32_t j = 0; j < 3; j++) c[k][j] = static_cast<int16_t>(o.vertices.at(t[k])[j] + o.pos[j]);
            }
            write_bounds(xz, y, first, c);
            all.push_back(first++);
        }
    }
    game::write_u32(rdram_, game::col_set_triangles + 8, table);
    game::write_u32(rdram_, game::col_set_xz_bounds + 8, xz);
    game::write_u32(rdram_, game::col_set_y_bounds + 8, y);
    game::write_u32(rdram_, game::col_set_counts + 8, triangles);
    // All triangles go into a single leaf, however many there are. Their indices are consecutive,
    // so the list stays short: 20 triangles take 22 bytes.
    TreeSpec leaf;
    leaf.triangles = all;
    game::write_u32(rdram_, game::col_set_roots + 8, write_tree(2, leaf, {}));
}

// Describes the mesh shared by characters of one type. Vertices are stored per part, each with its
// joint, while the triangle list and the vertex total belong to the type as a whole.
void CollisionWorldBuilder::char_mesh_type(uint8_t type, const CharMeshTypeSpec& spec) {
    namespace mp = game::char_mesh_part;
    const uint32_t parts = static_cast<uint32_t>(spec.parts.size());
    const vaddr list = alloc(mp::size * parts + 4);
    uint32_t vertices = 0;
    for (uint32_t p = 0; p < parts; p++) {
        const CharMeshPartSpec& part = spec.parts[p];
        const uint32_t nv = static_cast<uint32_t>(part.vertices.size());
        const vaddr v = alloc(16 * nv + 16);
        for (uint32_t i = 0; i < nv; i++) {
            for (uint32_t k = 0; k < 3; k++) game::write_u16(rdram_, v + 16 * i + 2 * k, static_cast<uint16_t>(part.vertices[i][k]));
        }
        game::write_u32(rdram_, list + mp::size * p + mp::vertices, v);
        game::write_u32(rdram_, list + mp::size * p + mp::count, nv);
        game::write_u32(rdram_, list + mp::size * p + mp::joint, part.joint);
        vertices += nv;
    }
    const uint32_t nt = static_cast<uint32_t>(spec.triangles.size());
    const vaddr table = alloc(12 * nt + 4);
    for (uint32_t i = 0; i < nt; i++) {
        for (uint32_t k = 0; k < 3; k++) game::write_u32(rdram_, table + 12 * i + 4 * k, 16u * spec.triangles[i][k]);
    }
    game::write_u32(rdram_, game::char_mesh_parts + 4 * type, list);
    game::write_u16(rdram_, game::char_mesh_part_counts + 2 * type, static_cast<uint16_t>(parts));
    game::write_u16(rdram_, game::char_mesh_vertex_counts + 2 * type, static_cast<uint16_t>(vertices));
    game::write_u16(rdram_, game::char_mesh_triangle_counts + 2 * type, static_cast<uint16_t>(nt));
    game::write_u32(rdram_, game::char_mesh_triangles + 4 * type, table);
}

// Fills in the slot's existing record and takes nothing from the arena. Fields not written here
// keep their earlier values.
vaddr CollisionWorldBuilder::character(uint32_t slot, uint8_t type, std::array<float, 3> pos, int16_t radius,
                                       int16_t half_height) {
    namespace cr = game::character_record;
    const vaddr c = game::character_of_slot(slot);
    game::store(rdram_, c, cr::class_word, 2);
    game::store(rdram_, c, cr::type, type);
    for (uint32_t k = 0; k < 3; k++) game::store(rdram_, c, cr::pos[k], pos[k]);
    game::store(rdram_, c, cr::bounds_radius, radius);
    game::store(rdram_, c, cr::bounds_height, half_height);
    return c;
}

// Gives the character one 64-byte matrix per joint, with no rotation and unit scale, so each joint
// only translates.
vaddr CollisionWorldBuilder::joints(vaddr character, const std::vector<std::array<float, 3>>& translations) {
    const vaddr m = alloc(64 * static_cast<uint32_t>(translations.size()) + 64);
    for (uint32_t j = 0; j < translations.size(); j++) {
        const vaddr at = m + 64 * j;
        // Offsets 0, 20 and 40 are the first three diagonal cells of a 4x4 float matrix; 60 is the
        // last, and the translation fills the fourth row from 48.
        for (uint32_t k = 0; k < 3; k++) game::write_f32(rdram_, at + 4 * (5 * k), 1.0f);
        game::write_f32(rdram_, at + 60, 1.0f);
        for (uint32_t k = 0; k < 3; k++) game::write_f32(rdram_, at + 48 + 4 * k, translations[j][k]);
    }
    game::store(rdram_, character, game::character_record::joints, m);
    return m;
}

// Enables the collision sets and makes set 0 the active one.
void CollisionWorldBuilder::finish() {
    game::write_u8(rdram_, game::collision_tree_ready, 1);
    for (uint32_t n = 0; n < game::collision_set_count; n++) game::write_u8(rdram_, game::collision_set_enabled + n, 1);
    const vaddr sources[] = {game::col_set_triangles, game::col_set_xz_bounds, game::col_set_y_bounds,
                             game::col_set_roots, game::col_set_counts};
    const vaddr active[] = {game::col_triangles, game::col_xz_bounds, game::col_y_bounds, game::col_tree_root,
                            game::col_triangle_count};
    // The two arrays pair up by position, so their order has to match. Values are copied, not
    // linked: rebuilding set 0 later leaves the active slots on the old tables until finish runs
    // again.
    for (uint32_t k = 0; k < 5; k++) game::write_u32(rdram_, active[k], game::read_u32(rdram_, sources[k]));
    game::write_u32(rdram_, game::col_active_set, 0);
}

} // namespace test
