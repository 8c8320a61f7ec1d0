// A character type's collision mesh from its model's display list.
#include <gtest/gtest.h>

#include "collision_build_fixture.h"
#include "game/framework/char_type_meshes.h"
#include "support/heap_walk.h"

namespace char_type_meshes_test {

using namespace collision_build_test;
using namespace game::char_type_meshes;
namespace dl = game::dl;

constexpr uint32_t type = 20;
// Range addresses are expected relative to this model: vertex 8 is model + 128, at 16 bytes a
// vertex.
constexpr vaddr model = 0x80600100;
constexpr vaddr lists = 0x80610000;

// A load of n model vertices from vertex v on, as the type's lists write it:
// through the model's segment, whose number the tables drop.
constexpr uint32_t model_segment = 0x06000000, matrix_segment = 0x0D000000;
// Vertex v sits 0x38 + 16 * v into the segment, but the tables are expected to hold 16 * v, so the
// build has to take the 0x38 off again.
Command load(uint32_t n, uint32_t first_slot, uint32_t v) { return cmd(dl::vertex(n, first_slot, model_segment + 0x38 + 16 * v)); }
// Matrices are 64 bytes apart, so the joint is the segment offset divided by 64. Loads ahead of
// any matrix count as joint 0.
Command matrix(uint32_t j) { return cmd(dl::matrix(0, matrix_segment + 64 * j)); }

// One 12-byte entry of the part table, in the order its words are stored.
struct Part {
    vaddr vertices;
    uint32_t count, joint;
    bool operator==(const Part&) const = default;
};

class CharTypeMeshes : public CollisionBuildFixture {
protected:
    void SetUp() override {
        CollisionBuildFixture::SetUp();
        write_u32(type_models + 4 * type, model);
        write_u32(type_display_lists + 4 * type, lists);
        write_u16(game::char_mesh_triangle_counts + 2 * type, 8);
    }

    void type_lists(const std::vector<std::vector<Command>>& four) {
        // The type has four list pointers. List i goes to lists + 0x1000 * (i + 1), clear of the
        // pointers themselves, and the ones not given become 0.
        for (uint32_t i = 0; i < 4; i++) {
            write_u32(lists + 4 * i, i < four.size() ? put_list(lists + 0x1000 * (i + 1), four[i]) : 0);
        }
    }

    std::vector<Part> parts() {
        std::vector<Part> out(read_u16(game::char_mesh_part_counts + 2 * type));
        const vaddr table = read_u32(game::char_mesh_parts + 4 * type);
        for (uint32_t i = 0; i < out.size(); i++) out[i] = {read_u32(table + 12 * i), read_u32(table + 12 * i + 4), read_u32(table + 12 * i + 8)};
        return out;
    }

    // Returns 0 when the tables exist afterwards and 1 when they could not be made.
    uint32_t build() { return static_cast<uint32_t>(call(game::char_type_mesh_tables_build, type)); }
};

TEST_F(CharTypeMeshes, RangesByMatrixAndAddress) {
    struct Case {
        const char* what;
        std::vector<Command> first;
        std::vector<Part> parts;
    };
    // Loads join only if the matrix is the same and the second starts where the first ends: 8
    // vertices take 128 bytes, so vertex 8 follows on, while vertex 10 after 4 vertices leaves a
    // gap.
    const Case cases[] = {
        {"two loads in a row under one matrix", {load(8, 0, 0), load(8, 8, 8)}, {{model, 16, 0}}},
        {"a matrix between them", {load(8, 0, 0), matrix(3), load(8, 8, 8)}, {{model, 8, 0}, {model + 128, 8, 3}}},
        {"not in a row", {load(4, 0, 0), load(4, 4, 10)}, {{model, 4, 0}, {model + 160, 4, 0}}},
        {"sorted by address", {matrix(1), load(2, 0, 20), matrix(2), load(2, 2, 5), matrix(3), load(2, 4, 0)},
         {{model, 2, 3}, {model + 80, 2, 2}, {model + 320, 2, 1}}},
    };
    for (const Case& c : cases) {
        // A type that already has its parts is not built again, so the pointer is reset for each
        // case.
        write_u32(game::char_mesh_parts + 4 * type, 0);
        type_lists({c.first});
        EXPECT_EQ(build(), 0u) << c.what;
        EXPECT_EQ(parts(), c.parts) << c.what;
    }
}

TEST_F(CharTypeMeshes, TrianglesAsVertexOffsets) {
    // Loads of the other three lists take room in the range table but make
    // no entries.
    type_lists({{load(4, 0, 2), cmd(dl::triangle(0, 1, 3)), load(2, 4, 9), cmd(dl::two_triangles(4, 5, 0, 1, 2, 3))},
                {load(4, 0, 0)},
                {load(4, 0, 0), load(2, 0, 0)}});
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(parts().size(), 2u);
    // Room for all five loads, 2 + 1 + 2 over the three lists, although just two become parts.
    EXPECT_EQ(game::heap::data_size(rdram, read_u32(game::char_mesh_parts + 4 * type)), 12u * 5);
    const vaddr tris = read_u32(game::char_mesh_triangles + 4 * type);
    // Slots 0-3 hold vertices 2-5, at offsets 0x20 to 0x50, and slots 4 and 5 hold vertices 9 and
    // 10, at 0x90 and 0xA0. Triangle (4, 5, 0) is therefore 0x90, 0xA0, 0x20.
    const uint32_t expected[3][3] = {{0x20, 0x30, 0x50}, {0x90, 0xA0, 0x20}, {0x30, 0x40, 0x50}};
    for (uint32_t k = 0; k < 3; k++) {
        for (uint32_t c = 0; c < 3; c++) EXPECT_EQ(read_u32(tris + 12 * k + 4 * c), expected[k][c]) << k << "," << c;
    }

    // Built once: a second call changes nothing.
    const vaddr table = read_u32(game::char_mesh_parts + 4 * type);
    // With its list pointer gone a rebuild would find no loads in the first list, so two parts
    // afterwards show that none took place.
    write_u32(lists, 0);
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(read_u32(game::char_mesh_parts + 4 * type), table);
    EXPECT_EQ(parts().size(), 2u);
}

TEST_F(CharTypeMeshes, TheTypesTriangleCountBoundsItsTable) {
    write_u16(game::char_mesh_triangle_counts + 2 * type, 2);
    // Seven triangles, 1 + 2 + 4, for a table with room for two.
    type_lists({{load(4, 0, 0), cmd(dl::triangle(0, 1, 2)), cmd(dl::two_triangles(0, 1, 2, 1, 2, 3)), {0x10000000, 0}}});
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(read_u32(read_u32(game::char_mesh_triangles + 4 * type) + 16), 0x10u);  // the second triangle
    EXPECT_TRUE(test::heap_consistent(rdram));
}

TEST_F(CharTypeMeshes, OutOfMemoryLeavesTheTypeWithout) {
    type_lists({{load(4, 0, 0), cmd(dl::triangle(0, 1, 2))}});
    // 60000 triangles at 12 bytes need 720000 bytes, more than the 300000 left over in the largest
    // free block below. The small tables still fit, so the failure comes late and what was already
    // taken has to be given back.
    write_u16(game::char_mesh_triangle_counts + 2 * type, 60000);
    uint32_t largest = 0;
    for (const test::HeapBlock& b : test::heap_blocks(rdram)) {
        // Owner 0 marks a free block.
        if (b.owner == 0) largest = std::max(largest, b.size);
    }
    const vaddr filler = game::heap::alloc(rdram, &ctx, {largest - 300000, game::heap::Owner::level});
    ASSERT_NE(filler, 0u);
    const size_t before = live_blocks();
    EXPECT_EQ(build(), 1u);
    EXPECT_EQ(read_u32(game::char_mesh_parts + 4 * type), 0u);
    EXPECT_EQ(live_blocks(), before);
    // No room even for the ranges: nothing is taken either.
    for (const test::HeapBlock& b : test::heap_blocks(rdram)) {
        if (b.owner == 0) {
            ASSERT_NE(game::heap::alloc(rdram, &ctx, {b.size, game::heap::Owner::level}), 0u);
        }
    }
    const size_t full = live_blocks();
    EXPECT_EQ(build(), 1u);
    EXPECT_EQ(read_u32(game::char_mesh_parts + 4 * type), 0u);
    EXPECT_EQ(live_blocks(), full);
    EXPECT_EQ(call(game::char_type_mesh_tables_build, 187u), 1u);
}

} // namespace char_type_meshes_test
