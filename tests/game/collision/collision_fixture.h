#pragma once
// A console with the collision world's game data planted, a world builder,
// the game heap and the game's own maths entered (never faked), plus helpers
// that read the shared hit list.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/frame.h"
#include "support/collision_world.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/heap_walk.h"

namespace test {

struct Hit {
    int32_t height;
    game::vaddr tri;
    game::vaddr vertex_base;
    int32_t owner;
    bool operator==(const Hit&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Hit& h) {
    return os << "{h " << h.height << " tri 0x" << std::hex << h.tri << " base 0x" << h.vertex_base << std::dec
              << " owner " << h.owner << "}";
}

class CollisionFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        plant_collision_constants(rdram);
        start_game_heap(rdram, &ctx, neighbours, 0x40000);
        world.emplace(rdram);
    }

    std::vector<Hit> hits(int32_t count) {
        std::vector<Hit> out;
        for (int32_t i = 0; i < count; i++) out.push_back(hit(i));
        return out;
    }
    Hit hit(int32_t i) {
        namespace h = game::collision_hit;
        const game::vaddr at = game::collision_hit_at(i);
        return {game::load(rdram, at, h::height), game::load(rdram, at, h::tri), game::load(rdram, at, h::vertex_base),
                game::load(rdram, at, h::owner)};
    }
    // Blocks of level lifetime in use, the heap checked on the way.
    size_t level_blocks() {
        EXPECT_TRUE(heap_consistent(rdram));
        size_t n = 0;
        for (const HeapBlock& b : heap_blocks(rdram)) n += b.owner == 1;
        return n;
    }

    int32_t query(int32_t x, int32_t z) {
        return static_cast<int32_t>(call(game::coltree_query_point, x, z));
    }
    void select(uint32_t set) { call(game::col_select_set, set); }

    // A replacement of the one-triangle test, as a mod's: two hits counted
    // for every triangle it is asked about. Each ask's words: index,
    // triangles, bounds, vertex base, owner, hits so far.
    void replace_triangle_test() {
        neighbours.fake(game::fn::col_tri_hit_test, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.last(game::fn::col_tri_hit_test).u32("hits") + 2;
        });
    }
    std::vector<std::vector<uint32_t>> triangle_tests() {
        std::vector<std::vector<uint32_t>> out;
        for (const DeclaredCall& c : neighbours.calls_to(game::fn::col_tri_hit_test)) {
            out.push_back(c.words({"index", "triangles", "bounds", "vertex_base", "owner", "hits"}));
        }
        neighbours.clear_calls();
        return out;
    }

    std::optional<CollisionWorldBuilder> world;
};

} // namespace test
