// The view-cone triangle filter: which one-triangle commands pass, the
// vertex loads and block loads it takes back, and its per-vertex records.
#include "game/gfx/cone_filter.h"
#include "world_fixture.h"

namespace cone_filter_test {

using namespace world_test;
namespace dl = game::dl;

constexpr vaddr vertices_at = 0x80370000;

const DlCommand T = dl::triangle(0, 1, 2), LB = dl::load_block(7, 1023), ST = dl::set_tile(0, 2, 8, 0, 0);

class ConeFilter : public WorldFixture {
protected:
    DlCommand load(const std::vector<test::ColVertex>& v, uint32_t first_slot = 0, vaddr at = vertices_at) {
        for (uint32_t i = 0; i < v.size(); i++) {
            for (uint32_t k = 0; k < 3; k++) write_u16(at + 16 * i + 2 * k, static_cast<uint16_t>(v[i][k]));
        }
        return dl::vertex(static_cast<uint32_t>(v.size()), first_slot, at);
    }

    std::vector<DlCommand> filter(const std::vector<DlCommand>& source, uint32_t bias = 0, vaddr out = output_at) {
        put_list(source_at, source);
        const vaddr end = U32(call(game::dl_copy_cull_triangles, source_at, out, matrix_at, 0u, 0u, bias));
        std::vector<DlCommand> written;
        for (vaddr a = out; a < end; a += 8) written.push_back({read_u32(a), read_u32(a + 4)});
        return written;
    }

    std::array<uint8_t, 3> record(uint32_t slot) {
        return {read_u8(game::cone_vertex_flags + 4 * slot), read_u8(game::cone_vertex_flags + 4 * slot + 1),
                read_u8(game::cone_vertex_flags + 4 * slot + 2)};
    }
};

TEST_F(ConeFilter, WhichTrianglesPass) {
    struct Case {
        const char* what;
        std::vector<test::ColVertex> corners;
        bool passes;
    };
    const Case cases[] = {
        {"in front, inside the cone", {{0, 0, -100}, {10, 0, -100}, {0, 10, -100}}, true},
        {"all behind the eye, one inside the cone", {{0, 0, 100}, {200, 0, 10}, {-300, 0, 20}}, false},
        {"a floor around the viewer", {{-100, -10, -10}, {100, -10, -10}, {0, -10, 50}}, true},
        {"all left of the cone", {{-100, 0, -10}, {-200, 0, -20}, {-150, 0, -5}}, false},
        {"all right of the cone", {{100, 0, -10}, {200, 0, -20}, {150, 0, -5}}, false},
        {"one corner in front is enough", {{0, 0, -50}, {0, 0, 50}, {10, 0, 60}}, true},
    };
    for (const Case& c : cases) {
        const DlCommand v = load(c.corners);
        EXPECT_EQ(texts(filter({v, T})), texts(c.passes ? std::vector<DlCommand>{v, T} : std::vector<DlCommand>{v})) << c.what;
    }
    // Two-triangle commands always pass.
    const DlCommand behind = load({{0, 0, 100}, {1, 0, 100}, {0, 1, 100}});
    const DlCommand two = dl::two_triangles(0, 1, 2, 0, 2, 1);
    EXPECT_EQ(texts(filter({behind, two})), texts({behind, two}));
}

TEST_F(ConeFilter, RecordsFromTheViewsRowsAndItsConeFactor) {
    // A turned, moved view with no zero in its x and z rows, and a cone
    // factor of 1.5: the matrix read by columns, or the factor taken on |z|,
    // gives other records and passes other triangles.
    const float m[16] = {0.8f, 0.25f, 0.6f, 0, 0.5f, 0.9f, -0.25f, 0, -0.6f, 0.4f, 0.8f, 0, 30, -20, -200, 1};
    for (uint32_t i = 0; i < 16; i++) write_f32(matrix_at + 4 * i, m[i]);
    write_f32(game::view_cone_x, 1.5f);
    const DlCommand v = load({{0, 0, 0}, {100, 0, 0}, {-100, 50, 0}, {0, 0, 100}, {200, 0, 300}, {-150, 0, -50},
                              {120, 40, -300}, {-80, -30, 260}, {-140, -230, 10}, {-160, 180, -10}});
    // Vertex 1 lies at view (110, -140): outside the cone (140 <= 1.5 x 110).
    const std::array<uint8_t, 3> expected[10] = {{0, 1, 1}, {0, 0, 1}, {1, 1, 1}, {1, 1, 1}, {0, 1, 0},
                                                 {1, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 1, 1}};
    // In front and outside the cone: on both sides of the eye it passes, on one side it does not.
    const DlCommand both_sides = dl::triangle(1, 6, 7), one_side = dl::triangle(1, 6, 6);
    EXPECT_EQ(texts(filter({v, both_sides, one_side})), texts({v, both_sides}));
    for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(record(i), expected[i]) << i;
}

TEST_F(ConeFilter, ANegativeZeroXCountsAsLeft) {
    // x = -1 * 0 + 0 * (-5) + 0 * (-10) + (-0): every term is -0.
    write_f32(matrix_at, -1.0f);
    write_f32(matrix_at + 48, -0.0f);
    filter({load({{0, -5, -10}, {0, 5, -10}})});
    EXPECT_EQ(record(0), (std::array<uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(record(1), (std::array<uint8_t, 3>{0, 1, 1}));
}

TEST_F(ConeFilter, LoadsWithoutTrianglesAreTakenBack) {
    const DlCommand hidden = load({{0, 0, 100}, {1, 0, 100}, {0, 1, 100}});
    const DlCommand seen = load({{0, 0, -100}, {1, 0, -100}, {0, 1, -100}}, 0, vertices_at + 0x100);
    EXPECT_EQ(texts(filter({hidden, T, T, seen, T})), texts({seen, T}));
    // Also a load the caller wrote just before the call.
    const DlCommand before = dl::vertex(3, 0, 0x80123400);
    write_u32(output_at, before.w0);
    write_u32(output_at + 4, before.w1);
    EXPECT_EQ(texts(filter({seen, T}, 0, output_at + 8)), texts({T}));
    EXPECT_EQ(read_u32(output_at + 4), seen.w1);
}

TEST_F(ConeFilter, UnusedBlockLoadsBecomeNoOps) {
    const DlCommand hidden = load({{0, 0, 100}, {1, 0, 100}, {0, 1, 100}});
    const DlCommand seen = load({{0, 0, -100}, {1, 0, -100}, {0, 1, -100}}, 0, vertices_at + 0x100);
    const DlCommand nop{0, 0};
    EXPECT_EQ(texts(filter({LB, ST, hidden, T, LB, ST})), texts({nop, ST, hidden, LB, ST}));
    EXPECT_EQ(texts(filter({LB, hidden, T, LB, T, LB})), texts({nop, hidden, nop, LB}));
    EXPECT_EQ(texts(filter({LB, seen, T, LB})), texts({LB, seen, T, LB}));
}

TEST_F(ConeFilter, RecordsPerSlotOfTheLoad) {
    // A load into slots 16-18 classifies those slots: its triangle is judged
    // by its own vertices.
    for (uint32_t s = 0; s < 32; s++) write_u32(game::cone_vertex_flags + 4 * s, 0x01010100);
    const DlCommand high = load({{0, 0, 100}, {1, 0, 100}, {0, 1, 100}}, 16);
    EXPECT_EQ(texts(filter({high, dl::triangle(16, 17, 18)})), texts({high}));
    EXPECT_EQ(record(16), (std::array<uint8_t, 3>{0, 1, 0}));
    EXPECT_EQ(record(0), (std::array<uint8_t, 3>{1, 1, 1}));

    // More than 32 vertices fill the 32 records and nothing after them.
    write_u32(game::cone_vertex_flags + 128, 0x77777777);
    std::vector<test::ColVertex> many(40, test::ColVertex{-5, 0, -50});
    filter({load(many)});
    EXPECT_EQ(record(31), (std::array<uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(read_u32(game::cone_vertex_flags + 128), 0x77777777u);
}

TEST_F(ConeFilter, SegmentAddressesThroughTheBias) {
    const vaddr buffer = 0x80380000;
    load({{0, 0, 100}, {1, 0, 100}, {0, 1, 100}}, 0, buffer + 0x20);
    const DlCommand segmented = dl::vertex(3, 0, 0x01000020);
    EXPECT_EQ(texts(filter({segmented, T}, buffer - 0x01000000)), texts({segmented}));
}

} // namespace cone_filter_test
