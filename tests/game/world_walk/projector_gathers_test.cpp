// The projector's triangle gathers: the box, frustum and facing tests, the
// records, the limit, and the objects' own vertex buffers.
#include <gtest/gtest.h>

#include "game/collision/world.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/projector_gathers.h"
#include "support/collision_world.h"
#include "support/game_fixture.h"

namespace projector_gathers_test {

using game::vaddr;
using test::ColVertex;
namespace pj = game::projector;

constexpr vaddr matrix_at = 0x80300000, table_at = 0x80310000, bounds_at = 0x80320000, vertices_at = 0x80330000;
constexpr vaddr mask_at = 0x80340000, out_at = 0x80350000;

struct Entry {
    float px, py, pz;
    vaddr vertex;
    uint32_t code;
    bool operator==(const Entry&) const = default;
};

class ProjectorGathers : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Looking down -z from the origin, a 90-degree frustum from -1 to
        // -1000; the query box around it.
        for (uint32_t i = 0; i < 16; i++) write_f32(matrix_at + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        write_f32(pj::scale_x, 1.0f);
        write_f32(pj::scale_y, 1.0f);
        write_f32(pj::near_z, -1.0f);
        write_f32(pj::far_z, -1000.0f);
        write_u32(pj::triangles, table_at);
        write_u32(game::col_xz_bounds, bounds_at);
        box(-500, 500, -1000, 0);
    }

    void box(int32_t x0, int32_t x1, int32_t z0, int32_t z1) {
        const int32_t b[4] = {x0, x1, z0, z1};
        for (uint32_t i = 0; i < 4; i++) write_u32(pj::box + 4 * i, static_cast<uint32_t>(b[i]));
    }

    // Triangles with corners at addresses (world) or at offsets from 0x1000
    // (objects), bounds from the corners.
    void triangles(const std::vector<std::array<ColVertex, 3>>& tris, bool offsets = false) {
        write_u32(game::col_triangle_count, static_cast<uint32_t>(tris.size()));
        for (uint32_t t = 0; t < tris.size(); t++) {
            int16_t lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768};
            for (uint32_t k = 0; k < 3; k++) {
                const vaddr v = vertices_at + 0x1000 + 48 * t + 16 * k;
                for (uint32_t j = 0; j < 3; j++) {
                    write_u16(v + 2 * j, static_cast<uint16_t>(tris[t][k][j]));
                    lo[j] = std::min(lo[j], tris[t][k][j]), hi[j] = std::max(hi[j], tris[t][k][j]);
                }
                write_u32(table_at + 12 * t + 4 * k, offsets ? v - vertices_at : v);
            }
            const int16_t b[4] = {lo[0], lo[2], hi[0], hi[2]};
            for (uint32_t i = 0; i < 4; i++) write_u16(bounds_at + 8 * t + 2 * i, static_cast<uint16_t>(b[i]));
        }
    }

    std::vector<std::vector<Entry>> records(vaddr end) {
        std::vector<std::vector<Entry>> out;
        for (vaddr r = out_at; r < end; r += 60) {
            std::vector<Entry> rec;
            for (uint32_t k = 0; k < 3; k++) {
                const vaddr e = r + 20 * k;
                rec.push_back({read_f32(e), read_f32(e + 4), read_f32(e + 8), read_u32(e + 12), read_u32(e + 16)});
            }
            out.push_back(rec);
        }
        return out;
    }

    vaddr world(const std::vector<uint32_t>& mask, uint32_t limit = out_at + 0x1000) {
        for (uint32_t i = 0; i < mask.size(); i++) write_u32(mask_at + 4 * i, mask[i]);
        write_u32(pj::mask_end, mask_at + 4 * static_cast<uint32_t>(mask.size()));
        return U32(call(game::projector_gather_world, mask_at, out_at, matrix_at, limit));
    }
};

const std::array<ColVertex, 3> facing = {ColVertex{0, 0, -100}, {10, 0, -100}, {0, 10, -100}};

TEST_F(ProjectorGathers, WhichWorldTrianglesAreGathered) {
    struct Case {
        const char* what;
        std::array<ColVertex, 3> corners;
        bool gathered;
    };
    const Case cases[] = {
        {"in the frustum, facing", facing, true},
        {"beyond far, inside the box", {ColVertex{0, 0, -1100}, {10, 0, -1100}, {0, 10, -1100}}, false},
        {"turned away", {facing[0], facing[2], facing[1]}, false},
        {"degenerate", {ColVertex{0, 0, -100}, {10, 0, -100}, {20, 0, -100}}, false},
        {"one corner inside, two outside on different sides", {ColVertex{0, 0, -100}, {300, -100, -100}, {-300, 200, -100}}, true},
        {"right of the box", {ColVertex{600, 0, -100}, {610, 0, -100}, {600, 10, -100}}, false},
    };
    for (const Case& c : cases) {
        triangles({c.corners});
        EXPECT_EQ(records(world({1})).size(), c.gathered ? 1u : 0u) << c.what;
    }
    // A rectangle touching the box's edge passes the box test; here its
    // corners also lie in the frustum.
    box(-500, 500, -1000, -200);
    triangles({{ColVertex{0, 0, -100}, {100, 0, -200}, {0, 40, -150}}});
    EXPECT_EQ(records(world({1})).size(), 1u);
}

TEST_F(ProjectorGathers, RecordsHoldEachCornersProjectionAndOutcode) {
    triangles({{ColVertex{0, 0, -100}, {300, -100, -100}, {-300, 200, -100}}});
    const auto r = records(world({1}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0], (Entry{0, 0, -100, vertices_at + 0x1000, 0}));
    EXPECT_EQ(r[0][1], (Entry{300, -100, -100, vertices_at + 0x1010, 0x08}));
    EXPECT_EQ(r[0][2], (Entry{-300, 200, -100, vertices_at + 0x1020, 0x02 | 0x01}));
}

TEST_F(ProjectorGathers, RecordsThroughATurnedProjectorAndItsScales) {
    // A turned, moved projector with scales 2 and 0.5: corner 0 lies inside
    // horizontally by its x (|x| 235 <= 240) but outside by px (470); corner 1
    // inside vertically by py (82.5 <= 215), outside were the scales swapped
    // (330). Every product is exact in single precision.
    const float m[16] = {0.5f, 0.25f, -0.75f, 0, 0.25f, 1, 0.5f, 0, 0.75f, -0.5f, 0.25f, 0, 10, -20, -300, 1};
    for (uint32_t i = 0; i < 16; i++) write_f32(matrix_at + 4 * i, m[i]);
    write_f32(pj::scale_x, 2.0f);
    write_f32(pj::scale_y, 0.5f);
    triangles({{ColVertex{-200, -100, -160}, {-180, -100, 0}, {-160, 120, -20}}});
    const auto r = records(world({1}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0], (Entry{-470, -45, -240, vertices_at + 0x1000, 0x02}));
    EXPECT_EQ(r[0][1], (Entry{-210, -82.5f, -215, vertices_at + 0x1010, 0}));
    EXPECT_EQ(r[0][2], (Entry{-110, 35, -125, vertices_at + 0x1020, 0}));
}

TEST_F(ProjectorGathers, BitmaskWordsAndTheLimit) {
    std::vector<std::array<ColVertex, 3>> many(70, facing);
    triangles(many);
    // Word 0 empty, word 1 bits 3 and 4, word 2 bit 0: triangles 35, 36, 64.
    const vaddr end = world({0, 0x18, 0x1});
    EXPECT_EQ(end, out_at + 180);
    // Room for two records below the limit: the third is never written.
    write_u32(out_at + 120, 0x77777777);
    EXPECT_EQ(world({0, 0x18, 0x1}, out_at + 180), out_at + 120);
    EXPECT_EQ(read_u32(out_at + 120), 0x77777777u);
    // Bits for triangles past the table's count are left alone.
    EXPECT_EQ(world({0, 0, 0x100}), out_at);
}

TEST_F(ProjectorGathers, ObjectsThroughTheirVertexBuffers) {
    namespace d = game::dbobj;
    triangles({facing, facing, facing, facing}, true);
    const vaddr objects = 0x80360000, buffers = 0x80361000, list = 0x80362000;
    write_u32(game::dbobjs, objects);
    write_u32(game::dbobj_count, 3);
    write_u32(game::dbobj_vertex_buffers, buffers);
    const uint32_t first[3] = {0, 1, 3}, count[3] = {1, 2, 1};
    for (uint32_t i = 0; i < 3; i++) {
        write_u16(objects + d::size * i + d::set2_first, static_cast<uint16_t>(first[i]));
        write_u16(objects + d::size * i + d::set2_triangles, static_cast<uint16_t>(count[i]));
        write_u32(buffers + 4 * i, i == 2 ? 0 : vertices_at);  // object 2 has no buffer
    }
    for (const auto& [i, id] : {std::pair{0u, 1u}, {1u, 2u}, {2u, 9u}, {3u, 0u}}) write_u16(list + 2 * i, static_cast<uint16_t>(id));
    write_u32(pj::object_count, 4);
    const vaddr end = U32(call(game::projector_gather_objects, list, out_at, matrix_at, out_at + 0x1000));
    const auto r = records(end);
    ASSERT_EQ(r.size(), 3u);  // object 1's two, object 0's one
    EXPECT_EQ(r[0][0].vertex, vertices_at + 0x1000 + 48);
    EXPECT_EQ(r[2][0].vertex, vertices_at + 0x1000);
    write_u32(pj::object_count, 0);
    EXPECT_EQ(U32(call(game::projector_gather_objects, list, out_at, matrix_at, out_at + 0x1000)), out_at);
}

} // namespace projector_gathers_test
