// World collision on synthetic levels: the point query on levels of 2,000
// and 20,000 triangles (goal: under 200 ns a query, no allocation), the
// box-triangle test on a mixed corpus, the wall pass in a dense corner and
// the segment test across a 64k-unit level. Each has a reference in the
// same run: the tree descent alone, the face outcodes alone, the pass in an
// empty corner and a ray that stops in its first leaf.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/collision/box_triangle.h"
#include "game/collision/character_passes.h"
#include "game/collision/point_queries.h"
#include "game/collision/segment_test.h"
#include "game/frame.h"
#include "game/hud/collision_probe.h"
#include "game/hud/vectors.h"
#include "game/sections.h"
#include "game_console.h"
#include "recomp/overlays.h"
#include "support/collision_world.h"
#include "support/game_maths.h"

namespace collision_bench {

using game::float_bits;
using game::vaddr;
using test::ColTriangle;
namespace cr = game::character_record;

class Console : public bench::GameConsole {
public:
    Console() {
        register_game_routines();
        test::plant_game_maths(rdram);
        test::plant_collision_constants(rdram);
        world.emplace(rdram);
    }

    std::optional<test::CollisionWorldBuilder> world;
};

// A level of side x side floor squares (two triangles each) on
// [-half, half]. The tree's 16-bit offsets bound how many of its smallest
// leaves a quarter of the square can hold, so dense levels are compact.
std::vector<ColTriangle> level(int side, int half) {
    std::vector<ColTriangle> out;
    const int step = 2 * half / side;
    for (int i = 0; i < side; i++) {
        for (int j = 0; j < side; j++) {
            const int16_t x = static_cast<int16_t>(-half + step * i), z = static_cast<int16_t>(-half + step * j);
            const int16_t y = static_cast<int16_t>((i * 7 + j * 13) % 50);
            for (const ColTriangle& t : test::floor_square(x, z, x + step, z + step, y)) out.push_back(t);
        }
    }
    return out;
}

uint32_t next(uint32_t& seed) { return (seed = seed * 1664525 + 1013904223) >> 8; }

void point_queries(benchmark::State& state, recomp_func_t* routine) {
    Console c;
    c.world->static_set(0, level(static_cast<int>(std::sqrt(state.range(0) / 2)), 4000));
    c.world->finish();
    uint32_t seed = 7;
    std::vector<std::pair<int32_t, int32_t>> points(1024);
    for (auto& p : points) p = {static_cast<int32_t>(next(seed) % 8000) - 4000, static_cast<int32_t>(next(seed) % 8000) - 4000};
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = points[i++ & 1023];
        benchmark::DoNotOptimize(game::call(c.rdram, &c.ctx, routine, p.first, p.second));
    }
}

void BM_CollisionQueryPoint(benchmark::State& state) { point_queries(state, game::coltree_query_point); }
void BM_CollisionQueryPointReference(benchmark::State& state) { point_queries(state, game::coltree_find_region); }
BENCHMARK(BM_CollisionQueryPoint)->Arg(2000)->Arg(20000);
BENCHMARK(BM_CollisionQueryPointReference)->Arg(2000)->Arg(20000);

// Triangles around a box of half extents (30, 90, 30): far, near and through.
std::vector<std::array<game::Vec3, 3>> corpus() {
    std::vector<std::array<game::Vec3, 3>> out;
    uint32_t seed = 3;
    auto coord = [&](float spread) { return (static_cast<float>(next(seed) % 20001) / 10000.0f - 1.0f) * spread; };
    for (int i = 0; i < 4096; i++) {
        const float spread = i % 3 == 0 ? 60.0f : i % 3 == 1 ? 200.0f : 1000.0f;
        std::array<game::Vec3, 3> t;
        for (auto& v : t) v = {coord(spread), coord(spread), coord(spread)};
        out.push_back(t);
    }
    return out;
}

void BM_CollisionBoxTriangle(benchmark::State& state) {
    Console c;
    const auto tris = corpus();
    const game::Vec3 h{30, 90, 30};
    game::write_f32(c.rdram, game::probe_box + 0x18, 3.0f);
    game::write_f32(c.rdram, game::probe_box + 0x1C, 1.0f);
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(game::tri_box_overlap(c.rdram, tris[i++ & 4095].data(), h));
}

void BM_CollisionBoxTriangleReference(benchmark::State& state) {
    const auto tris = corpus();
    size_t i = 0;
    for (auto _ : state) {
        const auto& t = tris[i++ & 4095];
        uint32_t all = 0x3F;
        for (const auto& v : t) {
            all &= (v.x > 30 ? 1u : 0u) | (v.x < -30 ? 2u : 0u) | (v.y > 90 ? 4u : 0u) | (v.y < -90 ? 8u : 0u) |
                   (v.z > 30 ? 16u : 0u) | (v.z < -30 ? 32u : 0u);
        }
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_CollisionBoxTriangle);
BENCHMARK(BM_CollisionBoxTriangleReference);

// A corner of two walls, each of 20 x 10 small triangles, and a floor; the
// character steps into the corner.
void wall_pass(benchmark::State& state, bool dense) {
    Console c;
    std::vector<ColTriangle> corner = test::floor_square(-400, -400, 400, 400, 0);
    if (dense) {
        for (int16_t a = -400; a < 400; a += 40) {
            for (int16_t y = 0; y < 400; y += 40) {
                for (const ColTriangle& t : test::wall_x(100, a, a + 40, y, y + 40, true)) corner.push_back(t);
                for (const ColTriangle& t : test::wall_z(100, a, a + 40, y, y + 40, true)) corner.push_back(t);
            }
        }
    }
    c.world->static_set(0, corner);
    c.world->finish();
    const vaddr ch = c.world->character(0, 20, {0, 0, 0});
    game::write_f32(c.rdram, game::probe_body_height, 180.0f);
    game::write_f32(c.rdram, game::probe_data::probe_centre_height, 90.0f);
    for (auto _ : state) {
        for (uint32_t k = 0; k < 3; k++) game::store(c.rdram, ch, cr::pos[k], k == 1 ? 0.0f : 85.0f);
        c.ctx.f12.fl = 50.0f;
        c.ctx.f14.fl = 0.0f;
        benchmark::DoNotOptimize(
            game::call(c.rdram, &c.ctx, game::col_sweep_dynamic, float_bits(50), float_bits(0), float_bits(50), ch, 0u));
    }
}
void BM_CollisionWallPass(benchmark::State& state) { wall_pass(state, true); }
void BM_CollisionWallPassReference(benchmark::State& state) { wall_pass(state, false); }
BENCHMARK(BM_CollisionWallPass);
BENCHMARK(BM_CollisionWallPassReference);

// A ray across the whole level to a wall at its far side, against one that
// hits the floor in its first leaf.
void segment(benchmark::State& state, bool across) {
    Console c;
    std::vector<ColTriangle> tris = level(40, 32000);
    for (const ColTriangle& t : test::wall_x(32000, -32000, 32000, -100, 400, true)) tris.push_back(t);
    c.world->static_set(0, tris);
    c.world->add_object({});
    c.world->dynamic_set();
    c.world->finish();
    const float start[3] = {-31900.5f, 200.0f, 1234.5f};
    const float dir[3] = {across ? 1.0f : 0.0f, across ? 0.0f : -1.0f, across ? 0.01f : 0.0f};
    const uint32_t words[15] = {float_bits(start[0]), float_bits(start[1]), float_bits(start[2]),
                                float_bits(dir[0]), float_bits(dir[1]), float_bits(dir[2]), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        c.ctx.f12.fl = start[0];
        c.ctx.f14.fl = start[1];
        benchmark::DoNotOptimize(game::call_function(c.rdram, &c.ctx, game::col_segment_test, words, 15));
    }
}
void BM_CollisionSegmentTest(benchmark::State& state) { segment(state, true); }
void BM_CollisionSegmentTestReference(benchmark::State& state) { segment(state, false); }
BENCHMARK(BM_CollisionSegmentTest);
BENCHMARK(BM_CollisionSegmentTestReference);

} // namespace collision_bench
