#pragma once
// Synthetic collision worlds for the collision routines: static sets with
// their triangles, bounds, surface words and trees (split by the level
// set-up's rule, or laid out by hand), dynamic objects (DbObjects with
// model vertices, set-2 triangles and the per-object arrays), character
// mesh types and placed characters, and the game data the queries read.
// Everything is written into console memory from an arena the builder owns.
#include <array>
#include <cstdint>
#include <vector>

#include "game/kit.h"

namespace test {

using ColVertex = std::array<int16_t, 3>;

struct ColTriangle {
    ColVertex a, b, c;
    uint32_t surface = 0;
};

// A floor triangle pair covering the square [x0, x1] x [z0, z1] at height y,
// facing up.
std::vector<ColTriangle> floor_square(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y, uint32_t surface = 0);
// The same square facing down (a ceiling).
std::vector<ColTriangle> ceiling_square(int16_t x0, int16_t z0, int16_t x1, int16_t z1, int16_t y, uint32_t surface = 0);
// A vertical wall in the plane z = z from x0 to x1, y0 to y1, its front
// facing -z when front_negative_z, else +z.
std::vector<ColTriangle> wall_z(int16_t z, int16_t x0, int16_t x1, int16_t y0, int16_t y1, bool front_negative_z,
                                uint32_t surface = 0);
// A vertical wall in the plane x = x from z0 to z1, y0 to y1.
std::vector<ColTriangle> wall_x(int16_t x, int16_t z0, int16_t z1, int16_t y0, int16_t y1, bool front_negative_x,
                                uint32_t surface = 0);

// A tree laid out by hand: interior nodes have four (or any number of)
// children in storage order; leaves list triangle indices in ascending order.
struct TreeSpec {
    int16_t cx = 0, cz = 0;
    uint16_t half = 32768;
    std::vector<TreeSpec> children;
    std::vector<uint32_t> triangles;
};

// The tree the level set-up builds: the square centred on (0, 0) with half
// 32768, split while at least 10 of the parent's triangles overlap a node's
// box (its square, y -16000..16000; here by the triangles' bounds) and its
// half is at least 512.
TreeSpec split_tree(const std::vector<ColTriangle>& triangles);

// The bytes of a leaf list for ascending indices.
std::vector<uint8_t> leaf_list_bytes(const std::vector<uint32_t>& indices);

// The game data floats of the collision queries, planted by
// plant_collision_constants. Tests pin down a value by planting it again.
namespace col_constants {
inline constexpr float no_floor = -10000.0f;
inline constexpr float no_ceiling = 20000.0f;
inline constexpr float kind8_upper = 15000.0f;
inline constexpr float probe_floor_b_window[2] = {-500.0f, 1500.0f};
inline constexpr float find_floor_window[2] = {-10000.0f, 30000.0f};
inline constexpr float slope_scale = 2.0f;
inline constexpr float box_epsilon = 0.01f;
inline constexpr float ledge_flatness = 0.7f;
inline constexpr float ledge_vertical_slope = 100000.0f;
inline constexpr float ledge_hang_distance = 20.0f;
} // namespace col_constants

void plant_collision_constants(uint8_t* rdram);

struct DbObjectSpec {
    std::array<int16_t, 3> pos{};
    std::vector<ColVertex> vertices;                    // model space
    std::vector<std::array<uint16_t, 3>> triangles;     // vertex indices
    uint32_t surface = 0;                               // the whole object's word
    std::vector<uint32_t> surfaces;                     // per-triangle words, or none
    uint8_t transform_kind = 3;
    uint8_t gather_flags = 0;                           // byte 0x4F
    uint8_t state = 0;                                  // byte 0x6F
    uint8_t flags = 0;                                  // byte 0x70
    uint16_t half_extent = 0, half_height = 0;          // 0: from the vertices
    std::array<float, 3> angles{};                      // degrees
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    float y_offset = 0.0f;
};

struct CharMeshPartSpec {
    std::vector<ColVertex> vertices;  // model space
    uint32_t joint = 0;
};

struct CharMeshTypeSpec {
    std::vector<CharMeshPartSpec> parts;
    std::vector<std::array<uint16_t, 3>> triangles;  // indices over all parts' vertices
};

class CollisionWorldBuilder {
public:
    static constexpr game::vaddr default_arena = 0x80400000;
    static constexpr uint32_t default_arena_size = 0x300000;

    explicit CollisionWorldBuilder(uint8_t* rdram, game::vaddr arena = default_arena,
                                   uint32_t arena_size = default_arena_size);

    // Bytes of the arena, aligned; zeroed.
    game::vaddr alloc(uint32_t size, uint32_t align = 8);

    // Set 0 or 1: vertices, triangle table, bounds and the tree (split by
    // the set-up's rule unless one is given). Set 0 also gets its surface
    // words (unless surface_words is false). Returns the triangle table.
    game::vaddr static_set(uint32_t set, const std::vector<ColTriangle>& triangles, bool surface_words = true);
    game::vaddr static_set(uint32_t set, const std::vector<ColTriangle>& triangles, const TreeSpec& tree,
                           bool surface_words = true);

    // Adds a dynamic object; returns its id. dynamic_set() then writes the
    // objects, their set-2 tables (bounds from the position, unrotated), the
    // single leaf and the per-object arrays.
    uint32_t add_object(const DbObjectSpec& spec);
    void dynamic_set();
    game::vaddr object(uint32_t id) const;

    // The mesh tables of a character type.
    void char_mesh_type(uint8_t type, const CharMeshTypeSpec& spec);

    // A character in a slot: in use (class word 2, a type with no player
    // shape), at pos, with the collision height 2 x half_height and both radii
    // radius; returns its record.
    game::vaddr character(uint32_t slot, uint8_t type, std::array<float, 3> pos, int16_t radius = 30,
                          int16_t half_height = 90);
    // Joint matrices for a character: identity rotations with the given
    // translations.
    game::vaddr joints(game::vaddr character, const std::vector<std::array<float, 3>>& translations);

    // Trees ready, every set enabled, set 0 selected.
    void finish();

    // The tree node laid out for a spec, in pre-order (after static_set).
    const std::vector<game::vaddr>& nodes(uint32_t set) const { return nodes_[set]; }

private:
    game::vaddr write_tree(uint32_t set, const TreeSpec& tree, const std::vector<ColTriangle>& triangles);
    void write_bounds(game::vaddr xz, game::vaddr y, uint32_t i, const std::array<ColVertex, 3>& corners);

    uint8_t* rdram_;
    game::vaddr next_;
    game::vaddr end_;
    std::vector<DbObjectSpec> objects_;
    std::vector<game::vaddr> object_records_;
    std::vector<game::vaddr> nodes_[4];
};

} // namespace test
