// The level-object command's impact sub-command runs the real mesh impact
// into the real surface impact: the collision queries and the object matrix
// are recording fakes, the mark maker records what reaches it.
#include <deque>

#include <gtest/gtest.h>

#include "game/behaviours/block3/surface_impacts.h"
#include "game/frame.h"
#include "game/scripting/level_object_commands.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "game/fire_effects/impact_effects.h"
#include "game/sprite_particles/floor_decals.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/world.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/segment_library.h"

namespace level_object_impact_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace sd = game::surface_impact_data;
constexpr vaddr objects = 0x80650000, buffer = 0x80652000, surfaces = 0x80653000, tri_array = 0x80654000;
constexpr vaddr block = 0x80655000;

class LevelObjectImpact : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        neighbours.fake_all(fn::col_select_set, fn::col_update_dynamic_meshes, fn::floor_decal_create,
                            fn::floor_decal_create_b, fn::flash_burst_spawn);
        neighbours.fake(fn::util_random, [this](uint8_t*, recomp_context* c) {
            uint32_t v = 0;
            if (!util.empty()) v = util.front(), util.pop_front();
            c->r2 = v;
        });
        neighbours.fake(fn::col_query_dynamic_list, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::col_query_dynamic_list);
            queries.push_back({static_cast<int32_t>(received.u32("x")), static_cast<int32_t>(received.u32("z"))});
            c->r2 = hits;
        });
        // The object matrix: a move by (100, 0, 0).
        neighbours.fake(fn::dbobj_build_matrix, [this](uint8_t*, recomp_context* c) {
            const vaddr m = neighbours.last(fn::dbobj_build_matrix).address("out");
            for (uint32_t i = 0; i < 16; i++) write_f32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            write_f32(m + 48, 100.0f);
        });
        write_u32(0x800DBEF4, objects);
        write_u32(0x800DBEF0, 2);
        write_u32(0x800DBE3C, tri_array);
        object = objects + 160;
        write_u8(object + 0x72, 5);  // id
        write_u16(object + 0x10, 40);
        write_u16(object + 0x14, static_cast<uint16_t>(-20));
        write_u32(object + 0x20, buffer);
        write_u32(object + 0x24, buffer + 0x100);
        write_u16(object + 0x58, 3);
        const int16_t v[9] = {0, 10, 0, 10, 10, 0, 0, 10, 10};
        for (uint32_t i = 0; i < 9; i++) write_u16(buffer + 0x100 + 2 * i, static_cast<uint16_t>(v[i]));
        // Triangle record 5 of the active set: vertex offsets 0, 6, 12.
        for (uint32_t k = 0; k < 3; k++) write_u32(tri_array + 12 * 5 + 4 * k, 6 * k);
        write_u8(0x800BE9C0, 1);
        // Kind 6: a mark of preset 7, size exactly (2 + 1) x 2 in mode 1.
        write_u16(sd::kind_table + 8 * 6 + 2, 7);
        write_bytes(sd::kind_table + 8 * 6 + 4, {0, 0, 2, 1});
        write_f32(sd::mode_scale + 4, 2.0f);
    }
    void plant_hits(std::initializer_list<std::pair<int32_t, vaddr>> list) {
        uint32_t i = 0;
        for (auto [h, t] : list) {
            write_u32(0x800D3300 + 16 * i, static_cast<uint32_t>(h));
            write_u32(0x800D3300 + 16 * i + 4, t);
            i++;
        }
        hits = i;
    }
    gpr command(uint32_t id) { return call(game::func_1509E900, id, 9u, block); }

    vaddr object = 0;
    uint32_t hits = 0;
    std::deque<uint32_t> util;
    std::vector<std::pair<int32_t, int32_t>> queries;
};

TEST_F(LevelObjectImpact, CommandStrikesTheHighestSurfaceWithTheWorldTriangle) {
    write_u32(surfaces + 4 * 2, 0x26);  // triangle 5 is the object's third: kind 6
    write_u32(object + 0x44, surfaces);
    write_u16(object + 0x50, 8);       // spread
    util = {3, 12, 0};                 // x: 40 + 6 - 8, z: -20 + 8 - 8; the mark's size draw
    plant_hits({{0x1000, tri_array + 12 * 5}, {0x2000, tri_array + 12 * 5}, {0x1800, 0}});
    EXPECT_EQ(U32(command(5)), 0u);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0], (std::pair<int32_t, int32_t>{38, -20}));
    const auto up = neighbours.calls_to(fn::col_update_dynamic_meshes).at(0);
    EXPECT_EQ(read_u16(up.address("ids")), 1u);  // the object's index
    EXPECT_EQ(up.words({"n", "mode"}), (std::vector<uint32_t>{1, 0}));  // one mesh, its buffer kept
    EXPECT_EQ(neighbours.calls_to(fn::col_select_set).at(0).u32("set"), 2u);
    const auto c = neighbours.calls_to(game::fn::floor_decal_create_b);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].f32("z"), -20.0f);
    EXPECT_EQ(c[0].u32("timer"), 120u);  // mode 1
    EXPECT_EQ(c[0].u32("size"), 6u);
    // The triangle handed on: the parity-1 vertices moved by the matrix.
    const vaddr tri = c[0].address("triangle");
    const int16_t want[9] = {100, 10, 0, 110, 10, 0, 100, 10, 10};
    for (uint32_t v = 0; v < 3; v++)
        for (uint32_t k = 0; k < 3; k++)
            EXPECT_EQ(static_cast<int16_t>(read_u16(read_u32(tri + 4 * v) + 2 * k)), want[3 * v + k]) << v << k;
    // Player 0's ricochet chance: mode 1 with no flash chance leaves 0.
    EXPECT_EQ(read_u8(sd::player_aim_hits + sd::ricochet), 0u);
}

// Of the surfaces found the highest is struck, the last of equal heights;
// its own triangle gives the surface word.
TEST_F(LevelObjectImpact, TheHighestSurfaceWinsAndTheLastOfEqualHeights) {
    neighbours.fake(fn::surface_impact_effect);
    for (uint32_t k = 0; k < 3; k++) write_u32(tri_array + 12 * 6 + 4 * k, 6 * k);
    write_u32(surfaces + 4 * 2, 0x25);  // triangle 5: kind 5
    write_u32(surfaces + 4 * 3, 0x27);  // triangle 6: kind 7
    write_u32(object + 0x44, surfaces);
    const vaddr five = tri_array + 12 * 5, six = tri_array + 12 * 6;
    struct Row {
        std::initializer_list<std::pair<int32_t, vaddr>> hits;
        float height;
        uint32_t kind;
    } rows[] = {
        {{{0x1000, five}, {0x2000, six}, {0x1800, five}}, 32.0f, 7},  // the middle one is highest
        {{{0x3000, five}, {0x2000, six}}, 48.0f, 5},                  // the first one is
        {{{0x2000, six}, {0x2000, five}}, 32.0f, 5},                  // a tie: the last wins
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.height);
        plant_hits(row.hits);
        neighbours.clear_calls();
        call(game::dynamic_mesh_effect, object);
        const auto made = neighbours.calls_to(fn::surface_impact_effect);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].f32("y"), row.height);
        EXPECT_EQ(made[0].words({"mode", "kind", "player"}), (std::vector<uint32_t>{1, row.kind, 0}));
    }
}

TEST_F(LevelObjectImpact, NoSurfaceOrNoObjectMakesNothing) {
    write_u32(object + 0x40, 0x26);
    hits = 0;
    command(5);
    EXPECT_EQ(queries.size(), 5u);  // five tries at the same point
    for (const auto& q : queries) EXPECT_EQ(q, (std::pair<int32_t, int32_t>{40, -20}));
    EXPECT_EQ(neighbours.count(game::fn::floor_decal_create) + neighbours.count(game::fn::floor_decal_create_b), 0u);
    queries.clear();
    call(game::dynamic_mesh_effect, objects - 100);  // not in the array
    call(game::dynamic_mesh_effect, objects + 2 * 160);
    EXPECT_EQ(queries.size(), 0u);
    EXPECT_EQ(neighbours.count(fn::col_select_set), 1u);
}

} // namespace level_object_impact_test
